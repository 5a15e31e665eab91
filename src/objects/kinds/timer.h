// The timer object, and the kinds whose own behaviour comes later: they keep their common state
// and paint their outline and fill until then.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include "objects/base/ludora_obj.h"
#include "objects/shapes.h"

namespace ludora {

class TLudoraTimer : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraTimer(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void HandleMessage(const ObjMessage& m) override;

  int Interval() const { return interval_; }
  void SetInterval(int v);
  bool AutoStart() const { return autoStart_; }
  bool AutoStop() const { return autoStop_; }
  bool RunOnce() const { return runOnce_; }
  const std::string& VarName() const { return varName_; }
  const std::string& TimerAction() const { return timerAction_; }
  bool Started() const { return started_; }
  bool Running() const { return timer_.isActive(); }
  QTimer& Timer() { return timer_; }

  // TimerStart: runs with |interval| ms from now. TimerStop: stops; [VarName] gets the time.
  void Start(int interval);
  void Stop(bool fromCommand);
  // One expiry of the timer (public for tests).
  void Tick();

 private:
  void WriteElapsed();
  QTimer timer_;
  QElapsedTimer clock_;
  int interval_ = 1000;
  bool autoStart_ = true;
  bool autoStop_ = true;
  bool runOnce_ = false;
  bool started_ = false;
  bool pausedRunning_ = false;
  std::string varName_;
  std::string timerAction_;
};

class TBaseArticle : public TLudoraObj {
  Q_OBJECT
 public:
  TBaseArticle(QWidget* parent, int type) : TLudoraObj(parent, type) {}
};
class TLudoraArticle : public TBaseArticle {
  Q_OBJECT
 public:
  explicit TLudoraArticle(QWidget* parent) : TBaseArticle(parent, 2) {}
};
class TLudoraLinkedArticle : public TBaseArticle {
  Q_OBJECT
 public:
  explicit TLudoraLinkedArticle(QWidget* parent) : TBaseArticle(parent, 24) {}
};
class TLudoraEditField : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraEditField(QWidget* parent) : TLudoraObj(parent, 9) {}
};
class TLudoraListBox : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraListBox(QWidget* parent) : TLudoraObj(parent, 10) {}
};
class TLudoraComboBox : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraComboBox(QWidget* parent) : TLudoraObj(parent, 11) {}
};
class TLudoraWebBrowser : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraWebBrowser(QWidget* parent) : TLudoraObj(parent, 14) {}
};
class TLudoraTrackBar : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraTrackBar(QWidget* parent) : TLudoraObj(parent, 16) {}
};
class TLudoraMediaPlayer : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraMediaPlayer(QWidget* parent) : TLudoraObj(parent, 18) {}
};
class TLudoraAnimator : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraAnimator(QWidget* parent) : TLudoraObj(parent, 19) {}
};
class TLudoraFlash : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraFlash(QWidget* parent) : TLudoraObj(parent, 22) {}
};

}  // namespace ludora
