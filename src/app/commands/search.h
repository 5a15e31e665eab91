// Text search: the search window (TFindForm) and the commands Find, FindFirst and FindNext.
// The walk through pages, objects and files is TTextSearch (app/text_search.h).
#pragma once

#include <string>

#include <QDialog>

#include "app/text_search.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ludora {

class CommandTable;
class TActionEval;
class TWorkForm;

// The non-modal search window: a prompt and an entry, buttons "first", "next" and close, with
// the publication's captions and font. One per main window, made on first use.
class TFindForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFindForm(TWorkForm& window);

  // Shows (or brings up) the window for scope.
  void OpenFor(const std::string& scope);
  void SetText(const std::string& text);
  // "first": a new search from the start; "next": on after the last match. eval: the script
  // that asked, when one did.
  void First(TActionEval* eval = nullptr);
  void Next(TActionEval* eval = nullptr);

  TTextSearch& search() { return search_; }
  QLineEdit* entry() const { return entry_; }
  QPushButton* firstButton() const { return first_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* closeButton() const { return close_; }

 private:
  void Run(bool fromStart, TActionEval* eval);
  void UpdateButtons();
  void Arrange();

  TWorkForm& window_;
  TTextSearch search_;
  std::string scope_;
  QLabel* prompt_;
  QLineEdit* entry_;
  QPushButton* first_;
  QPushButton* next_;
  QPushButton* close_;
};

// The search window of window, or null when none was opened.
TFindForm* FindFormOf(TWorkForm& window);
// CloseWindow "FIND" (and the empty name): closes the search window when it is open.
void CloseFindForm(TWorkForm& window);

void RegisterSearchCommands(CommandTable& table, TWorkForm& window);

}  // namespace ludora
