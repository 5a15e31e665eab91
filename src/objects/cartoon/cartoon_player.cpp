/*
 * Loads a cartoon's frame strip, plans its straight-line travel and plays it on a worker thread
 * that hands each frame to the interface thread. LoadCartoonFrames turns file bytes into a
 * CartoonFrames strip. PlanCartoon fills in default points and derives the per-frame step and the
 * travel box, and CartoonMotion walks that plan one frame at a time. Each TCartoonPlayer's Run
 * loop sleeps, advances the motion and calls Show, which queues a drawing call onto the interface
 * thread and blocks until that call answers through a ticket under the shared mutex. A file-wide
 * player list and suspension counter let SuspendAll and ResumeAll hide and restore every player.
 */
#include "objects/cartoon/cartoon_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QPainter>
#include <QWidget>

#include "platform/core/cartoon_file.h"
#include "platform/qt/picture.h"

namespace ludora {

// The see-through layer a cartoon draws its frame on: a child of the page area, above the pages,
// as large as one frame, moved to the frame's place; the mouse goes through it.
class CartoonLayer : public QWidget {
 public:
  // Mouse events pass through to the pages and no background is painted, so only the frame image
  // covers what lies beneath; the layer stays hidden until the first ShowFrame.
  CartoonLayer(QWidget* parent, const CartoonFrames& frames) : QWidget(parent), frames_(frames) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }
  // Draws frame with its centre at centre: the area it leaves and the one it covers are
  // repainted at once, in one paint.
  void ShowFrame(int frame, QPoint centre) {
    // An invisible layer has no old area to clear, so then only the new rectangle is repainted.
    const QRect before = isVisible() ? geometry() : QRect();
    frame_ = frame;
    // Example: a 40x30 frame centred at (100, 50) covers x 80 to 120 and y 35 to 65; with an odd
    // size, integer halving puts the extra pixel on the right or bottom.
    setGeometry(centre.x() - frames_.width / 2, centre.y() - frames_.height / 2, frames_.width, frames_.height);
    raise();
    show();
    // A synchronous repaint of the union clears the old spot and draws the new one in a single
    // pass; the intersection keeps the rectangle inside the parent.
    if (QWidget* area = parentWidget()) area->repaint(before.united(geometry()).intersected(area->rect()));
  }
  void Clear() {
    if (!isVisible()) return;
    const QRect before = geometry();
    hide();
    // The page under the old spot is drawn again at once.
    if (QWidget* area = parentWidget()) area->repaint(before.intersected(area->rect()));
  }
  // After a suspension: the frame shows again where it was.
  void Reshow() {
    // frame_ stays -1 until the first ShowFrame; Clear keeps it, so the last frame returns at its
    // old geometry.
    if (frame_ < 0) return;
    raise();
    show();
    repaint();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (frame_ < 0) return;
    QPainter p(this);
    // Only the current frame's rectangle of the strip is copied, to the layer's origin.
    p.drawImage(QPoint(0, 0), frames_.strip, frames_.Frame(frame_));
  }

 private:
  // Refers to the owning player's frames_, so the layer must not outlive the player; the player's
  // destructor deletes it.
  const CartoonFrames& frames_;
  int frame_ = -1;
};

namespace {

// Interface thread only.
std::vector<TCartoonPlayer*>& Players() {
  static std::vector<TCartoonPlayer*> players;
  return players;
}
// Depth of SuspendAll calls not yet matched by ResumeAll.
int suspensions = 0;

void Unlist(TCartoonPlayer* p) {
  auto& players = Players();
  // Erase-remove does nothing for a player that is not listed, so both the finish path and the
  // destructor can call it.
  players.erase(std::remove(players.begin(), players.end(), p), players.end());
}

}  // namespace

