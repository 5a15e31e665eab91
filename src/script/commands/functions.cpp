// The Functions area: Call runs a function file (see function_loader.h) in the player's own
// language as a run of its own, or in another language through the script language service.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/paths.h"
#include "script/actioneval.h"
#include "script/automation.h"
#include "script/commands/data.h"
#include "script/datafiles.h"
#include "script/host.h"
#include "script/mathparser.h"
#include "script/messages.h"

namespace ludora {

void EngineAutomation::ExecAction(const std::string& script) {
  engine_.RunAction(script, 0, kEventFunction, 26, {});
}

std::string EngineAutomation::GetVar(const std::string& name) { return engine_.vars().GetVariableValue(name); }

void EngineAutomation::SetVar(const std::string& name, const std::string& value) {
  engine_.vars().SetVariable(name, value);
}

namespace {

// The Script Control's own time-out when [WSHTimeOut] is not a number.
constexpr int kDefaultScriptTimeoutMs = 10000;

// The function called name: the one loaded last when it has that name, else read from the
// publication's embedded files, else from disk (a bare name in the publication folder).
std::shared_ptr<const FunctionFile> LoadFunction(TActionEval& e, const std::string& name) {
  ScriptEngine& engine = e.engine();
  if (const auto& f = engine.loadedFunction(); f && f->name == name) return f;
  std::string text;
  std::string_view trimmed = TrimView(name);
  if (trimmed.empty()) return nullptr;
  if (!engine.host().ReadEmbeddedFile(trimmed, text) &&
      ReadWholeFile(NativeFileName(data::DataPath(e, trimmed)), text) != 0)
    return nullptr;
  auto f = std::make_shared<FunctionFile>();
  if (!ParseFunctionFile(text, *f)) return nullptr;
  f->name = name;
  engine.SetLoadedFunction(f);
  return f;
}

void CmdCall(TActionEval& e) {
  ScriptEngine& engine = e.engine();
  const std::string name = e.PrepareParam(e.param(1), ParamKind::FileName, true);
  std::shared_ptr<const FunctionFile> f = LoadFunction(e, name);
  if (!f) return e.ReportError(kErrNoFunction, name);
  const int n = static_cast<int>(f->params.size());
  if (e.paramCount() != n + 1) return e.ReportError(kErrParamCount, {}, n);

  const bool ludora = f->IsLudora();
  std::string body = f->body;
  std::vector<std::pair<const std::string*, std::string>> locals;
  for (int i = 0; i < n; ++i) {
    const FunctionParam& p = f->params[i];
    std::string arg = e.PrepareParam(e.param(i + 2), p.type, true);
    if (p.name.empty()) continue;
    if (p.type == ParamKind::Variable)
      body = data::ReplaceAll(body, p.name, "[" + arg + "]");
    else if (!ludora)
      body = data::ReplaceAll(body, p.name, arg);
    else
      locals.emplace_back(&p.name, std::move(arg));
  }

  if (ludora) {
    if (engine.runsAlive() >= kMaxRunDepth) return e.ReportError(kErrTooDeep);
    TActionEval run(engine, engine.Parse(body), e.flags(), kEventFunction, 26, f->name);
    Vars& v = engine.vars();
    for (auto& [local, value] : locals) {
      v.DefineVariable(*local, "Undefined", "", true);
      v.SetVariable(*local, value);
    }
    run.Run();
    return;
  }

  int timeout = 0;
  std::string wsh = engine.vars().GetVariableValue("[WSHTimeOut]");
  if (!TrimView(wsh).empty() && !TextToInt(TrimView(wsh), timeout)) timeout = kDefaultScriptTimeoutMs;
  EngineAutomation publication(engine);
  ForeignScriptResult r = engine.services().scriptLanguages->Run(f->language, body, timeout, publication);
  switch (r.kind) {
    case ForeignScriptResult::Done:
      return;
    case ForeignScriptResult::ScriptError: {
      std::string msg = "Erreur " + f->language + " dans la fonction \"" + f->name + "\"";
      if (r.line > 0) msg += ", ligne " + std::to_string(r.line);
      msg += " : " + r.message;
      return e.ReportErrorMessage(kErrTooDeep, msg);
    }
    case ForeignScriptResult::Failure:
      return e.vars().SetLastError(r.message);
  }
}

}  // namespace

void RegisterFunctionCommands(CommandTable& t) { t.Bind(Cmd::Call, CmdCall); }

}  // namespace ludora
