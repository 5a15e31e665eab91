// The timer object: runs its TimerAction every Interval milliseconds while it is started.
#pragma once

#include <string>

#include <QElapsedTimer>
#include <QTimer>

#include "objects/base/ludora_obj.h"

namespace ludora {

class CommandTable;
class ObjectLookup;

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
  int runFlags_ = 0;  // of the run that started it: restricted when that run was
  bool pausedRunning_ = false;
  std::string varName_;
  std::string timerAction_;
};

// TimerStart (name, interval) and TimerStop (name).
void RegisterTimerCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