bool LoadCartoonFrames(std::string_view bytes, CartoonFrames& out, std::string* error) {
  CartoonFile file;
  if (!ParseCartoonFile(bytes, file, error)) return false;
  std::string why;
  // The format is left for Picture to detect from the bytes.
  auto picture = Picture::FromData(QByteArray(file.picture.data(), static_cast<qsizetype>(file.picture.size())),
                                   PictureFormat::Unknown, &why);
  if (!picture || picture->isNull()) {
    if (error) *error = "picture: " + why;
    return false;
  }
  const int width = CartoonFrameWidth(picture->width(), file.frames);
  // A non-positive frame width or an empty picture fails the load.
  if (width <= 0 || picture->height() <= 0) {
    if (error) *error = "picture narrower than its frames";
    return false;
  }
  // Pixels of the bottom-left colour become see-through; premultiplied ARGB32 is the form
  // paintEvent draws from.
  out.strip = picture->WithTransparency(kTransparentBottomLeft).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  out.count = file.frames;
  out.width = width;
  out.height = picture->height();
  return true;
}

CartoonPlan PlanCartoon(int x1, int y1, int x2, int y2, int frames, int repeat, QSize area) {
  const int w = area.width(), h = area.height();
  // Defaults, for a 640x480 area with all -1: x1 = 320 - 160 = 160, y1 = 240, x2 = 160 + 320 = 480
  // and y2 = 240, a walk across the middle half.
  if (x1 == -1) x1 = w / 2 - w / 4;
  if (y1 == -1) y1 = h / 2;
  if (x2 == -1) x2 = x1 + w / 2;
  if (y2 == -1) y2 = y1;
  CartoonPlan plan;
  plan.repeat = std::max(1, std::abs(repeat));
  // The path is covered in frames × repeat steps. Example: frames 4 and repeat -2 give repeat 2
  // and 8 steps, so the walk from 160 to 480 moves 40 pixels a frame.
  const double steps = static_cast<double>(std::max(1, frames)) * plan.repeat;
  plan.start = QPointF(x1, y1);
  plan.step = QPointF((x2 - x1) / steps, (y2 - y1) / steps);
  // The box includes both end points, so a point exactly at x2 is still inside.
  plan.left = std::min(x1, x2);
  plan.right = std::max(x1, x2);
  plan.top = std::min(y1, y2);
  plan.bottom = std::max(y1, y2);
  return plan;
}

bool CartoonMotion::Advance() {
  // Inside is taken at the current point, before moving: a looping cartoon already out of the box
  // jumps back to the start instead of stepping further.
  const bool inside = Inside();
  frame_ = (frame_ + 1) % frames_;
  if (plan_.InPlace()) {
    // In place, a pass ends whenever the frame index wraps to 0. Example: 3 frames and repeat 2
    // end on the sixth Advance.
    if (frame_ == 0 && --passes_ <= 0) ended_ = true;
    return false;
  }
  if (loop_ && !inside) {
    point_ = plan_.start;
    // True lets Run hide the frame left at the edge before drawing again from the start.
    return true;
  }
  point_ += plan_.step;
  return false;
}

TCartoonPlayer::TCartoonPlayer(QWidget* layerParent, CartoonFrames frames, const CartoonPlan& plan, int delayMs,
                               bool loop)
    : frames_(std::move(frames)), plan_(plan), delay_(std::abs(delayMs)), loop_(loop),
      layer_(new CartoonLayer(layerParent, frames_)) {
  // Listed at once so SuspendAll reaches it even before Start; a player made during a suspension
  // starts suspended.
  Players().push_back(this);
  suspended_ = suspensions > 0;
}

TCartoonPlayer::~TCartoonPlayer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so every waiting predicate sees it.
    stop_ = true;
  }
  // Wakes Run wherever it waits: in the suspension wait, in Sleep or in Show's wait for its
  // ticket.
  wake_.notify_all();
  // The thread is joined before Unlist and the layer's deletion, so it no longer touches either.
  if (thread_.joinable()) thread_.join();
  Unlist(this);
  // layer_ is a QPointer and is null if the parent already deleted the layer.
  if (layer_) {
    layer_->Clear();
    delete layer_.data();
  }
}

void TCartoonPlayer::Start() {
  // Start is called at most once: assigning to a std::thread that is still joinable terminates the
  // program.
  thread_ = std::thread([this] { Run(); });
}

bool TCartoonPlayer::Sleep(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A zero pause returns at once; the wait ends early as soon as stop_ is set.
  if (ms > 0) wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
  return !stop_;
}

