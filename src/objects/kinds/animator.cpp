/*
 * Plays a multi-frame picture with a single-shot QTimer. Start arms the timer with the current
 * frame's delay, and each timeout runs Advance, which shows the next frame and arms the timer
 * again. Wrapping past the last frame counts a loop, and Finish ends the run once the loop limit
 * is reached. Property setters and Reload replace the picture and reset frame and loop state. Page
 * messages start and stop playback, with wasRunning_ carrying whether it should resume, and the
 * GIFPlay and GIFStop commands map onto PlayLoops and Stop.
 */
#include "objects/kinds/animator.h"

#include <cstdlib>

#include <QMouseEvent>
#include <QPainter>

#include "objects/base/kind_commands.h"
#include "platform/qt/picture.h"
#include "script/mathparser.h"

namespace ludora {

TLudoraAnimator::TLudoraAnimator(QWidget* parent) : TLudoraObj(parent, 19) {
  // Single-shot because each frame has its own delay; Schedule arms the timer again for every
  // frame.
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Advance(); });
}

bool TLudoraAnimator::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "ImageFile") imageFile_ = v.s;
  else if (name == "AutoSizing") autoSizing_ = v.i != 0;
  else if (name == "AutoStart") autoStart_ = v.i != 0;
  else if (name == "AutoRewind") autoRewind_ = v.i != 0;
  else if (name == "LoopCount") loopCount_ = v.i;
  else if (name == "ClickAction") clickAction_ = v.s;
  else if (name == "DoneAction") doneAction_ = v.s;
  else return TLudoraObj::SetProperty(name, v);
  return true;
}

void TLudoraAnimator::Loaded() {
  // The hot-spot cursor shows only when a click action exists.
  if (host_ && !clickAction_.empty()) setCursor(host_->ObjectCursor(kCursorHotSpot));
  Reload();
}

int TLudoraAnimator::FrameCount() const { return picture_ ? picture_->frameCount() : 0; }

void TLudoraAnimator::Reload() {
  // Playback that was running restarts on the new picture, from frame 0 with a fresh loop count.
  const bool running = timer_.isActive();
  timer_.stop();
  picture_ = host_ && !imageFile_.empty() ? host_->LoadPicture(Expanded(imageFile_)) : nullptr;
  // A picture that decodes to nothing counts as none, and DrawShape then paints the plain
  // rectangle.
  if (picture_ && picture_->isNull()) picture_ = nullptr;
  frame_ = 0;
  loopsDone_ = 0;
  finished_ = false;
  if (picture_ && autoSizing_) resize(picture_->size());
  update();
  if (running) Start();
}

bool TLudoraAnimator::SetFileNameText(const std::string& file) {
  imageFile_ = file;
  Reload();
  return true;
}

void TLudoraAnimator::ShowFrame(int n) {
  frame_ = n;
  update();
}

// Needs picture_: both callers reach it only after Animated() is true.
void TLudoraAnimator::Schedule() { timer_.start(picture_->frameDelay(frame_)); }

void TLudoraAnimator::PlayLoops(int loops) {
  // The sign is dropped and the value capped at the largest int; 0 means play without end.
  loopCount_ = static_cast<int>(std::min<long>(std::labs(static_cast<long>(loops)), 0x7FFFFFFF));
  Start();
}

void TLudoraAnimator::Start() {
  if (!Animated()) return;
  // The limit is read from loopCount_ here, so a changed LoopCount takes effect at the next Start.
  loopLimit_ = static_cast<int>(std::min<long>(std::labs(static_cast<long>(loopCount_)), 0x7FFFFFFF));
  loopsDone_ = 0;
  // After loops that ended on the last frame a new start begins at the first.
  if (finished_) ShowFrame(0);
  finished_ = false;
  wasRunning_ = true;
  Schedule();
}

void TLudoraAnimator::Stop() {
  timer_.stop();
  wasRunning_ = false;
  if (autoRewind_) ShowFrame(0);
}

void TLudoraAnimator::Advance() {
  if (!Animated()) return;
  int next = frame_ + 1;
  // Example: 3 frames with LoopCount 2 show 0,1,2,0,1,2; the second wrap reaches the limit and
  // Finish runs instead of showing frame 0.
  if (next >= FrameCount()) {
    ++loopsDone_;
    // A limit of 0 never finishes.
    if (loopLimit_ > 0 && loopsDone_ >= loopLimit_) return Finish();
    next = 0;
  }
  ShowFrame(next);
  Schedule();
}

void TLudoraAnimator::Finish() {
  timer_.stop();
  wasRunning_ = false;
  finished_ = true;
  if (autoRewind_) ShowFrame(0);
  // The done action runs after the rewind, so it sees frame 0 when AutoRewind is set.
  RunObjectScript(doneAction_, objevent::kPlayDone, 0);
}

bool TLudoraAnimator::GetIsTransparent() const {
  // A picture of another size than the object leaves uncovered area, so that counts as transparent
  // too.
  return TLudoraObj::GetIsTransparent() || !picture_ || picture_->hasAlpha() || picture_->size() != size();
}

void TLudoraAnimator::DrawShape(QPainter& p) {
  if (!picture_) {
    PaintRectShape(p, rect());
    return;
  }
  // A still picture draws its whole image.
  const QImage& img = Animated() ? picture_->frame(frame_) : picture_->image();
  p.drawImage(QPoint(0, 0), img);
}

void TLudoraAnimator::mouseReleaseEvent(QMouseEvent* e) {
  // Only a left-button release inside the object's bounds counts as a click.
  if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint()))
    RunObjectScript(clickAction_, objevent::kClick, 0);
  TLudoraObj::mouseReleaseEvent(e);
}

void TLudoraAnimator::HandleMessage(const ObjMessage& m) {
  switch (m.msg) {
    case OM_PAGESHOWN:
      // wasRunning_, kept from the page exit, lets a revisited page resume playback even without
      // AutoStart.
      if (m.param == 0 && VisibleState() && (wasRunning_ || autoStart_) && !timer_.isActive()) Start();
      break;
    case OM_PAGEEXIT: {
      // Left running: it starts again when the page shows.
      const bool running = timer_.isActive();
      Stop();
      // Stop clears wasRunning_, so the earlier state is put back afterwards.
      wasRunning_ = running;
      break;
    }
    case OM_HOSTNOTIFY:
      if (m.param == kHostClosing) Stop();
      break;
    default: break;
  }
  TLudoraObj::HandleMessage(m);
}

// --- Commands

namespace {

// The loop count is the command's second parameter, truncated to a whole number.
void GifPlayCommand(TLudoraAnimator& a, TActionEval& eval) { a.PlayLoops(TruncatedNumber(eval.param(2))); }
void GifStopCommand(TLudoraAnimator& a, TActionEval&) { a.Stop(); }

}  // namespace

void RegisterAnimatorCommands(CommandTable& table, ObjectLookup& lookup) {
  BindKindCommand(table, Cmd::GIFPlay, lookup, GifPlayCommand);
  BindKindCommand(table, Cmd::GIFStop, lookup, GifStopCommand);
}

}  // namespace ludora
