// A fake player for the script engine tests: records what the engine asks of the window side.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "script/actioneval.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/mathparser.h"
#include "script/messages.h"

namespace ludora::test {

class FakeHost : public ScriptHost {
 public:
  // Posted events: run at the next ProcessEvents.
  std::vector<std::function<void()>> posted;
  int processCalls = 0;
  bool closing = false;
  int runKind = 0;
  std::string subroutines;
  std::map<std::string, std::string> embedded;  // stored name -> contents
  std::map<int, std::string> builtins;
  std::vector<std::pair<int, std::string>> builtinWrites;
  std::vector<std::pair<std::string, std::string>> notifications;
  std::vector<std::string> errorBoxes;
  std::vector<std::pair<std::string, std::string>> alerts;
  // Commands of the player's side that ran (see BindPlayerCommands): name and prepared
  // parameters.
  std::vector<std::vector<std::string>> commands;
  // Commands the fake player offers; false: not available on this system.
  std::function<bool(TActionEval&)> onCommand;
  int discarded = 0;
  std::vector<int> waits;
  ScriptDateTime now{2024, 3, 5, 14, 7, 9, 0};
  ScriptLocale locale;

  bool HasPostedEvents() override { return !posted.empty(); }
  void ProcessEvents() override {
    ++processCalls;
    auto batch = std::move(posted);
    posted.clear();
    for (auto& f : batch) f();
  }
  void DiscardInput() override { ++discarded; }
  bool IsClosing() override { return closing; }
  void Wait(int ms, bool, const std::function<bool()>&) override { waits.push_back(ms); }
  void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
  void AlertBox(const std::string& title, const std::string& text) override { alerts.emplace_back(title, text); }
  void NotifyVariableChanged(const std::string& name, const std::string& value) override {
    notifications.emplace_back(name, value);
  }
  bool ReadBuiltin(int index, std::string& value) override {
    auto it = builtins.find(index);
    if (it == builtins.end()) return false;
    value = it->second;
    return true;
  }
  void WriteBuiltin(int index, const std::string& value) override {
    builtinWrites.emplace_back(index, value);
    builtins[index] = value;
  }
  ScriptDateTime Now() override { return now; }
  const ScriptLocale& Locale() override { return locale; }
  int RunKind() override { return runKind; }
  std::string SubroutineScript() override { return subroutines; }
  bool ReadEmbeddedFile(std::string_view name, std::string& contents) override {
    auto it = embedded.find(std::string(name));
    if (it == embedded.end()) return false;
    contents = it->second;
    return true;
  }
  std::string FindEmbeddedName(std::string_view name) override {
    for (const auto& [stored, data] : embedded)
      if (AnsiSameText(stored, name) || AnsiSameText(ExtractName(stored), name)) return stored;
    return {};
  }
  // Records a command and runs onCommand.
  bool Record(TActionEval& e) {
    std::vector<std::string> c{e.record().name};
    for (int i = 1; i <= e.paramCount(); ++i) c.push_back(e.param(i));
    commands.push_back(c);
    return onCommand ? onCommand(e) : true;
  }

 private:
  static std::string ExtractName(const std::string& s) {
    auto p = s.find_last_of("\\/");
    return p == std::string::npos ? s : s.substr(p + 1);
  }
};

// Binds every built-in row the engine left without a handler (the player's commands) to the
// host's recorder; a command onCommand refuses is not available, as an unbound row would be.
inline void BindPlayerCommands(ScriptEngine& engine, FakeHost& host) {
  for (auto& r : engine.commands().builtins().commands)
    if (!r->handler)
      r->handler = [&host](TActionEval& e) {
        if (!host.Record(e)) e.vars().SetLastError(NotAvailableMessage(e.record().name));
      };
}

// An engine on a fake host, with helpers to run scripts written one line per element.
struct EngineFixture {
  FakeHost host;
  ScriptEngine engine{host};
  EngineFixture() {
    BindPlayerCommands(engine, host);
    SetLocaleDecimalSeparator('.');
    SetDecimalSeparator('.');
  }
  ~EngineFixture() { SetDecimalSeparator('.'); }

  int RunLines(std::initializer_list<const char*> lines, int flags = 0, int kind = 1, const char* sender = "Button1") {
    std::string text;
    for (const char* l : lines) {
      text += l;
      text += "\r\n";
    }
    return engine.RunAction(text, flags, kind, 25, sender);
  }
  std::string Get(const char* name) { return engine.vars().GetVariableValue(name); }
  void Set(const char* name, const char* value) { engine.vars().SetVariable(name, value); }
  std::string LastError() { return Get("LastError"); }
};

}  // namespace ludora::test
