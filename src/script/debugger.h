// Observers of script runs: the trace file (LUDORA_TRACE=path) and, later, a debugger library.
// All calls happen on the interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ludora {

// Line codes of LineDone.
inline constexpr int kLineSkipped = 0;
inline constexpr int kLineExecuted = 1;
inline constexpr int kLineComment = 3;

// Operations of VariableChanged.
inline constexpr int kVarCreated = 0;
inline constexpr int kVarDeleted = 1;
inline constexpr int kVarChanged = 2;
inline constexpr int kVarCleared = 3;

class ScriptDebugger {
 public:
  virtual ~ScriptDebugger() = default;
  // A new outermost run begins.
  virtual void OutermostRun() {}
  // A run was created.
  virtual void RunStarted(int run, std::string_view source, int objectType, int eventKind) {}
  // A line was executed, skipped, or passed as a comment or label.
  virtual void LineDone(int run, int eventKind, std::string_view source, int lineNumber,
                        std::string_view text, int code) {}
  // A variable was created, deleted, changed, or all were cleared.
  virtual void VariableChanged(int op, std::string_view name, std::string_view value, bool local,
                               char typeLetter) {}
  // A non-empty text was put into [LastError] (runsAlive: evaluators alive).
  virtual void ErrorText(std::string_view text, int runsAlive) {}
  // Whether this debugger takes error reports itself. When it does, errors go to [LastError]
  // without the command word and without the error box, and ErrorReport's answer decides:
  // 1 stops the run, 3 closes the main window, anything else continues.
  virtual bool TakesErrorReports() const { return false; }
  virtual int ErrorReport(std::string_view script, std::string_view message, std::string_view source,
                          int breakpoint, int lineNumber, int eventKind) { return 0; }
};

// The value of a variable (name without brackets); false when it has none.
using VariableLookup = std::function<bool(std::string_view name, std::string& value)>;

// The trace file: one line per run start, executed or skipped line, variable change and error.
// The passwords never appear in it: the current values of [HTTPUserPassword] and
// [MailUserPassword] (read through lookup before each line) are masked wherever they stand, and
// so is the password of a URL (scheme://user:password@host). The file is created with mode 0600;
// an existing file open to others is closed to them, one of another user is refused. Returns
// nullptr, and why in *error, when the file cannot be opened.
std::unique_ptr<ScriptDebugger> OpenTraceFile(const std::string& path, VariableLookup lookup,
                                              std::string* error = nullptr);

}  // namespace ludora
