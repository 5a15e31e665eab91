// The script engine: the variable store, the command table, the parsed-script cache and the
// state shared by all runs (runs alive, generation, suspensions, [Self], show-errors switch).
// One instance per player; everything runs on the interface thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/services/services.h"
#include "script/commands.h"
#include "script/debugger.h"
#include "script/function_loader.h"
#include "script/vars.h"

namespace ludora {

class ScriptHost;

// Run flags.
inline constexpr int kRunNoPageChange = 1;  // page-changing commands are refused
inline constexpr int kRunRestricted = 2;    // restricted source (a web page)
inline constexpr int kRunNoMessages = 4;    // no event handling between lines (suspension)

// Event kinds used by the engine itself.
inline constexpr int kEventSubroutine = 58;
inline constexpr int kEventFunction = 60;
inline constexpr int kEventPlugin = 61;

// Nested runs allowed at once (GoSub recursion, scripts of events run between lines).
inline constexpr int kMaxRunDepth = 200;

// One line of a script, parsed once.
struct ParsedLine {
  enum Kind : std::uint8_t { Empty, Comment, Label, Else, EndIf, EndWhile, EndLoop, DebugOff, DebugOn, Command };
  std::string text;  // leading blanks removed
  std::string word;  // the command word, upper case
  Kind kind = Empty;
  bool oddQuotes = false;
  std::uint8_t paramCount = 0;
  std::uint32_t paramPos[kMaxParams] = {};
  std::uint32_t paramLen[kMaxParams] = {};
  const CommandRecord* record = nullptr;  // Command lines found in the table
  std::string_view param(int i) const { return std::string_view(text).substr(paramPos[i], paramLen[i]); }
};

struct ParsedScript {
  std::string text;
  std::vector<ParsedLine> lines;
  // Label lines by upper-cased ":name" (first occurrence), built on first use.
  mutable std::unordered_map<std::string, int> labels;
  mutable bool labelsBuilt = false;
  // Line number (1-based) of the label, or 0.
  int FindLabel(std::string_view name) const;
};

// Splits a line into command word and parameters (exposed for the checker and the tests).
void ParseScriptLine(std::string_view line, ParsedLine& out);
// Splits a script text into its parsed lines (CR LF, CR or LF between them); with a table, the
// command lines get their records.
ParsedScript ParseScriptText(std::string_view text, const CommandTable* table);

class ScriptEngine {
 public:
  explicit ScriptEngine(ScriptHost& host);
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  ScriptHost& host() { return host_; }
  Vars& vars() { return vars_; }
  CommandTable& commands() { return commands_; }
  // The outside services (mouse, media control, icons...): the do-nothing doubles until the
  // player installs its own.
  Services& services() { return services_; }

  // Observers: the trace file of LUDORA_TRACE is attached at construction.
  ScriptDebugger* debugger() { return debugger_.get(); }
  void SetDebugger(std::unique_ptr<ScriptDebugger> d) { debugger_ = std::move(d); }

  bool showErrors() const { return showErrors_; }
  void SetShowErrors(bool on) { showErrors_ = on; }
  bool reportingToDebugger() const { return reportingToDebugger_; }
  void SetReportingToDebugger(bool on) { reportingToDebugger_ = on; }

  // Runs a script to its end; returns its stop code (0, 1 or an error code), or
  // kErrTooDeep (message in [LastError]) when too many runs are nested already.
  int RunAction(std::string_view text, int flags, int eventKind, int objectType, std::string_view source);
  // Runs the subroutine script from the line after ":label"; false when there is no such label.
  // Too deep a nesting puts its message into [LastError] and runs nothing.
  bool CallSubroutine(std::string_view label, int flags);

  // The parsed form of a script text (cached per text).
  std::shared_ptr<const ParsedScript> Parse(std::string_view text);

  int runsAlive() const { return runsAlive_; }
  std::uint64_t generation() const { return generation_; }
  // A new generation: every run alive stops after its current line.
  void NewGeneration() { ++generation_; }
  int suspension() const { return suspension_; }
  const std::string& self() const { return self_; }

  // Called between two lines: handles pending events unless a suspension holds them back.
  void PumpEvents();

  // Trust. While a restricted run carries out a command, whatever that command starts is
  // restricted too: a run (a page's scripts, a function's automation calls, a subroutine), a
  // script it posts, a timer it starts. Events handled for their own sake meanwhile (input and
  // timers between two lines or in a nested wait) take their own trust.
  bool untrusted() const { return untrusted_ > 0; }
  int InheritedFlags(int flags) const { return untrusted_ > 0 ? flags | kRunRestricted : flags; }
  // Held while a restricted run's posted work is carried out (a page change it asked for).
  class UntrustedScope {
   public:
    UntrustedScope(ScriptEngine& e, bool on) : engine_(e), on_(on) { engine_.untrusted_ += on_; }
    ~UntrustedScope() { engine_.untrusted_ -= on_; }
    UntrustedScope(const UntrustedScope&) = delete;
    UntrustedScope& operator=(const UntrustedScope&) = delete;

   private:
    ScriptEngine& engine_;
    int on_;
  };
  // Held around event handling that a command does not cause (see above).
  class OwnEventsScope {
   public:
    explicit OwnEventsScope(ScriptEngine& e) : engine_(e), saved_(e.untrusted_) { e.untrusted_ = 0; }
    ~OwnEventsScope() { engine_.untrusted_ = saved_; }
    OwnEventsScope(const OwnEventsScope&) = delete;
    OwnEventsScope& operator=(const OwnEventsScope&) = delete;

   private:
    ScriptEngine& engine_;
    int saved_;
  };

  // The function loader keeps the last function file loaded by Call (null: none).
  const std::shared_ptr<const FunctionFile>& loadedFunction() const { return function_; }
  void SetLoadedFunction(std::shared_ptr<const FunctionFile> f) { function_ = std::move(f); }
  // The engine starts anew (a publication is read): the loaded function is forgotten.
  void DiscardFunction() { function_.reset(); }

 private:
  // Adds delta to the suspension counter (never below 0); the host hears when it leaves or
  // reaches 0.
  void ChangeSuspension(int delta);

  friend class TActionEval;
  ScriptHost& host_;
  Vars vars_;
  CommandTable commands_;
  Services services_;
  std::unique_ptr<ScriptDebugger> debugger_;
  bool showErrors_ = true;
  bool reportingToDebugger_ = false;
  int runsAlive_ = 0;
  std::uint64_t generation_ = 1;
  int suspension_ = 0;
  int untrusted_ = 0;  // restricted runs carrying out a command at this moment
  std::string self_;
  std::shared_ptr<const FunctionFile> function_;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::shared_ptr<const ParsedScript>, TextHash, std::equal_to<>> cache_;
  std::uint64_t cacheTableGeneration_ = 0;
  std::uint32_t pumpTick_ = 0;
  std::chrono::steady_clock::time_point lastPump_;
};

inline constexpr int kErrTooDeep = -20;
// A line ran out of memory ("Pas assez de mémoire !"): the run ends.
inline constexpr int kErrOutOfMemory = -21;

// Handlers of the built-in commands, by category; each sets the handler of its table rows.
void RegisterFlowCommands(CommandTable& table);      // evaluator: If, While, Loop, GoSub...
void RegisterVariableCommands(CommandTable& table);  // SetVar, DefineVar, Math, Save/Load/Clear...
void RegisterDataCommands(CommandTable& table);      // strings, files, dates, registry
void RegisterFunctionCommands(CommandTable& table);  // Call (function files)

}  // namespace ludora
