/*
 * Finds a per-user folder for sockets that is closed to others, and sends one zero-terminated
 * message over a Unix stream socket within a time limit. UserRuntimeFolder provides the folder
 * that InstanceSocketPath builds on. SendToListener connects without blocking and checks the
 * peer's credentials with PeerIsThisUser before writing anything. It then sends the message and,
 * when asked to, reads an answer up to its zero byte. Every wait takes its time from one deadline
 * fixed at the start.
 */
#include "platform/core/user_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/core/ansi.h"
#include "platform/core/system_folders.h"

namespace ludora {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A lone "/" is kept because of the size > 1 test. For example, "/run/user/5//" becomes
// "/run/user/5".
std::string WithoutFinalSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::string UserRuntimeFolder() {
  std::string runtime = WithoutFinalSlash(Env("XDG_RUNTIME_DIR"));
  if (!runtime.empty() && IsPrivateFolder(runtime)) return runtime;
  std::string tmp = WithoutFinalSlash(Env("TMPDIR"));
  std::string own = (tmp.empty() ? std::string("/tmp") : tmp) + "/ludora-" + std::to_string(::geteuid());
  // EEXIST is accepted because an earlier run may have made the folder. IsPrivateFolder then
  // refuses one owned by another user or open to others.
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(own) ? own : std::string();
}

std::string InstanceSocketPath(const std::string& executableName) {
  std::string folder = UserRuntimeFolder();
  if (folder.empty()) return {};
  // Upper-casing lets any spelling case of the executable name lead to the same socket.
  return folder + "/ludora-" + AnsiToUtf8(AnsiUpperCase(executableName));
}

bool PeerIsThisUser(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  // The length check makes sure the whole ucred structure was filled before its uid is trusted.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
         cred.uid == ::geteuid();
}

SendResult SendToListener(const std::string& path, const std::string& message, std::string* answer, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The remaining time is clamped at 0. Once the deadline has passed, poll returns at once instead
  // of waiting without limit, as it would for a negative timeout.
  auto remaining = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(left < 0 ? 0 : left);
  };
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must hold the path plus its terminating zero. addr was zero-initialised, so copy
  // leaves that terminator in place.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return SendResult::NoListener;
  path.copy(addr.sun_path, path.size());
  // The socket is non-blocking so that connect, send and recv never wait past the deadline.
  // SOCK_CLOEXEC keeps the descriptor out of programs started later.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return SendResult::NoListener;
  // The Closer closes the socket on every return path below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // A full queue of a listener that does not accept: it does not answer.
    return errno == EAGAIN ? SendResult::NoAnswer : SendResult::NoListener;
  }
  // The credentials are checked before any byte is sent, so a listener of another user receives
  // nothing.
  if (!PeerIsThisUser(fd)) return SendResult::OtherUser;
  std::string data = message;
  // The zero byte marks the end of the message, the same way the answer is ended below.
  data += '\0';
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL makes a vanished peer give an error instead of a SIGPIPE that would end the
    // process.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // If poll times out or fails, control falls through to NoAnswer.
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, remaining()) > 0) continue;
    }
    return SendResult::NoAnswer;
  }
  if (!answer) return SendResult::Sent;
  answer->clear();
  for (;;) {
    char buf[4096];
    // recv returning 0 means the peer closed; that also ends in NoAnswer below.
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        // Any bytes after the first zero byte are dropped.
        if (buf[i] == '\0') return SendResult::Sent;
        *answer += buf[i];
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, remaining()) > 0) continue;
    }
    return SendResult::NoAnswer;  // time is up, or the other end went away without answering
  }
}

}  // namespace ludora