void TCartoonPlayer::Run() {
  CartoonMotion motion(plan_, frames_.count, loop_);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Blocks while suspended; stop_ also ends the wait so the destructor's join cannot hang
      // here.
      wake_.wait(lock, [this] { return stop_ || !suspended_; });
      if (stop_) return;
    }
    if (motion.Ended()) break;
    if (motion.Inside()) {
      const Drawn drawn = Show(motion.Frame(), motion.At());
      if (drawn == Drawn::kStopped) return;
      // Neither sleeping nor advancing here keeps the same frame and point for the draw after the
      // resume.
      if (drawn == Drawn::kSuspended) continue;  // drawn again once resumed
    }
    if (!Sleep(delay_)) return;
    // A restart first hides the frame at the edge (frame -1 means hide).
    if (motion.Advance() && Show(-1, QPoint()) == Drawn::kStopped) return;
  }
  // Ended by itself: the interface thread takes the frame away and tells the owner.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // finished_ makes the teardown happen once; the call is queued on this object, so Qt drops
        // it if the player is destroyed first.
        if (finished_) return;
        finished_ = true;
        Unlist(this);
        if (layer_) layer_->Clear();
        if (onFinished) onFinished();
      },
      Qt::QueuedConnection);
}

TCartoonPlayer::Drawn TCartoonPlayer::Show(int frame, QPoint centre) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stop_) return Drawn::kStopped;
  if (suspended_) return Drawn::kSuspended;
  // A fresh ticket for each call lets the wait below match this call's answer and not an earlier
  // one.
  const std::uint64_t ticket = ++callTicket_;
  // Unlocked before queueing so the interface thread's lambda can take the mutex.
  lock.unlock();
  // Runs on the interface thread; dropped with this object when it goes first.
  QMetaObject::invokeMethod(
      this,
      [this, ticket, frame, centre] {
        bool draw = false;
        {
          std::lock_guard<std::mutex> g(mutex_);
          if (stop_) return;
          // A suspension may have begun after Show queued this call; then nothing is drawn and Run
          // goes back to waiting.
          draw = !suspended_;
        }
        // Drawn outside the lock, so the worker thread can reach the mutex while the layer
        // repaints.
        if (draw) Shown(frame, centre);
        {
          std::lock_guard<std::mutex> g(mutex_);
          callDrawn_ = draw;
          doneTicket_ = ticket;
        }
        wake_.notify_all();
      },
      Qt::QueuedConnection);
  lock.lock();
  wake_.wait(lock, [this, ticket] { return stop_ || doneTicket_ == ticket; });
  if (stop_) return Drawn::kStopped;
  // kSuspended also covers a draw that was skipped on the interface thread.
  return callDrawn_ ? Drawn::kYes : Drawn::kSuspended;
}

void TCartoonPlayer::Shown(int frame, QPoint centre) {
  if (!layer_) return;
  if (frame < 0) {
    layer_->Clear();
    return;
  }
  layer_->ShowFrame(frame, centre);
  drawnFrame_ = frame;
  drawnAt_ = centre;
  ++drawCount_;
}

void TCartoonPlayer::SetSuspended(bool suspended) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    suspended_ = suspended;
  }
  if (suspended) {
    // Taken before Clear hides the layer, so the resume knows whether to show the frame again.
    reshow_ = layer_ && layer_->isVisible();
    if (layer_) layer_->Clear();
  } else {
    wake_.notify_all();
    // A finished cartoon stays hidden; otherwise the last frame returns at its place without
    // waiting for the thread.
    if (layer_ && reshow_ && !finished_) layer_->Reshow();
    reshow_ = false;
  }
}

void TCartoonPlayer::SuspendAll() {
  // Only the outermost suspension acts. Example: two nested CartoonSuspension objects take the
  // count from 0 to 1 to 2, and only the first suspends.
  if (suspensions++ > 0) return;
  for (TCartoonPlayer* p : Players()) p->SetSuspended(true);
}

void TCartoonPlayer::ResumeAll() {
  // An unmatched resume at 0 is ignored; only the call that brings the count back to 0 resumes the
  // players.
  if (suspensions == 0 || --suspensions > 0) return;
  for (TCartoonPlayer* p : Players()) p->SetSuspended(false);
}

// Counts players that have neither finished by themselves nor been destroyed.
int TCartoonPlayer::Playing() { return static_cast<int>(Players().size()); }

const std::vector<TCartoonPlayer*>& TCartoonPlayer::All() { return Players(); }

}  // namespace ludora
