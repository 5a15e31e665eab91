// The Windows folders that publications ask for, mapped onto places of a Linux desktop. Every
// folder is returned as cp1252 text ending with "/".
//   Windows folder, system folder -> the player's per-user data folder ($XDG_DATA_HOME/ludora)
//   temporary folder              -> $TMPDIR or /tmp (extraction: a private folder in it)
//   documents folder              -> the XDG documents folder, else the home folder
//   program files                 -> /usr/local
#pragma once

#include <string>

namespace ludora {

std::string WindowsFolder();
std::string SystemFolder();
std::string TempFolder();
// A folder of this process alone (mode 0700, made on the first call with mkdtemp under the
// temporary folder, else under $XDG_RUNTIME_DIR): publication files that would go to the shared
// temporary folder are extracted there, where no other user can put a file or a link first.
// Made again when it was removed meanwhile; empty when it cannot be made. It is removed at the
// end of the process when it is empty.
std::string PrivateTempFolder();
// Whether the folder (the system's name) is a real folder, not a link, of this user that
// nobody else may enter.
bool IsPrivateFolder(const std::string& native);
// Whether folder (ending with "/" or not) is the one PrivateTempFolder() gave.
bool IsPrivateTempFolder(const std::string& folder);
// Removes the private folder when it is empty (the end of a run); the next call of
// PrivateTempFolder() makes a new one.
void RemovePrivateTempFolderIfEmpty();
std::string DocumentsFolder();
std::string ProgramFilesFolder();
// The logged-on user's name, or empty when it cannot be read.
std::string LoggedOnUserName();

}  // namespace ludora
