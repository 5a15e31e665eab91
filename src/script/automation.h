// The "Publication" automation object's work as the script engine does it: ldExecAction runs
// the text as a script (event kind 60, flags 0), ldGetVar and ldSetVar read and write
// variables. A web browser object posts its actions to itself instead and gives its own target.
#pragma once

#include "platform/services/script_languages.h"

namespace ludora {

class ScriptEngine;

class EngineAutomation : public AutomationTarget {
 public:
  explicit EngineAutomation(ScriptEngine& engine) : engine_(engine) {}
  void ExecAction(const std::string& script) override;
  std::string GetVar(const std::string& name) override;
  void SetVar(const std::string& name, const std::string& value) override;

 private:
  ScriptEngine& engine_;
};

}  // namespace ludora
