/*
 * Filters every application event for the main window. During DiscardInput, input events are
 * swallowed, and an Escape press is remembered for TakeEscape. Otherwise any key or mouse event
 * restarts the idle timer. In screen-saver run mode with mouseExit set, a key, a click, or a move
 * beyond one pixel closes the window. Key presses aimed at the active main window go to KeyPress,
 * which handles, in order: a disabled window, F1, Escape, hot keys, then the page keys.
 */
#include "app/input_router.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include "app/page_navigator.h"
#include "app/work_form.h"
#include "objects/base/page_objects.h"
#include "objects/kinds/edit_field.h"
#include "pages/qt/page_list.h"
#include "platform/core/paths.h"

namespace ludora {

InputRouter::InputRouter(TWorkForm& window) : window_(window) {
  // Stopping before the action keeps the timer from firing again while the action runs. The timer
  // restarts afterwards unless the window is closing.
  connect(&idleTimer_, &QTimer::timeout, this, [this] {
    idleTimer_.stop();
    if (!window_.InterfaceLocked())  // an Internet or mail command holds the interface
      window_.RunAction(window_.publication().settings.returnAction, "", 0, kEventIdle);
    if (!window_.IsClosing()) idleTimer_.start();
  });
  qApp->installEventFilter(this);
}

InputRouter::~InputRouter() { qApp->removeEventFilter(this); }

__attribute__((no_sanitize("vptr"))) bool IsWidgetObject(const QObject* o) { return o->isWidgetType(); }
__attribute__((no_sanitize("vptr"))) bool IsWindowObject(const QObject* o) { return o->isWindowType(); }

void InputRouter::StartIdleTimer(int seconds) {
  // Zero or negative seconds become one: StartIdleTimer(0) fires after 1000 ms.
  idleTimer_.setInterval(std::max(1, seconds) * 1000);
  idleTimer_.start();
}

void InputRouter::RestartIdleTimer() {
  // An inactive timer stays stopped, so input never starts an idle timer that was never set.
  if (idleTimer_.isActive()) idleTimer_.start();
}

void InputRouter::DiscardInput() {
  discarding_ = true;
  // Events handled during this call meet discarding_ set and are dropped by eventFilter.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  discarding_ = false;
}

bool InputRouter::AlreadyHandled(const QKeyEvent* k) const {
  return escapeHandledTime_ != 0 && k->timestamp() == escapeHandledTime_;
}

bool InputRouter::TakeEscape() {
  bool taken = escapeTaken_;
  escapeTaken_ = false;
  return taken;
}

bool InputRouter::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut:
      if (discarding_) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (e->type() == QEvent::KeyPress && k->key() == Qt::Key_Escape && !AlreadyHandled(k)) escapeTaken_ = true;
        return true;
      }
      break;
    default:
      break;
  }
  switch (e->type()) {
    case QEvent::KeyPress:
      RestartIdleTimer();
      if (window_.commandLine().screenSaverMode == kScreenSaverRun && window_.publication().settings.mouseExit) {
        window_.close();
        return true;
      }
      return KeyPress(watched, static_cast<QKeyEvent*>(e));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      RestartIdleTimer();
      if (window_.commandLine().screenSaverMode == kScreenSaverRun && window_.publication().settings.mouseExit &&
          ScreenSaverTouched(e)) {
        window_.close();
        return true;
      }
      return false;
    default:
      return false;
  }
}

// A click ends the screen saver; a move, once the pointer leaves the 3 x 3 square around the
// position of the previous move (the first move only records the square).
bool InputRouter::ScreenSaverTouched(QEvent* e) {
  if (e->type() != QEvent::MouseMove) return true;
  QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
  bool leaves = lastMouse_ && (std::abs(at.x() - lastMouse_->x()) > 1 || std::abs(at.y() - lastMouse_->y()) > 1);
  lastMouse_ = at;
  return leaves;
}

bool InputRouter::KeyPress(QObject* watched, QKeyEvent* k) {
  // Events for other windows, or for non-widget receivers, pass through unchanged.
  if (!window_.isActiveWindow() || !IsWidgetObject(watched)) return false;
  if (static_cast<QWidget*>(watched)->window() != &window_) return false;
  if (k->key() == Qt::Key_Escape && AlreadyHandled(k)) return true;
  if (!window_.isEnabled()) {
    // A disabled window swallows every key, but an Escape during a suspension is kept for
    // TakeEscape.
    if (k->key() == Qt::Key_Escape && window_.engine().suspension() > 0) escapeTaken_ = true;
    return true;
  }
  const PublicationSettings& s = window_.publication().settings;
  if (k->key() == Qt::Key_F1 && !s.helpFile.empty()) {
    std::string path = window_.ResolvedImage(s.helpFile);
    if (!path.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(ToNativePath(path))));
    return true;
  }
  // A masked entry left invalid takes Escape to abandon its changes.
  if (k->key() == Qt::Key_Escape && FocusedEntryTakesEscape()) return false;
  if (k->key() == Qt::Key_Escape && window_.EscapeAllowed()) {
    window_.close();
    return true;
  }
  // Shortcuts go to the objects of the current page (then its master page).
  PageNavigator& nav = window_.navigator();
  if (nav.current() && !k->isAutoRepeat() && HandleHotKey(nav.current(), ShortcutFromKey(k->key(), k->modifiers())))
    return true;
  if (!s.allowPageUpDn) return false;
  int shown = nav.shownPage(), last = nav.pages().count() - 1;
  bool textFocus = QApplication::focusWidget() && QApplication::focusWidget()->inherits("QLineEdit");
  int target = -1;
  switch (k->key()) {
    // Example: with pages 1 to 5 shown at 3, PageUp goes to 2 and PageDown to 4. At page 1, PageUp
    // is swallowed without a change. Home and End are left to a focused line edit.
    case Qt::Key_PageUp: if (shown >= 2) target = shown - 1; else return true; break;
    case Qt::Key_PageDown: if (shown < last) target = shown + 1; else return true; break;
    case Qt::Key_Home: if (textFocus) return false; if (shown != 1) target = 1; else return true; break;
    case Qt::Key_End: if (textFocus) return false; if (shown != last) target = last; else return true; break;
    default: return false;
  }
  // The page change is posted rather than made here, so it runs after this event has returned.
  window_.PostPageChange(target);
  return true;
}

}  // namespace ludora
