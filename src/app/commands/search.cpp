/*
 * A non-modeless find dialog owned by the main window, plus the Find, FindFirst and FindNext
 * commands that drive it. The dialog holds the entry text, the remembered scope and a TTextSearch
 * member that does the searching and remembers the last match. Form reuses the dialog found among
 * the window's direct children, or creates one. Find only opens it, FindFirst opens it and
 * searches from the start with the given text, and FindNext continues only when a dialog already
 * exists. A change of scope resets the search, and the buttons follow both the entry text and
 * whether a match is held.
 */
#include "app/commands/search.h"

#include <algorithm>
#include <exception>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/dialogs.h"
#include "app/work_form.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "script/actioneval.h"
#include "script/commands.h"

namespace ludora {

namespace {
constexpr int kEntryWidth = 200;
constexpr int kMargin = 12;
}  // namespace

// Parented to the main window, so FindFormOf can find it as a direct child and Qt deletes it with
// the window.
TFindForm::TFindForm(TWorkForm& window)
    : QDialog(&window, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      window_(window),
      search_(window),
      prompt_(new QLabel(this)),
      entry_(new QLineEdit(this)),
      first_(new QPushButton(this)),
      next_(new QPushButton(this)),
      close_(new QPushButton(this)) {
  setObjectName(QStringLiteral("FIND"));
  setModal(false);
  const PublicationSettings& s = window.publication().settings;
  setWindowTitle(ToQString(s.Lang(L_FINDTITLE)));
  prompt_->setText(ToQString(s.Lang(L_FINDPROMPT)));
  first_->setText(ToQString(s.Lang(L_FINDFIRST)));
  next_->setText(ToQString(s.Lang(L_FINDNEXT)));
  close_->setText(ToQString(s.Lang(L_CLOSE)));
  setFont(DialogFont(window.dialogStyle()));
  first_->setDefault(true);
  // Typing re-evaluates which buttons are enabled.
  connect(entry_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(first_, &QPushButton::clicked, this, [this] { First(); });
  connect(next_, &QPushButton::clicked, this, [this] { Next(); });
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  // Arranged only after the texts and font are set, because every size comes from font metrics.
  Arrange();
  UpdateButtons();
}

void TFindForm::Arrange() {
  // The prompt and the entry side by side; the three buttons of one size in a row 21 pixels
  // below, 8 apart; both rows centred.
  const QFontMetrics fm(font());
  int buttonW = 0;
  for (QPushButton* b : {first_, next_, close_}) buttonW = std::max(buttonW, fm.horizontalAdvance(b->text()) + 16);
  const int buttonH = std::max(25, fm.height() + 4);
  const int promptW = fm.horizontalAdvance(prompt_->text());
  const int entryH = entry_->sizeHint().height();
  const int rowW = promptW + 4 + kEntryWidth;
  // Example: buttons 80 wide give 3 × 80 + 16 + 32 = 288; a 60-pixel prompt gives a row of 264,
  // and 264 + 20 = 284, so width is 288 and the row starts at (288 - 264) / 2 = 12.
  const int width = std::max(3 * buttonW + 2 * 8 + 32, rowW + 20);
  const int left = (width - rowW) / 2;
  prompt_->setGeometry(left, kMargin, promptW, entryH);
  entry_->setGeometry(left + promptW + 4, kMargin, kEntryWidth, entryH);
  const int buttonsY = kMargin + entryH + 21;
  int x = (width - (3 * buttonW + 2 * 8)) / 2;
  for (QPushButton* b : {first_, next_, close_}) {
    b->setGeometry(x, buttonsY, buttonW, buttonH);
    x += buttonW + 8;
  }
  // The fixed size adds kMargin below the buttons, matching the top margin.
  setFixedSize(width, buttonsY + buttonH + kMargin);
}

void TFindForm::UpdateButtons() {
  const bool text = !entry_->text().isEmpty();
  first_->setEnabled(text);
  // Next also needs a match from an earlier search, so it starts disabled until a search succeeds.
  next_->setEnabled(text && search_.HasMatch());
}

void TFindForm::OpenFor(const std::string& scope) {
  // Scopes are compared case-insensitively; a different scope drops the old match, so Next cannot
  // continue a search in another scope.
  if (!AnsiSameText(scope, scope_)) search_.Reset();
  scope_ = scope;
  if (!isVisible()) {
    // Placed only when hidden: centred across the main window and a third of the way down. A
    // dialog already visible stays where it is.
    const QRect r = window_.frameGeometry();
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 3);
  }
  show();
  raise();
  activateWindow();
  entry_->setFocus();
  UpdateButtons();
}

void TFindForm::SetText(const std::string& text) { entry_->setText(ToQString(text)); }

// Button clicks pass no evaluator; the script commands pass theirs.
void TFindForm::First(TActionEval* eval) { Run(true, eval); }

void TFindForm::Next(TActionEval* eval) { Run(false, eval); }

void TFindForm::Run(bool fromStart, TActionEval* eval) {
  const std::string text = FromQString(entry_->text());
  if (text.empty()) return;
  window_.RestartIdleTimer();
  TTextSearch::Outcome outcome = TTextSearch::Outcome::NotFound;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The override cursor is restored on every exit from this block, including the return on an
    // exception.
    struct Restore {
      ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    try {
      outcome = search_.Search(text, scope_, fromStart, eval);
    } catch (const std::exception& e) {
      // After a failure the match is dropped, the error is shown, and the buttons are updated
      // before returning.
      search_.Reset();
      window_.ShowErrorBox(e.what());
      UpdateButtons();
      return;
    }
  }
  UpdateButtons();
  if (outcome == TTextSearch::Outcome::Found) {
    // the page change may have activated the main window: the search window comes back, and
    // Enter goes on with "next"
    if (isVisible()) {
      raise();
      activateWindow();
    }
    // After a hit, Enter goes on to the next match.
    next_->setDefault(true);
    next_->setFocus();
    return;
  }
  // Anything but a hit makes Enter start from the beginning again; the not-found box is shown only
  // for NotFound.
  first_->setDefault(true);
  if (outcome == TTextSearch::Outcome::NotFound) {
    const PublicationSettings& s = window_.publication().settings;
    ShowQuery(s.Lang(L_FINDTITLE), s.Lang(L_FINDERROR), s.Lang(L_OK), window_.ResolvedImage(s.alertBoxImage),
              window_.dialogStyle(), this);
  }
  if (isVisible()) {
    entry_->setFocus();
    entry_->selectAll();
  }
}

TFindForm* FindFormOf(TWorkForm& window) { return window.findChild<TFindForm*>(QString(), Qt::FindDirectChildrenOnly); }

void CloseFindForm(TWorkForm& window) {
  if (TFindForm* f = FindFormOf(window)) f->close();
}

namespace {
TFindForm& Form(TWorkForm& w) {
  TFindForm* f = FindFormOf(w);
  // A new dialog parents itself to w, so the next FindFormOf finds it instead of creating another.
  return f ? *f : *new TFindForm(w);
}
}  // namespace

void RegisterSearchCommands(CommandTable& table, TWorkForm& w) {
  table.Bind(Cmd::Find, [&w](TActionEval& e) { Form(w).OpenFor(e.param(1)); });
  table.Bind(Cmd::FindFirst, [&w](TActionEval& e) {
    TFindForm& f = Form(w);
    // The scope (parameter 2) is set before the text, so a scope change resets the search before
    // searching from the start with parameter 1.
    f.OpenFor(e.param(2));
    f.SetText(e.param(1));
    f.First(&e);
  });
  table.Bind(Cmd::FindNext, [&w](TActionEval& e) {
    // Does nothing when no find dialog exists yet.
    if (TFindForm* f = FindFormOf(w)) f->Next(&e);
  });
}

}  // namespace ludora
