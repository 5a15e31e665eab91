// The action script evaluator: one TActionEval per script run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "script/commands.h"
#include "script/engine.h"

namespace ludora {

class TActionEval {
 public:
  // Positioned before line 1; source is the sender (object or menu item name).
  TActionEval(ScriptEngine& engine, std::shared_ptr<const ParsedScript> script, int flags, int eventKind,
              int objectType, std::string_view source);
  ~TActionEval();
  TActionEval(const TActionEval&) = delete;
  TActionEval& operator=(const TActionEval&) = delete;

  // Executes from the current position to the end; returns the stop code.
  int Run();
  // Makes the label line current (the next line to run follows it); false when absent.
  bool GotoLabel(std::string_view name);

  // --- For command implementations (engine handlers, host, plug-ins).
  ScriptEngine& engine() { return engine_; }
  Vars& vars() { return engine_.vars(); }
  const CommandRecord& record() const { return *record_; }
  Cmd command() const { return record_->cmd(); }
  int paramCount() const { return count_; }
  // Parameters 1 to 10 (empty above the count).
  const std::string& param(int i) const { return params_[i - 1]; }
  bool literal(int i) const { return literal_[i - 1]; }
  void SetParam(int i, std::string value) { params_[i - 1] = std::move(value); }
  // Reports an error of the current line: [LastError] and the end of this run.
  void ReportError(int code, std::string_view text = {}, int number = 0);
  // The same with a message of its own (an error of a function body in another language).
  void ReportErrorMessage(int code, const std::string& message);
  // After the next line is read, count further lines are skipped (Menu).
  void RequestSkip(int count) { skip_ = count; }
  // The next count lines are passed over without running (Menu).
  void SkipLines(int count) { line_ += count; }
  // Prepares a text as a parameter of the given kind (substitution, "!" literal mark,
  // arithmetic, embedded and data file names).
  std::string PrepareParam(std::string_view text, ParamKind kind, bool arithmetic, bool* literal = nullptr,
                           bool removeCurrency = false);
  // The IfEx / WhileEx condition; reports -15, -16 or -17 (ok false) on errors.
  bool EvaluateCondition(std::string_view condition, bool& ok);

  const std::string& sourceName() const { return source_; }
  int flags() const { return flags_; }
  int eventKind() const { return eventKind_; }
  int objectType() const { return objectType_; }
  int runNumber() const { return runNumber_; }
  int lineNumber() const { return line_; }
  int lineCount() const { return static_cast<int>(script_->lines.size()); }
  const std::string& commandWord() const { return word_; }
  int stopCode() const { return stop_; }
  int state() const { return state_; }
  const ParsedScript& script() const { return *script_; }

  // --- Control flow (the handlers of the flow commands call these).
  void DoIf(bool isWhile);
  void DoIfEx(bool isWhile);
  void DoLoop();
  void DoExitBlock(bool isWhile);
  void DoGotoLine();
  void DoGoSub();
  void DoReturn() { returnFlag_ = true; }
  void DoDelay();
  void DoSuspend();
  void DoDebugBreakPoint();

 private:
  void ExecuteLine(const ParsedLine& line);
  void ExecuteLineOrReportMemory(const ParsedLine& line);
  void ExecuteCommand(const ParsedLine& line);
  bool ParseParams(const ParsedLine& line);
  void PrepareInPlace(int i, ParamKind kind, bool arithmetic, bool removeCurrency);
  // Line number of the enclosing While/WhileEx or Loop above the current line, or 0.
  int FindBlockStart(bool isWhile) const;
  void Trace(const ParsedLine& line, int code);

  ScriptEngine& engine_;
  std::shared_ptr<const ParsedScript> script_;
  int flags_;
  int eventKind_;
  int objectType_;
  std::string source_;
  int runNumber_;
  std::uint64_t generation_;
  bool setSelf_ = false;
  int debugOff_ = 0;
  int line_ = 0;
  int skip_ = 0;
  std::string word_;
  bool returnFlag_ = false;
  int stop_ = 0;
  int count_ = 0;
  std::string params_[kMaxParams];
  bool literal_[kMaxParams] = {};
  int state_ = 0;
  int ifNest_ = 0, whileNest_ = 0, loopNest_ = 0;
  bool reentry_ = false;
  const CommandRecord* record_ = nullptr;
  std::unique_ptr<TVarStringList> savedLocals_;
  int suspensionCount_ = 0;
  std::string scratch_;
};

}  // namespace ludora
