// The animation player: an animated GIF picture (a still picture for other files), started when
// its page shows, a number of loops or without end, stopped when its page is left. The frames
// come from the picture loader (composed and timed there, shared through the picture cache).
#pragma once

#include <memory>
#include <string>

#include <QTimer>

#include "objects/base/ludora_obj.h"

namespace ludora {

class CommandTable;
class ObjectLookup;
class Picture;

class TLudoraAnimator : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraAnimator(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void Loaded() override;
  void HandleMessage(const ObjMessage& m) override;

  int LoopCount() const { return loopCount_; }
  // Animating now.
  bool Showing() const { return timer_.isActive(); }
  // The picture has more than one frame.
  bool Animated() const { return FrameCount() > 1; }
  int FrameCount() const;
  int CurrentFrame() const { return frame_; }
  int LoopsDone() const { return loopsDone_; }

  // GIFPlay: plays with |loops| as the number of loops (0: without end), from where it stopped.
  void PlayLoops(int loops);
  void Start();
  // GIFStop and page exit: stopped on the first frame with AutoRewind, else paused where it is.
  void Stop();
  // Shows the next frame, counting loops (public for tests: one tick of the timer).
  void Advance();

  std::string FileNameText() const override { return imageFile_; }
  bool SetFileNameText(const std::string& file) override;
  void RefreshFromScript() override { Reload(); }

 protected:
  bool GetIsTransparent() const override;
  void DrawShape(QPainter& p) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void Reload();
  void ShowFrame(int n);
  void Schedule();
  void Finish();

  std::string imageFile_;
  bool autoSizing_ = true;
  bool autoStart_ = true;
  bool autoRewind_ = true;
  int loopCount_ = 0;
  std::string clickAction_, doneAction_;

  std::shared_ptr<const Picture> picture_;
  int frame_ = 0;
  int loopsDone_ = 0;
  int loopLimit_ = 0;
  bool wasRunning_ = false;
  bool finished_ = false;
  QTimer timer_;
};

// GIFPlay (name, loops) and GIFStop (name).
void RegisterAnimatorCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
