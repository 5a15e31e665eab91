// What the script engine needs from the rest of the player: the event pump, notifications,
// built-in variables and embedded files. The main window implements it; tests use a small fake.
// Every method has a harmless default. Commands are not run here: each is a row of the command
// table with its handler bound at start-up, and the outside services are in Services.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "script/datetime.h"

namespace ludora {

class TActionEval;

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;

  // --- Event pump. The evaluator asks HasPostedEvents() before every line (keep it cheap: a
  // counter of our own posted events) and calls ProcessEvents() when it is true, and otherwise
  // every few milliseconds so that input, timers and painting go on during long loops.
  virtual bool HasPostedEvents() { return false; }
  virtual void ProcessEvents() {}
  // While a run holds a suspension: whether Escape may interrupt (ALLOWESC= or screen saver)
  // and whether an Escape key-down is waiting in the queue.
  virtual bool EscapeAllowed() { return false; }
  virtual bool EscapePending() { return false; }
  // While a run holds a suspension, before every line: a request to end the player that arrived
  // meanwhile (a termination signal) starts the close now. Keep it cheap.
  virtual void CheckTermination() {}
  // The first suspension started (held true) or the last one ended (false): from the start on,
  // an Escape pressed meanwhile must be found by EscapePending however short the press.
  virtual void SuspensionChanged(bool held) {}
  // Drops waiting mouse, key and menu input (end of a suspension without "NOBUFFER").
  virtual void DiscardInput() {}
  // A script line is about to run (the idle timer restarts).
  virtual void ScriptLineRuns() {}
  // The main window is closing: every run stops after its current line.
  virtual bool IsClosing() { return false; }
  // Delay: ms > 0 waits handling events (nested event loop), ms < 0 waits |ms| in 1 ms sleeps
  // without; both end early when stop() becomes true. disableForms: the main window and the
  // other forms are disabled during the wait (a suspension is held). The default sleeps.
  virtual void Wait(int ms, bool disableForms, const std::function<bool()>& stop);

  // --- Messages and notifications.
  // The error box with the publication's error title (a non-empty [LastError] while errors
  // are shown).
  virtual void ShowErrorBox(const std::string& text) {}
  virtual void AlertBox(const std::string& title, const std::string& text) {}
  // A variable changed: name upper-cased in brackets ("[SCORE]"), for all pages.
  virtual void NotifyVariableChanged(const std::string& name, const std::string& value) {}
  // Timers paused (false) or resumed (true) around a debugger report.
  virtual void PauseTimers(bool resume) {}
  // The debugger asked to close the main window.
  virtual void CloseMainWindow() {}

  // --- Built-in variables that live outside the engine (window, pages, system, clipboard).
  // index is the row of the built-in table. ReadBuiltin returns false when unknown (empty).
  virtual bool ReadBuiltin(int index, std::string& value) { return false; }
  virtual void WriteBuiltin(int index, const std::string& value) {}

  // --- Clock and locale.
  virtual ScriptDateTime Now();
  virtual const ScriptLocale& Locale();

  // --- Publication.
  // 0 published, 1 single-page test run, 2 test run.
  virtual int RunKind() { return 0; }
  // The publication's subroutine script (SUBROUTINEACTION=).
  virtual std::string SubroutineScript() { return {}; }
  // Contents of an embedded file (an "embedded:\\\" name or a bare stored name, mapped in a
  // test run); false when the publication has no such file.
  virtual bool ReadEmbeddedFile(std::string_view name, std::string& contents) { return false; }
  // The stored name of the embedded file called name (with or without its stored folder), or
  // empty when there is none.
  virtual std::string FindEmbeddedName(std::string_view name) { return {}; }
  // Test runs: "embedded:\\\" names mapped to their extracted copies; others unchanged.
  virtual std::string MapEmbeddedName(std::string_view name) { return std::string(name); }
};

}  // namespace ludora
