// The input router of the main window: looks at every key and mouse event of the application
// before it is delivered. F1 opens the help file, Escape closes when allowed, hot keys go to the
// objects of the page shown, the page keys change pages, any input restarts the idle action's
// timer, a screen saver ends at the first touch, and input given during a suspension is dropped.
#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <optional>

class QKeyEvent;

namespace ludora {

class TWorkForm;

// Whether the receiver of an event seen by an application-wide filter is a widget, or a window.
// Receivers include objects of Qt WebEngine, which is built without run-time type information:
// the undefined-behaviour sanitizer cannot check their type for a member call, so these two
// reads go unchecked.
bool IsWidgetObject(const QObject* o);
bool IsWindowObject(const QObject* o);

class InputRouter : public QObject {
 public:
  explicit InputRouter(TWorkForm& window);  // installs itself on the application
  ~InputRouter() override;

  // The idle action runs after that many seconds without input or script line.
  void StartIdleTimer(int seconds);
  void StopIdleTimer() { idleTimer_.stop(); }
  void RestartIdleTimer();
  // Drops the mouse, key and menu input waiting in the queue.
  void DiscardInput();
  // Whether an Escape press was taken away meanwhile (input discarded, or the window disabled
  // during a suspension's Delay): such a press still ends the publication when Escape is
  // allowed. False after the call until the next such press.
  bool TakeEscape();
  // The Escape press of that X server time was acted upon already: its key event, when it
  // comes, is let pass unheeded.
  void EscapeHandled(unsigned long time) { escapeHandledTime_ = time; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool KeyPress(QObject* watched, QKeyEvent* k);
  bool ScreenSaverTouched(QEvent* e);

  TWorkForm& window_;
  QTimer idleTimer_;
  bool discarding_ = false;
  bool escapeTaken_ = false;
  unsigned long escapeHandledTime_ = 0;
  bool AlreadyHandled(const QKeyEvent* k) const;
  std::optional<QPoint> lastMouse_;  // screen saver: where the pointer last moved
};

}  // namespace ludora
