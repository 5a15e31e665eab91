#include "app/commands/dialogs.h"

#include "app/dialogs.h"
#include "app/work_form.h"
#include "script/actioneval.h"

namespace ludora {

namespace {

// Exit: with a title or a message, the reader confirms first; then the close sequence.
void Exit(TWorkForm& w, TActionEval& e) {
  const PublicationSettings& s = w.publication().settings;
  const std::string &title = e.param(1), &message = e.param(2);
  if (!title.empty() || !message.empty()) {
    int answer = ShowQuery(title, message, s.Lang(L_YES) + "|" + s.Lang(L_NO), w.ResolvedImage(s.exitBoxImage),
                           w.dialogStyle(), &w);
    if (answer != 1) return;
  }
  w.SetShutdownSource(1);
  w.close();
}

void MessageBox(TWorkForm& w, TActionEval& e) {
  const PublicationSettings& s = w.publication().settings;
  int answer = ShowQuery(e.param(1), e.param(2), e.param(3), w.ResolvedImage(s.msgBoxImage), w.dialogStyle(), &w);
  e.vars().SetVariable(e.param(4), std::to_string(answer));
}

void InputBox(TWorkForm& w, TActionEval& e) {
  const std::string& var = e.param(3);
  auto text = ShowInputBox(e.param(1), e.param(2), e.vars().GetVariableValue(var), w.dialogStyle(), &w);
  e.vars().SetVariable(var, text.value_or(std::string()));
}

}  // namespace

void RegisterDialogCommands(CommandTable& t, TWorkForm& w) {
  t.Bind(Cmd::AlertBox, [&w](TActionEval& e) { w.AlertBox(e.param(1), e.param(2)); });
  t.Bind(Cmd::MessageBox, [&w](TActionEval& e) { MessageBox(w, e); });
  t.Bind(Cmd::InputBox, [&w](TActionEval& e) { InputBox(w, e); });
  t.Bind(Cmd::Exit, [&w](TActionEval& e) { Exit(w, e); });
}

}  // namespace ludora
