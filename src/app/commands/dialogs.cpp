#include "app/commands/dialogs.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/commands/popups.h"
#include "app/dialogs.h"
#include "app/work_form.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/actioneval.h"
#include "script/errorcodes.h"
#include "script/mathparser.h"
#include "script/options.h"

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

void FileOpenBox(TWorkForm& w, TActionEval& e) {
  bool multiple = HasOption(e.param(5), OptionWord(Cmd::FileOpenBox, "Multiple"));
  auto chosen = ShowFileOpenBox(e.param(1), e.param(2), e.param(3), multiple, &w);
  e.vars().SetVariable(e.param(4), chosen.value_or(std::string()));
}

void FileSaveBox(TWorkForm& w, TActionEval& e) {
  auto chosen = ShowFileSaveBox(e.param(1), e.param(2), e.param(3), &w);
  e.vars().SetVariable(e.param(4), chosen.value_or(std::string()));
}

void FolderBox(TWorkForm& w, TActionEval& e) {
  const std::string& var = e.param(2);
  auto chosen = ShowFolderBox(e.param(1), e.vars().GetVariableValue(var), &w);
  e.vars().SetVariable(var, chosen.value_or(std::string()));
}

// The publication's help file opens in the system's viewer for its kind of file (topics of the
// old help format have no counterpart there: the file opens at its start). A help file that is
// not there gives the missing-file message in [LastError].
void HelpTopic(TWorkForm& w, TActionEval& e) {
  const std::string& file = w.publication().settings.helpFile;
  std::string path = w.ResolvedImage(file);
  if (path.empty()) return e.vars().SetLastError(ErrorCodeText(2));
  e.vars().SetLastError("");
  if (DialogAnswers::Unattended()) return DialogAnswers::Log("help \"" + file + "\" topic \"" + e.param(1) + "\"", "");
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(ToNativePath(path))));
}

int Number(TActionEval& e, int i) { return i <= e.paramCount() ? TruncatedNumber(e.param(i)) : 0; }

// Menu: the lines that follow are the items' actions; the chosen item's line runs, the others
// are passed over (all of them when the menu was cancelled).
void Menu(TWorkForm& w, TActionEval& e) {
  int count = 0;
  int chosen = ShowChoiceMenu(w, Number(e, 1), Number(e, 2), e.param(3), Number(e, 4), Number(e, 5), count);
  if (chosen >= 1) {
    e.SkipLines(chosen - 1);
    e.RequestSkip(count - chosen);
  } else {
    e.SkipLines(count);
  }
}

void MenuEx(TWorkForm& w, TActionEval& e) {
  int count = 0;
  int chosen = ShowChoiceMenu(w, Number(e, 1), Number(e, 2), e.param(3), Number(e, 5), Number(e, 6), count);
  e.vars().SetVariable(e.param(4), std::to_string(chosen));
}

}  // namespace

void RegisterDialogCommands(CommandTable& t, TWorkForm& w) {
  t.Bind(Cmd::AlertBox, [&w](TActionEval& e) { w.AlertBox(e.param(1), e.param(2)); });
  t.Bind(Cmd::MessageBox, [&w](TActionEval& e) { MessageBox(w, e); });
  t.Bind(Cmd::InputBox, [&w](TActionEval& e) { InputBox(w, e); });
  t.Bind(Cmd::Exit, [&w](TActionEval& e) { Exit(w, e); });
  t.Bind(Cmd::FileOpenBox, [&w](TActionEval& e) { FileOpenBox(w, e); });
  t.Bind(Cmd::FileSaveBox, [&w](TActionEval& e) { FileSaveBox(w, e); });
  t.Bind(Cmd::FolderBox, [&w](TActionEval& e) { FolderBox(w, e); });
  t.Bind(Cmd::HelpTopic, [&w](TActionEval& e) { HelpTopic(w, e); });
  t.Bind(Cmd::Menu, [&w](TActionEval& e) { Menu(w, e); });
  t.Bind(Cmd::MenuEx, [&w](TActionEval& e) { MenuEx(w, e); });
}

}  // namespace ludora
