// Commands of the variable store: SetVar, DefineVar, Math, SaveVariables, LoadVariables,
// ClearVariables, DeleteArray, GetArrayInfo.
#include <string>

#include "platform/core/ansi.h"
#include "script/actioneval.h"
#include "script/mathparser.h"
#include "script/messages.h"

namespace ludora {

namespace {

// The value of SetVar and DefineVar: a Mixed parameter, evaluated unless the variable is typed
// String or Date; currency symbols removed for Integer, Currency and Decimal.
std::string PrepareValue(TActionEval& e, std::string_view text, int type) {
  // A variable typed String or Date keeps the text as written; every other type, Undefined
  // included, has it evaluated.
  bool arithmetic = type != kVarString && type != kVarDate;
  bool currency = type == kVarInteger || type == kVarCurrency || type == kVarDecimal;
  return e.PrepareParam(text, ParamKind::Mixed, arithmetic, nullptr, currency);
}

void CmdSetVar(TActionEval& e) {
  Vars& v = e.vars();
  std::string name = e.PrepareParam(e.param(1), ParamKind::Variable, false);
  // The value is prepared according to the type the variable already has.
  std::string value = PrepareValue(e, e.param(2), v.GetVariableType(name));
  v.SetVariable(name, value);
}

void CmdDefineVar(TActionEval& e) {
  Vars& v = e.vars();
  std::string name = e.PrepareParam(e.param(1), ParamKind::Variable, false);
  std::string type = e.PrepareParam(e.param(2), ParamKind::Text, false);
  std::string format = e.PrepareParam(e.param(3), ParamKind::Text, false);
  std::string scope = e.PrepareParam(e.param(4), ParamKind::Text, false);
  // Scope "Local" is matched trimmed and in any case; any other scope text passes false.
  bool changed = v.DefineVariable(name, type, format, AnsiSameText(TrimView(scope), "Local"));
  int resulting = v.GetVariableType(name);
  // The initial value is applied only when the definition changed or the variable is still
  // Undefined, and only when parameter 5 is given. An empty prepared value is not assigned.
  if (!changed && resulting != kVarUndefined) return;
  if (e.param(5).empty()) return;
  std::string value = PrepareValue(e, e.param(5), resulting);
  if (!value.empty()) v.SetVariable(name, value);
}

void CmdMath(TActionEval& e) {
  Vars& v = e.vars();
  v.SetLastError("");
  std::string expr = v.ExpandText(e.param(1), true, false);
  std::string decText = e.PrepareParam(e.param(2), ParamKind::Number, true);
  // Empty decimals mean 0, and every negative count is passed as -1.
  int decimals = decText.empty() ? 0 : TruncatedNumber(decText);
  ExpressionResult r = EvaluateExpression(expr, decimals < 0 ? -1 : decimals, true);
  std::string var = e.PrepareParam(e.param(3), ParamKind::Variable, false);
  // The result text is stored even when the expression has a syntax error.
  v.SetVariable(var, r.text);
  // A syntax error is reported only when the raw expression holds no '['; with a variable
  // reference the result is stored silently.
  if (r.syntaxError && e.param(1).find('[') == std::string::npos) e.ReportError(kErrMathSyntax);
}

void CmdSaveVariables(TActionEval& e) { e.vars().SaveVariables(e.param(1)); }
void CmdLoadVariables(TActionEval& e) { e.vars().LoadVariables(e.param(1)); }
void CmdClearVariables(TActionEval& e) { e.vars().ClearVariables(e.param(1)); }

void CmdDeleteArray(TActionEval& e) {
  Vars& v = e.vars();
  const std::string& base = e.param(1);
  ArrayInfo info = v.GetArrayInfo(base);
  if (info.count == 0) return;
  // "All" runs to the highest index; any other text is read as the last index.
  long long last = AnsiSameText(TrimView(e.param(2)), "All") ? info.highest : TruncatedNumber(e.param(2));
  // Up to a million indexes past the lowest, every name is set to empty directly; lowest 1 and
  // last 5 empty indexes 1 to 5.
  if (last - info.lowest <= 1000000) {
    for (long long n = info.lowest; n <= last; ++n) v.SetVariable(base + std::to_string(n), "");
    return;
  }
  // A huge range: only the members that exist can change.
  for (long long n = info.lowest; n <= std::min<long long>(last, info.highest); ++n) {
    std::string name = base + std::to_string(n);
    std::string value;
    if (v.Lookup(name, value)) v.SetVariable(name, "");
  }
}

void CmdGetArrayInfo(TActionEval& e) {
  Vars& v = e.vars();
  ArrayInfo info = v.GetArrayInfo(e.param(1));
  // With no members, the lowest and highest variables are left untouched; the count is always
  // written, and is 0 when there are none.
  if (info.count > 0) {
    v.SetVariable(e.param(2), std::to_string(info.lowest));
    v.SetVariable(e.param(3), std::to_string(info.highest));
  }
  v.SetVariable(e.param(4), std::to_string(info.count));
}

}  // namespace

void RegisterVariableCommands(CommandTable& t) {
  t.Bind(Cmd::SetVar, CmdSetVar);
  t.Bind(Cmd::DefineVar, CmdDefineVar);
  t.Bind(Cmd::Math, CmdMath);
  t.Bind(Cmd::SaveVariables, CmdSaveVariables);
  t.Bind(Cmd::LoadVariables, CmdLoadVariables);
  t.Bind(Cmd::ClearVariables, CmdClearVariables);
  t.Bind(Cmd::DeleteArray, CmdDeleteArray);
  t.Bind(Cmd::GetArrayInfo, CmdGetArrayInfo);
}

}  // namespace ludora
