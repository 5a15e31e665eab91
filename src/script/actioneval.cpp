/*
 * Turns action-script text into parsed lines and runs them. ParseScriptText splits the text into
 * lines and classifies each one, and ScriptEngine caches the results for each generation of its
 * command table. Each run is a TActionEval, which steps a 1-based line counter through the lines.
 * A small state machine skips the untaken If, While and Loop blocks, and the handlers bound at the
 * end of the file move that counter or change that state. ScriptEngine holds what all runs share:
 * run depth, suspension count, the `self_` source, local scopes and the debugger. Each evaluator
 * changes these in its constructor and gives them back in its destructor.
 */
#include "script/actioneval.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/host.h"
#include "script/mathparser.h"
#include "script/messages.h"

namespace ludora {

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

// Every byte up to and including the space counts as blank. The unsigned cast keeps cp1252 bytes
// above 127 from being taken as blanks.
bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// Fills a reused ParsedLine. Leading blanks are dropped from the stored text, the command word is
// upper-cased and the quoted parameters are recorded as spans. The line's kind is chosen from the
// first character of the word or from the whole word.
void ParseScriptLine(std::string_view raw, ParsedLine& out) {
  std::size_t b = 0;
  while (b < raw.size() && IsBlankChar(raw[b])) ++b;
  // The parameter offsets recorded below index into this stored text, so it must hold the text
  // without its leading blanks before the quote scan.
  out.text.assign(raw.substr(b));
  std::string_view t = TrimView(out.text);
  // Every field is reset because the caller may pass a line that was filled before.
  out.paramCount = 0;
  out.oddQuotes = false;
  out.record = nullptr;
  if (t.empty()) {
    out.word.clear();
    out.kind = ParsedLine::Empty;
    return;
  }
  // The command word is cut before the first space or double quote, but only when the line has
  // both; otherwise it is the whole trimmed line.
  std::size_t sp = t.find(' '), q = t.find('"');
  // Example: in `If "[x]" "=" "1"` the space comes first, so the word is "IF". A line with a space
  // but no quote, such as `Goto label`, keeps the whole line as its word.
  std::string_view word = t;
  if (sp != std::string_view::npos && q != std::string_view::npos) word = t.substr(0, std::min(sp, q));
  out.word = AnsiUpperCase(word);
  // Parameters: the texts between pairs of double quotes, at most 10.
  int quotes = 0;
  std::size_t open = 0;
  for (std::size_t i = 0; i < out.text.size(); ++i) {
    if (out.text[i] != '"') continue;
    // An odd-numbered quote opens a parameter and the next quote closes it. In `A "x" "yz"` the
    // quotes sit at 2, 4, 6 and 9, giving spans (3,1) and (7,2).
    if (++quotes % 2 == 1) {
      open = i + 1;
    } else if (out.paramCount < kMaxParams) {
      out.paramPos[out.paramCount] = static_cast<std::uint32_t>(open);
      out.paramLen[out.paramCount] = static_cast<std::uint32_t>(i - open);
      ++out.paramCount;
    }
  }
  // An unbalanced line is only flagged here. ParseParams reports it when the line runs, so skipped
  // lines never raise it.
  out.oddQuotes = quotes % 2 != 0;
  const std::string& w = out.word;
  if (w[0] == '.') out.kind = ParsedLine::Comment;
  else if (w[0] == ':') out.kind = ParsedLine::Label;
  else if (w == "ELSE") out.kind = ParsedLine::Else;
  else if (w == "ENDIF") out.kind = ParsedLine::EndIf;
  else if (w == "ENDWHILE") out.kind = ParsedLine::EndWhile;
  else if (w == "ENDLOOP") out.kind = ParsedLine::EndLoop;
  else if (w == "DEBUGOFF") out.kind = ParsedLine::DebugOff;
  else if (w == "DEBUGON") out.kind = ParsedLine::DebugOn;
  else out.kind = ParsedLine::Command;
}

// Builds the label map on the first lookup. A key is a line starting with ":", with trailing
// blanks removed and upper-cased, and its value is the label line's 1-based number. try_emplace
// keeps the first of any duplicate labels.
int ParsedScript::FindLabel(std::string_view name) const {
  if (!labelsBuilt) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& t = lines[i].text;
      if (t.empty() || t[0] != ':') continue;
      std::string_view v = t;
      while (!v.empty() && IsBlankChar(v.back())) v.remove_suffix(1);
      labels.try_emplace(AnsiUpperCase(v), static_cast<int>(i + 1));
    }
    labelsBuilt = true;
  }
  std::string key;
  std::size_t b = 0, e = name.size();
  while (b < e && name[b] == ' ') ++b;
  while (e > b && name[e - 1] == ' ') --e;
  name = name.substr(b, e - b);
  // A leading ":" is added when it is missing, so "start", " :Start " and ":START" all find
  // ":START". The result 0 means not found, since real line numbers start at 1.
  if (name.empty() || name[0] != ':') key = ":";
  key += AnsiUpperCase(name);
  auto it = labels.find(key);
  return it == labels.end() ? 0 : it->second;
}

