/*
 * Base behaviour for the pop-ups. Execute shows the window within its work area, installs an
 * application-wide event filter and usually blocks in a local event loop. Finish records the first
 * result and hides the window. It also either quits that loop or, for a non-blocking pop-up,
 * deletes the window. While the pop-up is open, eventFilter routes the reader's clicks and keys,
 * and subclasses react to keys through PopUpKey.
 */
#include "app/popups/popup_palette.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "app/input_router.h"

namespace ludora {

QRect WorkAreaAt(const QPoint& globalPoint) {
  QScreen* screen = QGuiApplication::screenAt(globalPoint);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, a fixed 1024×768 area is used.
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Right and bottom are moved first, then left and top, so an oversized rect keeps its top-left.
// Example: area width 1000 and a rect 1200 wide at x 0 are moved right to 999, then back to left
// 0.
QRect ClampToArea(QRect r, const QRect& area) {
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

TPopUpPalette::TPopUpPalette(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), owner_(owner) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setMinimumSize(25, 25);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Finish(kPopUpCancelled); });
}

TPopUpPalette::~TPopUpPalette() { qApp->removeEventFilter(this); }

int TPopUpPalette::Execute() {
  result_ = kPopUpOpen;
  moveRecorded_ = false;
  setGeometry(ClampToArea(geometry(), WorkAreaAt(geometry().topLeft())));
  show();
  raise();
  // The filter sees input for every window of the application while the pop-up is open.
  qApp->installEventFilter(this);
  if (displayTime_ > 0) timer_.start(displayTime_);
  if (displayTime_ < 0) {
    // Drawn, and the command goes on: the next click or key takes it away.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return kPopUpOpen;
  }
  QEventLoop loop;
  running_ = true;
  if (cursor_) QApplication::setOverrideCursor(*cursor_);
  // Quitting, deactivation and the owner's destruction each cancel the pop-up, so the loop cannot
  // outlive them.
  QMetaObject::Connection c1 = connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Finish(kPopUpCancelled); });
  QMetaObject::Connection c2 = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s != Qt::ApplicationActive) Finish(kPopUpCancelled);
  });
  QMetaObject::Connection c3;
  if (owner_) c3 = connect(owner_, &QObject::destroyed, this, [this] { Finish(kPopUpCancelled); });
  // The lambda refers to the local loop; it is cleared after exec() because the loop goes out of
  // scope.
  loopQuit_ = [&loop] { loop.quit(); };
  // Finish may already have run while showing (through hideEvent or a zero-length wait); entering
  // the loop then would never return.
  if (result_ == kPopUpOpen) loop.exec();
  loopQuit_ = nullptr;
  running_ = false;
  if (cursor_) QApplication::restoreOverrideCursor();
  for (auto& c : {c1, c2, c3}) disconnect(c);
  return result_;
}

void TPopUpPalette::Finish(int result) {
  // A repeated Finish after the pop-up has closed and hidden does nothing.
  if (result_ != kPopUpOpen && !isVisible()) return;
  // The first result wins; later calls only hide the window and stop it.
  if (result_ == kPopUpOpen) result_ = result;
  timer_.stop();
  qApp->removeEventFilter(this);
  hide();
  if (loopQuit_) loopQuit_();
  else if (displayTime_ < 0) deleteLater();
}

bool TPopUpPalette::Inside(QObject* watched) const {
  if (watched == this) return true;
  if (IsWidgetObject(watched)) return isAncestorOf(static_cast<QWidget*>(watched));
  if (IsWindowObject(watched)) return static_cast<QWindow*>(watched) == windowHandle();
  return false;
}

bool TPopUpPalette::eventFilter(QObject* watched, QEvent* e) {
  // Once the pop-up has finished, all events pass through untouched.
  if (result_ != kPopUpOpen) return false;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
      // A click outside cancels, and the click is swallowed so it does not reach the publication.
      if (Inside(watched)) return false;
      Finish(kPopUpCancelled);
      return true;
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease:
      // Releases outside are swallowed too, so no widget gets a release without its press.
      return !Inside(watched);
    case QEvent::MouseMove: {
      if (!closeOnMouseMove_ || Inside(watched)) return false;
      QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      if (!moveRecorded_) {
        moveRecorded_ = true;
        // Example: a first move at (100,100) records the square 99..101; any later move outside it
        // cancels.
        moveSquare_ = QRect(at - QPoint(1, 1), QSize(3, 3));
      } else if (!moveSquare_.contains(at)) {
        Finish(kPopUpCancelled);
      }
      return false;
    }
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::KeyRelease:
      return !Inside(watched);
    case QEvent::KeyPress: {
      if (Inside(watched)) return false;
      auto* k = static_cast<QKeyEvent*>(e);
      // Pause passes through to the main window.
      if (k->key() == Qt::Key_Pause) return false;  // the main window's own handling
      // With the mouse-move flag set, any key cancels.
      if (k->key() == Qt::Key_Escape || closeOnMouseMove_) Finish(kPopUpCancelled);
      else PopUpKey(k);
      return true;
    }
    default:
      return false;
  }
}

void TPopUpPalette::hideEvent(QHideEvent*) {
  // If something else hides the window, the pop-up is cancelled so that Execute's loop ends.
  if (result_ == kPopUpOpen) Finish(kPopUpCancelled);
}

// A click on the pop-up itself chooses.
void TPopUpPalette::mousePressEvent(QMouseEvent*) { Finish(kPopUpChosen); }

void TPopUpPalette::keyPressEvent(QKeyEvent* e) { PopUpKey(e); }

void TPopUpPalette::PopUpKey(QKeyEvent* e) { Finish(e->key() == Qt::Key_Escape ? kPopUpCancelled : kPopUpChosen); }

}  // namespace ludora
