/*
 * Shows the script's pop-ups (balloons, sticky notes, pictures and the choice menu) and binds the
 * first three as commands. Each request follows the same path. It reads its numeric parameters
 * with defaults, and in an unattended run it is logged instead of shown. If a pop-up of that kind
 * is already visible, that pop-up is cancelled and nothing new appears. Otherwise the form is
 * built, placed in global screen coordinates taken from the page list or the main window's client
 * area, stored in its per-kind guarded pointer and run. Those four pointers are the only shared
 * state; a QPointer turns null when its form is deleted, so a dismissed pop-up never blocks the
 * next one.
 */
#include "app/commands/popups.h"

#include <QCursor>
#include <QMainWindow>
#include <cstdlib>
#include <QPointer>

#include "app/dialogs.h"
#include "app/popups/balloon.h"
#include "app/popups/popup_image.h"
#include "app/popups/popup_menu.h"
#include "app/popups/sticky_note.h"
#include "app/work_form.h"
#include "pages/qt/page_list.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/qt/picture_cache.h"
#include "script/actioneval.h"
#include "script/mathparser.h"

namespace ludora {

namespace {

// One pop-up of each kind at a time.
QPointer<TLudoraBalloon> g_balloon;
QPointer<TLudoraStickyNote> g_note;
QPointer<TPopUpImage> g_image;
QPointer<TPopUpMenu> g_menu;

// A request while one of its kind is up cancels that one instead of showing.
template <class Form>
bool CancelOpen(QPointer<Form>& open) {
  // A null pointer (form already deleted) or a hidden form leaves nothing to cancel, so the caller
  // goes on to show a new pop-up.
  if (!open || !open->isVisible()) return false;
  // The request is spent on closing the open pop-up; returning true tells the caller to show
  // nothing this time.
  open->Finish(kPopUpCancelled);
  return true;
}

int NumberParam(TActionEval& e, int i, int missing) {
  // Parameters are 1-based, so i equal to paramCount is still present; with three parameters,
  // NumberParam(e, 4, 0) returns 0.
  return i <= e.paramCount() ? TruncatedNumber(e.param(i)) : missing;
}

QString PopUpText(const std::string& text) {
  QString s = ToQString(text);
  // Windows line ends are collapsed first, so "a\r\nb" gives one break and not two; then each "|"
  // also breaks a line, so "a|b" shows two lines.
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('|'), QLatin1Char('\n'));
  return s;
}

std::string Where(int x, int y) { return " at " + std::to_string(x) + "," + std::to_string(y); }

// Unattended runs: a pop-up that waits for the reader takes the next answer; one that closes by
// itself (display time above 0) or does not wait (-1) takes none.
bool Unattended(const std::string& what, int displayTime, std::string* answer = nullptr) {
  if (!DialogAnswers::Unattended()) return false;
  // Only a pop-up that waits (display time 0) consumes an answer from DialogAnswers::Next(); a
  // display time of 3 logs "2", and -1 logs "0", without consuming one.
  std::string a = displayTime == 0 ? DialogAnswers::Next() : displayTime > 0 ? "2" : "0";
  DialogAnswers::Log(what, a);
  if (answer) *answer = a;
  return true;
}

// Shows a prepared pop-up and frees it when it was dismissed.
template <class Form>
int Run(TWorkForm& w, Form* form, int displayTime) {
  // All settings go in before Execute, which shows the form and returns its result.
  form->SetDisplayTime(displayTime);
  form->SetCloseOnMouseMove(w.publication().settings.mouseExit);
  form->SetWaitCursor(w.Cursor(2));
  int result = form->Execute();
  // A form that is still open after Execute is kept alive and its guarded pointer still points at
  // it, so the next request of its kind cancels it; any other result schedules deletion.
  if (result != kPopUpOpen) form->deleteLater();
  return result;
}

QRect PageArea(TWorkForm& w) {
  QWidget* area = w.pageList();
  // Global screen rectangle of the page list, so page-area offsets and centring are relative to
  // the visible pages.
  return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
}

// x or y of -1 centres that side in the page area; other values are page-area coordinates.
QPoint PlaceInPage(TWorkForm& w, int x, int y, QSize size) {
  QRect area = PageArea(w);
  // Example: area left 100, width 800, pop-up width 200; x = -1 gives 100 + (800 - 200) / 2 = 400,
  // x = 50 gives 150.
  return QPoint(x == -1 ? area.left() + (area.width() - size.width()) / 2 : area.left() + x,
                y == -1 ? area.top() + (area.height() - size.height()) / 2 : area.top() + y);
}

void Balloon(TWorkForm& w, TActionEval& e) {
  const std::string& text = e.param(1);
  int x = NumberParam(e, 2, -1), y = NumberParam(e, 3, -1), time = NumberParam(e, 4, 0);
  // The unattended check comes before the cancel check, so an unattended run never opens or
  // touches g_balloon.
  if (Unattended("balloon \"" + text + "\"" + Where(x, y), time)) return;
  if (CancelOpen(g_balloon)) return;
  QPoint pointer = QCursor::pos();
  QRect area = PageArea(w);
  // Unlike the other pop-ups, a side given as -1 takes the mouse pointer's position instead of
  // centring.
  QPoint target(x == -1 ? pointer.x() : area.left() + x, y == -1 ? pointer.y() : area.top() + y);
  auto* form = new TLudoraBalloon(&w, PopUpText(text), DialogFont(w.dialogStyle()));
  form->PointAt(target);
  // Stored before Run so that a later Balloon command can find and cancel this one while it is
  // still open.
  g_balloon = form;
  Run(w, form, time);
}

void StickyNote(TWorkForm& w, TActionEval& e) {
  // The parameter order differs from Balloon: here the text is the third parameter, after x and y.
  int x = NumberParam(e, 1, -1), y = NumberParam(e, 2, -1), time = NumberParam(e, 4, 0);
  const std::string& text = e.param(3);
  if (Unattended("note \"" + text + "\"" + Where(x, y), time)) return;
  if (CancelOpen(g_note)) return;
  auto* form = new TLudoraStickyNote(&w, PopUpText(text), DialogFont(w.dialogStyle()));
  QRect area = PageArea(w);
  // The note's size is computed from the width of the screen work area at the page centre. It must
  // be known before placing, because centring uses it.
  QSize size = form->NoteSize(WorkAreaAt(area.center()).width());
  form->PlaceAt(PlaceInPage(w, x, y, size));
  g_note = form;
  Run(w, form, time);
}

void PopUpImage(TWorkForm& w, TActionEval& e) {
  int x = NumberParam(e, 1, -1), y = NumberParam(e, 2, -1), time = NumberParam(e, 4, 0);
  const std::string& file = e.param(3);
  const std::string effect(TrimView(e.param(5)));
  if (Unattended("picture \"" + file + "\"" + Where(x, y) + (effect.empty() ? "" : " with " + effect), time)) return;
  if (CancelOpen(g_image)) return;
  std::shared_ptr<const Picture> picture = SharedPictureCache().LoadByName(file);
  if (!picture || picture->isNull()) return;  // a missing or unreadable file shows nothing
  // "Transparent" is matched case-insensitively; any other effect name only reaches Reveal.
  auto* form = new TPopUpImage(&w, picture->image(), AnsiSameText(effect, "Transparent"));
  form->move(PlaceInPage(w, x, y, picture->size()));
  g_image = form;
  // Moved first, then clamped to the work area of the screen that holds its top-left corner, so a
  // large picture or offset stays on that screen.
  form->setGeometry(ClampToArea(form->geometry(), WorkAreaAt(form->geometry().topLeft())));
  // The sixth parameter defaults to 5 when absent.
  form->Reveal(effect, NumberParam(e, 6, 5));
  Run(w, form, time);
}

}  // namespace

