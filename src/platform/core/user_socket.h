// Local sockets between the programs of one user: the running publication listens, a second
// start of it and `ludora-tool execute` talk to it. The socket lives in a folder of the user
// closed to everybody else, and both ends check who the other end is (SO_PEERCRED), so that no
// other user can listen first, receive a command line or script lines, or answer them.
#pragma once

#include <string>

namespace ludora {

// The user's private folder for sockets (the system's name, without a final "/"):
// $XDG_RUNTIME_DIR when it is a real folder of this user closed to everybody else, else
// $TMPDIR/ludora-UID (or /tmp/ludora-UID), made with mode 0700 and checked the same way (a
// folder of that name made by someone else is refused). Empty when neither can be had.
std::string UserRuntimeFolder();

// The socket of a running publication named after its executable (without extension, in any
// case): "<UserRuntimeFolder>/ludora-NAME". Empty when there is no private folder.
std::string InstanceSocketPath(const std::string& executableName);

// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsThisUser(int fd);

enum class SendResult {
  Sent,         // delivered (and the answer read, when one was asked for)
  NoListener,   // nothing listens there (no socket, or one left behind by a copy that died)
  OtherUser,    // the listener runs as another user: nothing was sent
  NoAnswer,     // connected, but the message could not be delivered or no answer came in time
};

// Connects to the socket at path, checks the listener, sends message followed by a zero byte
// and, when answer is given, reads the answer up to its zero byte. Gives up after timeoutMs.
SendResult SendToListener(const std::string& path, const std::string& message, std::string* answer, int timeoutMs);

}  // namespace ludora
