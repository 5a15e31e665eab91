// A whole script run with a fake host: the input is the script text (its first half) and the
// subroutine script (after the first NUL byte).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/actioneval.h"
#include "script/engine.h"
#include "script/host.h"

namespace {

// Every command "works"; endless scripts are cut after a number of lines by closing.
class FuzzHost : public ludora::ScriptHost {
 public:
  std::string subroutines;
  long lines = 0;
  void ScriptLineRuns() override { ++lines; }
  bool IsClosing() override { return lines > 20000; }
  void Wait(int, bool, const std::function<bool()>&) override {}
  std::string SubroutineScript() override { return subroutines; }
};

// The player's commands: Menu skips lines, the others do nothing.
void BindPlayerCommands(ludora::ScriptEngine& engine) {
  for (auto& r : engine.commands().builtins().commands)
    if (!r->handler)
      r->handler = [](ludora::TActionEval& e) {
        if (e.command() == ludora::Cmd::Menu) e.RequestSkip(static_cast<int>(e.param(1).size() % 5));
      };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  FuzzHost host;
  std::size_t nul = in.find('\0');
  std::string_view script = in.substr(0, nul);
  if (nul != std::string_view::npos) host.subroutines = std::string(in.substr(nul + 1));
  ludora::ScriptEngine engine(host);
  BindPlayerCommands(engine);
  engine.SetShowErrors(size % 2 == 0);
  engine.RunAction(script, static_cast<int>(size % 8), 1 + static_cast<int>(size % 60), 25, "Fuzz");
  return 0;
}
