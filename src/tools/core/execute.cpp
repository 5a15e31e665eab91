// execute: sends lines to a running publication, as other programs did through its conversation
// server. A line beginning with "[" is expanded and answered; any other line runs as a script.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/ansi.h"
#include "platform/core/user_socket.h"
#include "tools/core/tool.h"

namespace ludora::tool {

int Execute(const Args& args) {
  constexpr const char* kUsage = "usage: execute [--timeout SECONDS] NAME LINE...\n";
  std::size_t first = 0;
  double seconds = 30;
  if (!args.empty() && args[0] == "--timeout") {
    char* end = nullptr;
    seconds = args.size() > 1 ? std::strtod(args[1].c_str(), &end) : 0;
    if (args.size() < 2 || end == args[1].c_str() || *end || !(seconds > 0) || seconds > 86400) {
      std::fprintf(stderr, "ludora-tool execute: --timeout needs a number of seconds\n");
      return 2;
    }
    first = 2;
  }
  if (args.size() < first + 2) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  const std::string& name = args[first];
  // The running copy listens in the user's private runtime folder, on a socket named after its
  // executable.
  std::string path = InstanceSocketPath(Utf8ToAnsi(name));
  if (path.empty()) {
    std::fprintf(stderr, "ludora-tool execute: no private runtime folder (XDG_RUNTIME_DIR) for the sockets\n");
    return 1;
  }
  std::string msg = "X";
  for (std::size_t i = first + 1; i < args.size(); ++i) msg += (i > first + 1 ? "\r\n" : "") + Utf8ToAnsi(args[i]);
  std::string answer;
  switch (SendToListener(path, msg, &answer, static_cast<int>(seconds * 1000))) {
    case SendResult::Sent: std::printf("%s\n", AnsiToUtf8(answer).c_str()); return 0;
    case SendResult::NoListener:
      std::fprintf(stderr, "ludora-tool execute: no running publication named %s\n", name.c_str());
      return 1;
    case SendResult::OtherUser:
      std::fprintf(stderr, "ludora-tool execute: %s belongs to another user: nothing sent\n", path.c_str());
      return 1;
    case SendResult::NoAnswer:
      std::fprintf(stderr, "ludora-tool execute: the publication did not answer within %g s\n", seconds);
      return 1;
  }
  return 1;
}

}  // namespace ludora::tool
