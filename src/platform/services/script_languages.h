// Function bodies written in another scripting language than the player's own (Call of a
// function file whose "Language=" is not "Ludora"), and the "Publication" automation object
// such scripts (and web pages) reach the player through.
#pragma once

#include "platform/core/ansi.h"

#include <string>
#include <string_view>

namespace ludora {

// What the "Publication" object does: run an action script, read and write variables. The
// function files give one bound to the script engine; a web browser object gives its own.
class AutomationTarget {
 public:
  virtual ~AutomationTarget() = default;
  virtual void ExecAction(const std::string& script) = 0;
  virtual std::string GetVar(const std::string& name) = 0;
  virtual void SetVar(const std::string& name, const std::string& value) = 0;
};

struct ForeignScriptResult {
  enum Kind { Done, ScriptError, Failure };
  Kind kind = Done;
  // ScriptError: the language's description and the 1-based line (0 unknown); Failure: the
  // whole message (an unknown language, no engine).
  std::string message;
  int line = 0;
};

class ScriptLanguageService {
 public:
  virtual ~ScriptLanguageService() = default;
  // Runs body (cp1252) as one block in language with the "Publication" object bound to
  // publication. timeoutMs > 0 interrupts the script after that many milliseconds.
  virtual ForeignScriptResult Run(std::string_view language, std::string_view body, int timeoutMs,
                                  AutomationTarget& publication) = 0;
};

// "JScript" and "JavaScript", without regard to case (blanks around ignored).
inline bool IsJavaScriptLanguage(std::string_view language) {
  language = TrimView(language);
  return AnsiSameText(language, "JScript") || AnsiSameText(language, "JavaScript");
}

// The message for a language this system has no engine for (cp1252).
inline std::string UnknownLanguageMessage(std::string_view language) {
  return "Le langage de script \"" + std::string(language) +
         "\" n'est pas disponible sur ce syst\xE8me (seuls JScript et JavaScript le sont).";
}

class NullScriptLanguages : public ScriptLanguageService {
 public:
  ForeignScriptResult Run(std::string_view language, std::string_view, int, AutomationTarget&) override {
    return {ForeignScriptResult::Failure, UnknownLanguageMessage(language), 0};
  }
};

}  // namespace ludora
