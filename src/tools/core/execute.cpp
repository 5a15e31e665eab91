// execute: sends lines to a running publication, as other programs did through its conversation
// server. A line beginning with "[" is expanded and answered; any other line runs as a script.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/ansi.h"
#include "tools/core/tool.h"

namespace ludora::tool {

int Execute(const Args& args) {
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: execute NAME LINE...\n");
    return 2;
  }
  // The running copy listens on a socket named after its executable, per user.
  std::string dir = std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string path = dir + "/ludora-" + std::to_string(::getuid()) + "-" + AnsiToUtf8(AnsiUpperCase(Utf8ToAnsi(args[0])));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    std::fprintf(stderr, "ludora-tool execute: socket path too long\n");
    return 1;
  }
  path.copy(addr.sun_path, path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::fprintf(stderr, "ludora-tool execute: no running publication named %s\n", args[0].c_str());
    if (fd >= 0) ::close(fd);
    return 1;
  }
  std::string msg = "X";
  for (std::size_t i = 1; i < args.size(); ++i) msg += (i > 1 ? "\r\n" : "") + Utf8ToAnsi(args[i]);
  msg += '\0';
  bool ok = ::write(fd, msg.data(), msg.size()) == static_cast<ssize_t>(msg.size());
  std::string answer;
  char c;
  while (ok && ::read(fd, &c, 1) == 1 && c != '\0') answer += c;
  ::close(fd);
  if (!ok) {
    std::fprintf(stderr, "ludora-tool execute: the publication did not answer\n");
    return 1;
  }
  std::printf("%s\n", AnsiToUtf8(answer).c_str());
  return 0;
}

}  // namespace ludora::tool