// Each CR, LF or CR LF ends a line. Text ending in a break gets a trailing empty line, and empty
// text gives one empty line.
ParsedScript ParseScriptText(std::string_view text, const CommandTable* table) {
  ParsedScript s;
  s.text = std::string(text);
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t j = text.find_first_of("\r\n", i);
    if (j == std::string_view::npos) j = text.size();
    ParsedLine line;
    ParseScriptLine(text.substr(i, j - i), line);
    // Command records are resolved here, at parse time. This is why Parse drops its cache when the
    // table's generation changes.
    if (table && line.kind == ParsedLine::Command) line.record = table->Find(line.word);
    s.lines.push_back(std::move(line));
    if (j >= text.size()) break;
    // A CR directly followed by LF is one break; a lone CR or a lone LF is one break each.
    if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Engine

ScriptEngine::ScriptEngine(ScriptHost& host) : host_(host), vars_(*this) {
  // All four command groups are registered before anything is parsed, so the first parse resolves
  // against the full table.
  RegisterFlowCommands(commands_);
  RegisterVariableCommands(commands_);
  RegisterDataCommands(commands_);
  RegisterFunctionCommands(commands_);
  // A non-empty LUDORA_TRACE names a trace file. If it cannot be opened, the reason goes to stderr
  // and the engine runs without a debugger. The lambda lets the trace read variables through
  // vars_.
  if (const char* path = std::getenv("LUDORA_TRACE"); path && *path) {
    std::string error;
    debugger_ = OpenTraceFile(path, [this](std::string_view name, std::string& value) { return vars_.Lookup(name, value); }, &error);
    if (!debugger_) std::fprintf(stderr, "LUDORA_TRACE: %s\n", error.c_str());
  }
  lastPump_ = std::chrono::steady_clock::now();
}

ScriptEngine::~ScriptEngine() = default;

// Cached scripts are shared through shared_ptr, so a run that is still going keeps its script
// alive even after the cache is cleared.
std::shared_ptr<const ParsedScript> ScriptEngine::Parse(std::string_view text) {
  if (cacheTableGeneration_ != commands_.generation()) {
    cache_.clear();
    cacheTableGeneration_ = commands_.generation();
  }
  auto it = cache_.find(text);
  if (it != cache_.end()) return it->second;
  auto s = std::make_shared<ParsedScript>(ParseScriptText(text, &commands_));
  // A bounded cache: scripts are few, but texts built at run time could be many.
  if (cache_.size() >= 4096) cache_.clear();
  cache_.emplace(s->text, s);
  return s;
}

// The depth limit is checked before an evaluator is made, so a refused run changes no engine state
// beyond the last error. The result is the run's stop code, 0 when it reached its end.
int ScriptEngine::RunAction(std::string_view text, int flags, int eventKind, int objectType, std::string_view source) {
  if (runsAlive_ >= kMaxRunDepth) {
    vars_.SetLastError(ScriptErrorMessage(kErrTooDeep, {}, 0));
    return kErrTooDeep;
  }
  TActionEval eval(*this, Parse(text), InheritedFlags(flags), eventKind, objectType, source);
  return eval.Run();
}

// Returns false only when the label is missing from the subroutine script. A refused call that is
// too deep still returns true, so DoGoSub does not also report an unknown subroutine.
bool ScriptEngine::CallSubroutine(std::string_view label, int flags) {
  auto script = Parse(host_.SubroutineScript());
  if (!script->FindLabel(label)) return false;
  if (runsAlive_ >= kMaxRunDepth) {
    vars_.SetLastError(ScriptErrorMessage(kErrTooDeep, {}, 0));
    return true;
  }
  TActionEval eval(*this, script, InheritedFlags(flags), kEventSubroutine, 26, label);
  // GotoLabel puts the counter on the label line itself, and Run's first increment moves it to the
  // line after the label.
  eval.GotoLabel(label);
  eval.Run();
  return true;
}

// The count never drops below 0, and the host hears only of crossings between zero and positive.
// Example: 0→1 reports true, 1→2 reports nothing, 2→0 with delta -2 reports false.
void ScriptEngine::ChangeSuspension(int delta) {
  int before = suspension_;
  suspension_ = std::max(0, suspension_ + delta);
  if ((before > 0) != (suspension_ > 0)) host_.SuspensionChanged(suspension_ > 0);
}

// While suspended, only termination and a pending Escape are handled. Posted events are processed
// at once. Otherwise the clock is read on one call in 64, and events are processed when at least 5
// ms have passed since the last pump.
void ScriptEngine::PumpEvents() {
  if (suspension_ > 0) {
    OwnEventsScope own(*this);
    host_.CheckTermination();
    if (host_.EscapeAllowed() && host_.EscapePending()) host_.ProcessEvents();
    return;
  }
  if (host_.HasPostedEvents()) {
    OwnEventsScope own(*this);
    host_.ProcessEvents();
    lastPump_ = std::chrono::steady_clock::now();
    return;
  }
  // Input, timers and painting: every few milliseconds is enough.
  if ((++pumpTick_ & 63) != 0) return;
  auto now = std::chrono::steady_clock::now();
  if (now - lastPump_ >= std::chrono::milliseconds(5)) {
    lastPump_ = now;
    OwnEventsScope own(*this);
    host_.ProcessEvents();
  }
}

// ---------------------------------------------------------------------------------------------
// Evaluator

TActionEval::TActionEval(ScriptEngine& engine, std::shared_ptr<const ParsedScript> script, int flags, int eventKind,
                         int objectType, std::string_view source)
    : engine_(engine),
      script_(std::move(script)),
      flags_(flags),
      eventKind_(eventKind),
      objectType_(objectType),
      source_(source) {
  // runNumber_ is this run's nesting depth, 1 for the outermost. The copied generation lets Run
  // stop once the engine's generation moves on.
  runNumber_ = ++engine_.runsAlive_;
  generation_ = engine_.generation_;
  if (ScriptDebugger* d = engine_.debugger()) {
    if (runNumber_ == 1) d->OutermostRun();
    // A script whose text starts with "DebugOff" runs without its start being reported to the
    // debugger.
    if (!AnsiStartsText("DebugOff", script_->text)) d->RunStarted(runNumber_, source_, objectType_, eventKind_);
  }
  // Event kinds 1 to 26 make the source the engine's `self_`. Only a run that set it clears it
  // again.
  if (eventKind_ >= 1 && eventKind_ <= 26 && source_ != engine_.self_) {
    engine_.self_ = source_;
    setSelf_ = true;
  }
  // The caller's local variables are saved here and given back in the destructor.
  savedLocals_ = engine_.vars().EnterLocalScope();
  // suspensionCount_ counts the suspensions this run holds, so the destructor can undo exactly
  // those, including any left by Suspend.
  if (flags_ & kRunNoMessages) {
    suspensionCount_ = 1;
    engine_.ChangeSuspension(1);
  }
}

// Undoes the constructor's changes: suspension, locals, `self_`, then depth.
TActionEval::~TActionEval() {
  engine_.ChangeSuspension(-suspensionCount_);
  engine_.vars().LeaveLocalScope(std::move(savedLocals_));
  if (setSelf_) engine_.self_.clear();
  --engine_.runsAlive_;
}

// Leaves line_ on the label line, because the next Run iteration increments it before reading.
bool TActionEval::GotoLabel(std::string_view name) {
  int n = script_->FindLabel(name);
  if (!n) return false;
  line_ = n;
  return true;
}

// Each iteration notifies the host, pumps events before every line but the first, then increments
// the counter. The line is picked before skip_ is added, so a pending skip only changes where the
// next iteration continues. The end of the lines is noticed one iteration after the last line
// runs, when the counter reaches count + 1.
int TActionEval::Run() {
  ScriptHost& host = engine_.host();
  const auto& lines = script_->lines;
  const int count = static_cast<int>(lines.size());
  bool first = true;
  for (;;) {
    host.ScriptLineRuns();
    if (!first) engine_.PumpEvents();
    first = false;
    ++line_;
    // line_ == 0 executes nothing but keeps the loop going; GotoLine "1" relies on this.
    const ParsedLine* line = line_ >= 1 && line_ <= count ? &lines[line_ - 1] : nullptr;
    if (skip_) {
      line_ += skip_;
      skip_ = 0;
    }
    if (line) ExecuteLineOrReportMemory(*line);
    if (line_ > count || line_ < 0 || returnFlag_ || stop_ != 0 || host.IsClosing() ||
        generation_ != engine_.generation_)
      break;
  }
  return stop_;
}

// Running out of memory (a value grown too large) is an error of the line: the memory of its
// parameters goes back, the error is reported, the run ends, and the player goes on.
void TActionEval::ExecuteLineOrReportMemory(const ParsedLine& line) {
  // Swapping with empty strings frees the parameter buffers' capacity, not just their text.
  // Without a debugger, ReportError sets stop_, which ends Run.
  try {
    ExecuteLine(line);
    return;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  for (std::string& p : params_) std::string().swap(p);
  std::string().swap(scratch_);
  ReportError(kErrOutOfMemory);
}

void TActionEval::Trace(const ParsedLine& line, int code) {
  // DebugOff and DebugOn change a counter, so nested pairs keep tracing off until every DebugOff
  // has been matched.
  if (ScriptDebugger* d = engine_.debugger(); d && debugOff_ <= 0)
    d->LineDone(runNumber_, eventKind_, source_, line_, line.text, code);
}

// state_ is 0 while lines run. It is 1 while skipping an untaken If branch, 2 while skipping the
// Else after a taken branch, 3 while skipping a While body and 4 while skipping a Loop body.
// ifNest_, whileNest_ and loopNest_ count the openers met while skipping.
void TActionEval::ExecuteLine(const ParsedLine& line) {
  word_ = line.word;
  switch (line.kind) {
    case ParsedLine::Empty:
      return;
    case ParsedLine::Comment:
    case ParsedLine::Label:
      Trace(line, kLineComment);
      return;
    case ParsedLine::DebugOff:
      ++debugOff_;
      return;
    case ParsedLine::DebugOn:
      --debugOff_;
      return;
    case ParsedLine::Else:
      // At nest level 0, Else starts running the lines after it when the If branch was skipped,
      // and starts skipping them when the If branch ran. An Else inside a nested skipped If
      // changes nothing.
      Trace(line, state_ == 0 || (state_ == 1 && ifNest_ == 0) ? kLineExecuted : kLineSkipped);
      if (state_ == 1 && ifNest_ == 0) state_ = 0;
      else if (state_ == 0) state_ = 2;
      return;
    case ParsedLine::EndIf:
      Trace(line, state_ == 0 ? kLineExecuted : kLineSkipped);
      // In the skip states, an EndIf either closes a nested If or ends the skip. In state 0 it has
      // no effect.
      if (state_ == 1 || state_ == 2) {
        if (ifNest_ > 0) --ifNest_;
        else state_ = 0;
      }
      return;
    case ParsedLine::EndWhile:
      Trace(line, state_ == 0 ? kLineExecuted : kLineSkipped);
      if (state_ == 3) {
        if (whileNest_ > 0) --whileNest_;
        else state_ = 0;
      } else if (state_ == 0) {
        // Jumps back to one before the matching While, so the While line runs again and re-tests
        // its condition. If there is no opener, the run goes on past.
        if (int w = FindBlockStart(true)) line_ = w - 1;
      }
      return;
    case ParsedLine::EndLoop:
      Trace(line, state_ == 0 ? kLineExecuted : kLineSkipped);
      if (state_ == 4) {
        if (loopNest_ > 0) --loopNest_;
        else state_ = 0;
      } else if (state_ == 0) {
        // reentry_ tells DoLoop that it is being stepped from EndLoop rather than entered for the
        // first time.
        if (int l = FindBlockStart(false)) {
          line_ = l - 1;
          reentry_ = true;
        }
      }
      return;
    case ParsedLine::Command:
      ExecuteCommand(line);
      return;
  }
}

void TActionEval::ExecuteCommand(const ParsedLine& line) {
  const CommandRecord* rec = line.record;
  if (!rec) {
    Trace(line, kLineSkipped);
    ReportError(kErrUnknownCommand);
    return;
  }
  bool builtin = rec->builtin();
  // While skipping, plug-in commands are passed over entirely. Built-in openers are counted only
  // when they match the kind of block being skipped, so that the right end closes the skip.
  if (state_ != 0) {
    Trace(line, kLineSkipped);
    if (!builtin) return;
    if (state_ == 1 || state_ == 2) {
      if (rec->Has(cmdflag::OpensIf)) ++ifNest_;
    } else if (state_ == 3) {
      if (rec->Has(cmdflag::OpensWhile)) ++whileNest_;
    } else if (state_ == 4) {
      if (rec->Has(cmdflag::OpensLoop)) ++loopNest_;
    }
    return;
  }
  Trace(line, kLineExecuted);
  // record_ must be set before ParseParams, which reads it.
  record_ = rec;
  // A restricted run refuses every plug-in command and every built-in flagged Restricted.
  if ((flags_ & kRunRestricted) && (!builtin || rec->Has(cmdflag::Restricted))) {
    ReportError(kErrRestricted, rec->name);
    return;
  }
  if (!ParseParams(line)) return;
  if (!builtin) {
    // Plug-in parameters are always prepared here with arithmetic, each according to its declared
    // kind. A group with no execute entry only sets the not-available message.
    for (int i = 0; i < count_; ++i) PrepareInPlace(i, rec->kinds[i], true, false);
    if (rec->group->execute) rec->group->execute(*this);
    else vars().SetLastError(NotAvailableMessage(rec->name));
    return;
  }
  // Commands flagged OwnParams prepare their parameters themselves, through PrepareParam or
  // PrepareInPlace.
  if (!rec->Has(cmdflag::OwnParams))
    for (int i = 0; i < count_; ++i) PrepareInPlace(i, rec->kinds[i], true, false);
  if (rec->Has(cmdflag::PageChange)) {
    // Page changes are refused in run kind 1 and when the caller passed kRunNoPageChange.
    if (engine_.host().RunKind() == 1) {
      ReportError(kErrSinglePageTest);
      return;
    }
    if (flags_ & kRunNoPageChange) {
      ReportError(kErrPageChangeRefused);
      return;
    }
  }
  // The one place where a command without a handler on this system is reported.
  if (!rec->handler) return vars().SetLastError(NotAvailableMessage(rec->name));
  // The engine is marked untrusted for the duration of the handler only when the run is
  // restricted.
  ScriptEngine::UntrustedScope untrusted(engine_, flags_ & kRunRestricted);
  rec->handler(*this);
}

bool TActionEval::ParseParams(const ParsedLine& line) {
  if (line.oddQuotes) {
    ReportError(kErrQuotes);
    return false;
  }
  const CommandRecord& rec = *record_;
  int n = line.paramCount;
  // With AnyCount, at least maxParams parameters are required. Otherwise the count must lie
  // between minParams and maxParams, and the error names minParams.
  bool ok = rec.Has(cmdflag::AnyCount) ? n >= rec.maxParams : n >= rec.minParams && n <= rec.maxParams;
  if (!ok) {
    ReportError(kErrParamCount, {}, rec.minParams);
    return false;
  }
  for (int i = 0; i < n; ++i) {
    params_[i].assign(line.param(i));
    literal_[i] = false;
  }
  // Slots used by the previous line beyond the new count are cleared. Example: the last line had 3
  // parameters and this one has 1, so slots 1 and 2 are emptied.
  for (int i = n; i < count_; ++i) {
    params_[i].clear();
    literal_[i] = false;
  }
  count_ = n;
  return true;
}

void TActionEval::PrepareInPlace(int i, ParamKind kind, bool arithmetic, bool removeCurrency) {
  std::string& p = params_[i];
  literal_[i] = false;
  bool substituted = false;
  // Only text containing "[" is expanded. The expansion goes into scratch_ and is then swapped in,
  // so scratch_ keeps the old buffer for reuse.
  if (p.find('[') != std::string::npos) {
    Vars& v = vars();
    switch (kind) {
      case ParamKind::FileName:
      case ParamKind::DataFile: {
        std::string t = Trim(p);
        v.ExpandTextTo(scratch_, t, false, false);
        // Outside run kind 0, an expanded file name is mapped to its embedded name.
        if (engine_.host().RunKind() != 0) scratch_ = engine_.host().MapEmbeddedName(scratch_);
        break;
      }
      case ParamKind::Variable: v.ExpandTextTo(scratch_, p, false, true); break;
      case ParamKind::Number: v.ExpandTextTo(scratch_, p, true, false); break;
      default: v.ExpandTextTo(scratch_, p, false, false); break;
    }
    p.swap(scratch_);
    substituted = true;
  }
  int k = static_cast<int>(kind);
  // A leading "!" on kinds numbered 1 to 5 or 7 is removed and marks the parameter literal.
  // Because this check comes after expansion, a value that starts with "!" also counts. A literal
  // parameter gets no arithmetic, no embedded-name lookup and no file-name cut.
  if ((k >= 1 && k <= 5) || k == 7) {
    if (!p.empty() && p[0] == '!') {
      p.erase(0, 1);
      literal_[i] = true;
    }
  }
  // Texts shorter than two characters and plain numbers are never evaluated. When the expression
  // has a syntax error, the text stays as it is.
  if ((kind == ParamKind::Number || kind == ParamKind::Mixed) && arithmetic && !literal_[i] && p.size() >= 2 &&
      !IsPlainNumber(p)) {
    ExpressionResult r = EvaluateExpression(p, -1, removeCurrency);
    if (!r.syntaxError) p = std::move(r.text);
  }
  if (kind == ParamKind::FileName && !substituted && !literal_[i] && !p.empty()) {
    // A name with a drive ("X:") or a leading separator is kept. Other names are replaced by the
    // stored embedded name when one is found.
    bool drive = (p.size() >= 2 && p[1] == ':') || IsPathSep(p[0]);
    if (!drive) {
      std::string stored = engine_.host().FindEmbeddedName(p);
      if (!stored.empty()) p = std::move(stored);
    }
  }
  if (kind == ParamKind::DataFile && !substituted && !literal_[i]) p = ExtractFileName(p);
}

// The last slot is borrowed and then restored, so a command using all ten slots keeps its tenth
// parameter and its literal flag.
std::string TActionEval::PrepareParam(std::string_view text, ParamKind kind, bool arithmetic, bool* literal,
                                      bool removeCurrency) {
  // Uses the last parameter slot as scratch space; it is restored afterwards.
  std::string savedText = std::move(params_[kMaxParams - 1]);
  bool savedLiteral = literal_[kMaxParams - 1];
  params_[kMaxParams - 1].assign(text);
  PrepareInPlace(kMaxParams - 1, kind, arithmetic, removeCurrency);
  std::string out = std::move(params_[kMaxParams - 1]);
  if (literal) *literal = literal_[kMaxParams - 1];
  params_[kMaxParams - 1] = std::move(savedText);
  literal_[kMaxParams - 1] = savedLiteral;
  return out;
}

void TActionEval::ReportError(int code, std::string_view text, int number) {
  ReportErrorMessage(code, ScriptErrorMessage(code, text, number));
}

// With a debugger that takes reports, the dialog's answer decides what happens. Answer 1 stops the
// run, answer 3 closes the main window except for event kind 53, and other answers let the run
// continue. PauseTimers is called with false before the dialog and with true after it.
void TActionEval::ReportErrorMessage(int code, const std::string& msg) {
  ScriptDebugger* d = engine_.debugger();
  if (d && d->TakesErrorReports()) {
    engine_.SetReportingToDebugger(true);
    vars().SetLastError(msg);
    engine_.SetReportingToDebugger(false);
    engine_.host().PauseTimers(false);
    int answer = d->ErrorReport(script_->text, msg, source_, 0, line_, eventKind_);
    if (answer == 1) stop_ = code;
    else if (answer == 3 && eventKind_ != 53) engine_.host().CloseMainWindow();
    engine_.host().PauseTimers(true);
    return;
  }
  // Without a debugger, the last error becomes the command word, two CRs and the message, and the
  // run stops with the code.
  vars().SetLastError(word_ + "\r\r" + msg);
  stop_ = code;
}

int TActionEval::FindBlockStart(bool isWhile) const {
  int depth = 0;
  for (int l = line_ - 1; l >= 1; --l) {
    const std::string& w = script_->lines[l - 1].word;
    bool isEnd = isWhile ? (w == "ENDWHILE" || w == "ENDWHILEEX") : w == "ENDLOOP";
    bool isStart = isWhile ? (w == "WHILE" || w == "WHILEEX") : w == "LOOP";
    if (isEnd) ++depth;
    else if (isStart) {
      if (depth > 0) --depth;
      else return l;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Control flow

void TActionEval::DoIf(bool isWhile) {
  // The parameters are the left operand, the operator and the right operand. A false result starts
  // skipping; a true one leaves state 0.
  const std::string& op = params_[1];
  if (!IsComparisonOperator(op)) {
    ReportError(kErrBadOperator, op);
    return;
  }
  // The comparison is numeric only when neither operand was marked literal with "!".
  bool numeric = !literal_[0] && !literal_[2];
  if (!CompareOperands(params_[0], params_[2], op, numeric, !literal_[0], !literal_[2])) state_ = isWhile ? 3 : 1;
}

void TActionEval::DoIfEx(bool isWhile) {
  bool ok = true;
  bool r = EvaluateCondition(params_[0], ok);
  // A malformed condition has already been reported, and state_ is left as it was.
  if (!ok) return;
  if (!r) state_ = isWhile ? 3 : 1;
}

// The parameters are from, to and the variable. On entry the variable is set to from and the body
// runs. On each re-entry it steps one toward to. Example: from 1 to 3 runs the body for 1, 2 and
// 3, and the fourth pass sets state 4. With from equal to to, the body runs once.
void TActionEval::DoLoop() {
  const std::string& var = params_[2];
  if (var.empty()) {
    ReportError(kErrLoopVariable);
    return;
  }
  Vars& v = vars();
  if (!reentry_) {
    v.SetVariable(var, std::to_string(TruncatedNumber(params_[0])));
    return;
  }
  reentry_ = false;
  int from = TruncatedNumber(params_[0]);
  int to = TruncatedNumber(params_[1]);
  std::string cur;
  // A bare name is looked up directly; a name containing brackets is read through
  // GetVariableValue.
  if (var.find_first_of("[]") == std::string::npos) v.Lookup(var, cur);
  else cur = v.GetVariableValue(var);
  int c = TruncatedNumber(cur);
  if (from < to) {
    if (c < to) v.SetVariable(var, std::to_string(c + 1));
    else state_ = 4;
  } else {
    if (c > to) v.SetVariable(var, std::to_string(c - 1));
    else state_ = 4;
  }
}

void TActionEval::DoExitBlock(bool isWhile) {
  // Needs an opener above the current line. Skipping then runs to the matching end, passing over
  // any If block inside it.
  if (!FindBlockStart(isWhile)) {
    ReportError(kErrExitOutsideLoop);
    return;
  }
  state_ = isWhile ? 3 : 4;
}

void TActionEval::DoGotoLine() {
  int n;
  if (TextToInt(params_[0], n)) {
    line_ = std::max(1, n) - 1;
    return;
  }
  if (!GotoLabel(params_[0])) ReportError(kErrUnknownLabel);
}

void TActionEval::DoGoSub() {
  // Checks the depth limit here, so that a refused call reports kErrTooDeep with this command's
  // word.
  if (engine_.runsAlive_ >= kMaxRunDepth) {
    ReportError(kErrTooDeep);
    return;
  }
  if (!engine_.CallSubroutine(params_[0], flags_)) ReportError(kErrUnknownSubroutine);
}

void TActionEval::DoDelay() {
  int ms = TruncatedNumber(params_[0]);
  if (ms == 0) return;
  std::uint64_t gen = generation_;
  ScriptEngine& e = engine_;
  // The wait ends early when the host closes or another generation begins. Zero returns at once,
  // and a negative value is passed on as it is.
  auto stop = [&e, gen] { return e.host().IsClosing() || e.generation() != gen; };
  engine_.host().Wait(ms, ms > 0 && engine_.suspension_ > 0, stop);
}

void TActionEval::DoSuspend() {
  // Any true text adds one suspension. Anything else removes one, even one this run did not add;
  // the engine's count stops at 0.
  if (IsTrueText(params_[0])) {
    ++suspensionCount_;
    engine_.ChangeSuspension(1);
    return;
  }
  if (suspensionCount_ > 0) --suspensionCount_;
  engine_.ChangeSuspension(-1);
  // When suspension reaches zero, pending input is discarded unless the parameter contains
  // "NOBUFFER".
  if (engine_.suspension_ == 0 && AnsiFindText(params_[0], "NOBUFFER") == std::string_view::npos)
    engine_.host().DiscardInput();
}

void TActionEval::DoDebugBreakPoint() {
  // Breakpoints do nothing in run kind 0. A debugger answer of 1 stops the run with code 1.
  if (engine_.host().RunKind() == 0) return;
  ScriptDebugger* d = engine_.debugger();
  if (d && d->TakesErrorReports()) {
    engine_.host().PauseTimers(false);
    int answer = d->ErrorReport(script_->text, params_[0], source_, 1, line_, eventKind_);
    if (answer == 1) stop_ = 1;
    else if (answer == 3 && eventKind_ != 53) engine_.host().CloseMainWindow();
    engine_.host().PauseTimers(true);
    return;
  }
  engine_.host().AlertBox("BreakPoint", params_[0]);
}

// The condition language: terms "operand operator operand" or "( condition )", joined by AND
// and OR from left to right without precedence. Parentheses are kept on a heap stack, so any
// depth is fine.
bool TActionEval::EvaluateCondition(std::string_view condition, bool& ok) {
  std::string s(condition);
  // "[#34]" becomes a double quote before parsing, so operands can hold quotes.
  for (std::size_t p = 0; (p = s.find("[#34]", p)) != std::string::npos;) s.replace(p, 5, "\"");
  ok = true;
  // acc stays -1 until the frame's first term. conn is the connective that joins the next term.
  struct Frame {
    int acc = -1;  // -1: no term yet
    int conn = 0;  // 1 AND, 2 OR
  };
  std::vector<Frame> stack;
  Frame cur;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto blanks = [&] {
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  };
  auto isOpChar = [](char c) { return c == '<' || c == '=' || c == '>'; };
  auto isStop = [&](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')' || c == '"' || isOpChar(c);
  };
  auto combine = [](Frame& f, bool v) {
    if (f.acc < 0) f.acc = v;
    else f.acc = f.conn == 1 ? (f.acc && v) : (f.acc || v);
  };
  // A quoted operand runs to the next quote, or to the end when no quote follows. A bare operand
  // stops at a blank, a parenthesis, a quote or an operator character.
  auto operand = [&](std::string& out) -> bool {
    blanks();
    if (i < n && s[i] == '"') {
      std::size_t e = s.find('"', i + 1);
      if (e == std::string::npos) e = n;
      out = s.substr(i + 1, e - i - 1);
      i = std::min(e + 1, n);
      return true;
    }
    std::size_t b = i;
    while (i < n && !isStop(s[i])) ++i;
    out = s.substr(b, i - b);
    return !out.empty();
  };
  auto fail = [&](int code, std::string_view text) {
    ok = false;
    ReportError(code, text);
    return false;
  };
  for (;;) {
    blanks();
    if (i < n && s[i] == '(') {
      stack.push_back(cur);
      cur = Frame{};
      ++i;
      continue;
    }
    std::string a, b;
    if (!operand(a)) return fail(kErrBadExpression, {});
    blanks();
    if (i >= n || !isOpChar(s[i])) {
      std::size_t e = i;
      while (e < n && !isStop(s[e])) ++e;
      return fail(kErrMissingOperator, s.substr(i, e - i));
    }
    std::size_t ob = i;
    while (i < n && isOpChar(s[i])) ++i;
    std::string op = s.substr(ob, i - ob);
    if (!IsComparisonOperator(op)) return fail(kErrBadOperator, op);
    if (!operand(b)) return fail(kErrBadExpression, {});
    bool la = false, lb = false;
    std::string va = PrepareParam(a, ParamKind::Mixed, true, &la);
    std::string vb = PrepareParam(b, ParamKind::Mixed, true, &lb);
    // Terms are combined in order, so "a=1 OR b=2 AND c=3" is read as (a=1 OR b=2) AND c=3.
    combine(cur, CompareOperands(va, vb, op, true, !la, !lb));
    // Connective, closing parenthesis or end.
    for (;;) {
      blanks();
      if (i >= n) {
        // At the end of the text, parentheses still open are closed implicitly, folding each frame
        // into the one outside it.
        while (!stack.empty()) {
          bool v = cur.acc > 0;
          cur = stack.back();
          stack.pop_back();
          combine(cur, v);
        }
        return cur.acc > 0;
      }
      if (s[i] == ')') {
        ++i;
        if (stack.empty()) return cur.acc > 0;  // the rest after an unmatched ")" is ignored
        bool v = cur.acc > 0;
        cur = stack.back();
        stack.pop_back();
        combine(cur, v);
        continue;
      }
      std::size_t wb = i;
      while (i < n && !isStop(s[i])) ++i;
      // A single quote or operator character becomes the word, so the error names it.
      if (i == wb) ++i;  // a lone quote or operator character
      std::string word = s.substr(wb, i - wb);
      if (AnsiSameText(word, "AND")) cur.conn = 1;
      else if (AnsiSameText(word, "OR")) cur.conn = 2;
      else return fail(kErrBadOperator, word);
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Handlers of the flow commands

namespace {

void CmdIf(TActionEval& e) { e.DoIf(false); }
void CmdWhile(TActionEval& e) { e.DoIf(true); }
void CmdIfEx(TActionEval& e) { e.DoIfEx(false); }
void CmdWhileEx(TActionEval& e) { e.DoIfEx(true); }
void CmdLoop(TActionEval& e) { e.DoLoop(); }
void CmdExitWhile(TActionEval& e) { e.DoExitBlock(true); }
void CmdExitLoop(TActionEval& e) { e.DoExitBlock(false); }
void CmdGotoLine(TActionEval& e) { e.DoGotoLine(); }
void CmdGoSub(TActionEval& e) { e.DoGoSub(); }
void CmdReturn(TActionEval& e) { e.DoReturn(); }
void CmdDelay(TActionEval& e) { e.DoDelay(); }
void CmdSuspend(TActionEval& e) { e.DoSuspend(); }
void CmdDebugBreakPoint(TActionEval& e) { e.DoDebugBreakPoint(); }
// IsTrueText on e.param(1) switches error display on or off.
void CmdShowErrors(TActionEval& e) { e.engine().SetShowErrors(IsTrueText(e.param(1))); }

}  // namespace

// Called from the engine's constructor. It attaches each flow handler to the record its Cmd value
// names.
void RegisterFlowCommands(CommandTable& t) {
  t.Bind(Cmd::If, CmdIf);
  t.Bind(Cmd::IfEx, CmdIfEx);
  t.Bind(Cmd::While, CmdWhile);
  t.Bind(Cmd::WhileEx, CmdWhileEx);
  t.Bind(Cmd::Loop, CmdLoop);
  t.Bind(Cmd::ExitWhile, CmdExitWhile);
  t.Bind(Cmd::ExitLoop, CmdExitLoop);
  t.Bind(Cmd::GotoLine, CmdGotoLine);
  t.Bind(Cmd::GoSub, CmdGoSub);
  t.Bind(Cmd::Return, CmdReturn);
  t.Bind(Cmd::Delay, CmdDelay);
  t.Bind(Cmd::Suspend, CmdSuspend);
  t.Bind(Cmd::DebugBreakPoint, CmdDebugBreakPoint);
  t.Bind(Cmd::ShowErrors, CmdShowErrors);
}

}  // namespace ludora