int ShowChoiceMenu(TWorkForm& w, int x, int y, const std::string& items, int width, int maxRows, int& count) {
  QStringList list;
  // Splitting an empty QString would yield one empty item, so an empty items string gives an empty
  // list and count 0.
  if (!items.empty()) list = ToQString(items).split(QLatin1Char('|'));
  count = static_cast<int>(list.size());
  std::string answer;
  if (Unattended("menu [" + items + "]" + Where(x, y), 0, &answer)) {
    int n = std::atoi(answer.c_str());
    // The logged answer is parsed with atoi, so text that is not a number gives 0. Example with
    // "A|-|B": answer "3" returns 3, while "2" (a "-" separator) or "4" (out of range) returns 0.
    return n >= 1 && n <= count && list[n - 1] != QLatin1String("-") ? n : 0;
  }
  // An open menu is cancelled even when the new list is empty; both cases return 0.
  if (CancelOpen(g_menu) || list.isEmpty()) return 0;
  // The menu is placed in the main window's client area (central widget when there is one), not
  // the page list used by the other pop-ups.
  QWidget* client = w.centralWidget() ? w.centralWidget() : &w;
  QRect area(client->mapToGlobal(QPoint(0, 0)), client->size());
  auto* form = new TPopUpMenu(&w, list, width, maxRows, WorkAreaAt(area.center()).size());
  form->move(x == -1 ? area.left() + (area.width() - form->width()) / 2 : area.left() + x,
             y == -1 ? area.top() + (area.height() - form->height()) / 2 : area.top() + y);
  g_menu = form;
  int chosen = 0;
  // deleteLater only defers deletion to the event loop, so form->chosen() is still readable right
  // after Run.
  if (Run(w, form, 0) == kPopUpChosen) chosen = form->chosen();
  return chosen;
}

void RegisterPopUpCommands(CommandTable& t, TWorkForm& w) {
  // w is captured by reference, so the window must outlive the table's bindings; ShowChoiceMenu is
  // not bound here but called directly.
  t.Bind(Cmd::Balloon, [&w](TActionEval& e) { Balloon(w, e); });
  t.Bind(Cmd::StickyNote, [&w](TActionEval& e) { StickyNote(w, e); });
  t.Bind(Cmd::PopUpImage, [&w](TActionEval& e) { PopUpImage(w, e); });
}

}  // namespace ludora
