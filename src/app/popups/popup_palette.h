// The base of the pop-up windows (balloon, sticky note, picture, menu of choices): a frameless
// window over the publication that never takes the activation from the main window. While it is
// open an application-wide filter decides what the reader's input does: a click elsewhere or
// Escape cancels, Enter chooses, other keys go to the pop-up (the menu's arrows and letters);
// with the mouse-move flag the first move records a small square around the pointer and any
// move out of it cancels, as does any key. A display time above 0 closes it (cancel) after that
// many milliseconds; 0 keeps it until dismissed; -1 leaves it drawn while the command returns at
// once (the next click or key anywhere, or the next pop-up of its kind, takes it away).
#pragma once

#include <QCursor>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace ludora {

inline constexpr int kPopUpOpen = 0;
inline constexpr int kPopUpChosen = 1;
inline constexpr int kPopUpCancelled = 2;

// The work area of the screen that holds the point (the primary screen's when none does).
QRect WorkAreaAt(const QPoint& globalPoint);
// The rectangle moved so that it lies within the area: not left of or above it, and moved left or
// up so that the whole of it fits.
QRect ClampToArea(QRect r, const QRect& area);

class TPopUpPalette : public QWidget {
  Q_OBJECT
 public:
  explicit TPopUpPalette(QWidget* owner);
  ~TPopUpPalette() override;

  void SetDisplayTime(int ms) { displayTime_ = ms; }
  void SetCloseOnMouseMove(bool on) { closeOnMouseMove_ = on; }
  // The pointer's shape while the pop-up waits (the publication's standard cursor).
  void SetWaitCursor(const QCursor& c) { cursor_ = c; }
  // Shows the window at its geometry (global coordinates, kept within the work area) and waits
  // until it is dismissed; returns the result (chosen or cancelled). With display time -1 it
  // returns kPopUpOpen at once and the window stays up without blocking.
  int Execute();
  int result() const { return result_; }
  // Ends the pop-up with that result (a later request of the same kind, the window closing).
  void Finish(int result);
  bool isRunning() const { return running_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // A key the filter hands to the pop-up; the default chooses (the balloon, the note, the picture).
  virtual void PopUpKey(QKeyEvent* e);

 private:
  bool Inside(QObject* watched) const;

  QPointer<QWidget> owner_;
  int displayTime_ = 0;
  bool closeOnMouseMove_ = false;
  bool running_ = false;
  bool moveRecorded_ = false;
  QRect moveSquare_;
  int result_ = kPopUpOpen;
  QTimer timer_;
  std::optional<QCursor> cursor_;
  std::function<void()> loopQuit_;
};

}  // namespace ludora
