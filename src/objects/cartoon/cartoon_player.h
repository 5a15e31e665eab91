// The cartoon player: PlayCartoonFile's sprite glides from a start point to an end point of the
// page area, showing the frames of a cartoon file in turn. Each cartoon has its own thread that
// keeps the time and the motion; every frame is drawn by a blocking call that the interface thread
// carries out, onto a see-through layer over the pages (so the page under the frame is never
// lost and shows again where the frame leaves). Page changes and object effects suspend every
// cartoon (CartoonSuspension) and resume them afterwards.
#pragma once

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSize>

class QWidget;

namespace ludora {

class CartoonLayer;

// The frames of a cartoon: one picture of N frames side by side, its transparent colour (that
// of its bottom-left pixel) made see-through.
struct CartoonFrames {
  QImage strip;  // ARGB32 premultiplied
  int count = 0;
  int width = 0;  // of one frame
  int height = 0;
  QRect Frame(int i) const { return QRect(i * width, 0, width, height); }
};

// Reads a whole cartoon file: false with *error a short English reason when the header is
// damaged, the picture does not decode or is narrower than its frames.
bool LoadCartoonFrames(std::string_view bytes, CartoonFrames& out, std::string* error = nullptr);

// The motion of a cartoon: where it starts, how far it moves per frame, and the box it travels
// in (corners included: a horizontal walk has a box one pixel high).
struct CartoonPlan {
  QPointF start;
  QPointF step;
  int left = 0, top = 0, right = 0, bottom = 0;
  int repeat = 1;
  bool Inside(QPoint p) const { return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom; }
  bool InPlace() const { return step.x() == 0 && step.y() == 0; }
};

// Where a cartoon is and which frame it shows, from the first frame to the end (interface-free,
// so that the thread and the tests walk the same way).
class CartoonMotion {
 public:
  CartoonMotion(const CartoonPlan& plan, int frames, bool loop)
      : plan_(plan), frames_(std::max(1, frames)), loop_(loop), point_(plan.start), passes_(plan.repeat) {}
  // The current point, rounded; whether the frame is drawn there (inside the travel box).
  QPoint At() const { return QPoint(static_cast<int>(std::lround(point_.x())), static_cast<int>(std::lround(point_.y()))); }
  bool Inside() const { return plan_.Inside(At()); }
  int Frame() const { return frame_; }
  // Over: in place, once every pass was shown; moving (not looping), once out of the box.
  bool Ended() const { return ended_ || (!loop_ && !Inside()); }
  // The next frame and point (after the pause). True when the frame on screen must be taken
  // away first: a looping cartoon that left its box starts again from the start point.
  bool Advance();

 private:
  CartoonPlan plan_;
  int frames_;
  bool loop_;
  QPointF point_;
  int frame_ = 0;
  int passes_;
  bool ended_ = false;
};

// x1, y1, x2, y2 in page coordinates (-1 takes the default for a page area of that size),
// frames N and the repeat count as the command gives it (absolute value, at least 1).
CartoonPlan PlanCartoon(int x1, int y1, int x2, int y2, int frames, int repeat, QSize area);

class TCartoonPlayer : public QObject {
  Q_OBJECT
 public:
  // layerParent: the page area the cartoon draws on (page coordinates). loop: at the end of the
  // box the cartoon starts again from the start point, without end.
  TCartoonPlayer(QWidget* layerParent, CartoonFrames frames, const CartoonPlan& plan, int delayMs, bool loop);
  // Tells the thread to stop, waits for it and takes the frame away.
  ~TCartoonPlayer() override;

  void Start();
  // Called on the interface thread when the cartoon ended by itself (the frame is gone).
  std::function<void()> onFinished;

  // What the interface thread last drew: the frame's index and its centre (-1 before the first).
  int drawnFrame() const { return drawnFrame_; }
  QPoint drawnAt() const { return drawnAt_; }
  std::uint64_t drawCount() const { return drawCount_; }
  bool Finished() const { return finished_; }

  // Every cartoon stops drawing and its frame is taken away (counted: the last resume lets them go
  // on); a cartoon started meanwhile starts suspended.
  static void SuspendAll();
  static void ResumeAll();
  static int Playing();
  // The cartoons playing, oldest first.
  static const std::vector<TCartoonPlayer*>& All();

 private:
  enum class Drawn { kYes, kSuspended, kStopped };
  void Run();  // the thread
  // Blocking call to the interface thread: draws frame at centre, or hides the frame (frame -1).
  Drawn Show(int frame, QPoint centre);
  void SetSuspended(bool suspended);
  void Shown(int frame, QPoint centre);  // interface thread
  // Interruptible pause of the thread: false when told to stop.
  bool Sleep(int ms);

  CartoonFrames frames_;
  CartoonPlan plan_;
  int delay_ = 0;
  bool loop_ = false;
  QPointer<CartoonLayer> layer_;

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool suspended_ = false;
  std::uint64_t callTicket_ = 0, doneTicket_ = 0;
  bool callDrawn_ = false;

  // Interface thread only.
  int drawnFrame_ = -1;
  QPoint drawnAt_{-1, -1};
  std::uint64_t drawCount_ = 0;
  bool finished_ = false;
  bool reshow_ = false;  // the frame was on screen when the suspension began
};

// Suspends every cartoon for its lifetime (page changes, effects of objects).
class CartoonSuspension {
 public:
  CartoonSuspension() { TCartoonPlayer::SuspendAll(); }
  ~CartoonSuspension() { TCartoonPlayer::ResumeAll(); }
  CartoonSuspension(const CartoonSuspension&) = delete;
  CartoonSuspension& operator=(const CartoonSuspension&) = delete;
};

}  // namespace ludora
