// ExpandText and variable-name resolution on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/engine.h"
#include "script/host.h"

namespace {
// This host overrides nothing, so every host call uses ScriptHost's own behaviour.
class QuietHost : public ludora::ScriptHost {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietHost host;
  // The engine and its variables are static, built once per fuzzing process and shared by every
  // input.
  static ludora::ScriptEngine engine(host);
  // The variable values are set only once; later inputs see whatever earlier expansions left.
  static bool init = [] {
    engine.vars().SetVariable("i", "3");
    engine.vars().SetVariable("Arr3", "[nested]");
    engine.vars().SetVariable("name", "World");
    return true;
  }();
  (void)init;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto& v = engine.vars();
  v.ExpandText(text, false, false);
  v.ExpandText(text, true, false);
  v.ExpandText(text, false, true);
  v.ResolveVariableName(text);
  v.GetVariableValue(text);
  return 0;
}
