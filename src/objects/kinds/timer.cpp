/*
 * A hidden timer object that runs its TimerAction script on each tick while it is started, and
 * writes the milliseconds since its start into an optional variable. Start and Stop come from the
 * TimerStart and TimerStop commands and from page messages: AutoStart on page shown, AutoStop on
 * page exit. OM_PAUSETIMERS pauses and resumes a running timer without ending its started state.
 */
#include "objects/kinds/timer.h"

#include <algorithm>
#include <cstdlib>

#include "objects/base/kind_commands.h"
#include "script/mathparser.h"
#include "script/vars.h"

namespace ludora {

TLudoraTimer::TLudoraTimer(QWidget* parent) : TLudoraObj(parent, 15) {
  // Invisible, always 32 x 32.
  setFixedSize(32, 32);
  visibleState_ = false;
  timer_.setSingleShot(false);
  timer_.setInterval(interval_);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

bool TLudoraTimer::SetProperty(std::string_view name, const PropValue& v) {
  // Width, Height and VisibleState are accepted and ignored, which keeps the fixed, hidden 32 x 32
  // form.
  if (name == "Interval") SetInterval(v.i);
  else if (name == "AutoStart") autoStart_ = v.i != 0;
  else if (name == "AutoStop") autoStop_ = v.i != 0;
  else if (name == "RunOnce") runOnce_ = v.i != 0;
  else if (name == "VarName") varName_ = v.s;
  else if (name == "TimerAction") timerAction_ = v.s;
  else if (name == "Width" || name == "Height" || name == "VisibleState") return true;
  else return TLudoraObj::SetProperty(name, v);
  return true;
}

void TLudoraTimer::SetInterval(int v) {
  // A negative interval is taken as its absolute value, then capped at int's largest value; e.g.
  // -250 gives 250 ms.
  const long a = std::labs(static_cast<long>(v));
  interval_ = static_cast<int>(std::min<long>(a, 0x7FFFFFFF));
  timer_.setInterval(interval_);
}

void TLudoraTimer::WriteElapsed() {
  if (varName_.empty() || !host_) return;
  // Milliseconds since the last Start, or 0 before any Start.
  host_->vars().SetVariable(varName_, std::to_string(clock_.isValid() ? clock_.elapsed() : 0));
}

void TLudoraTimer::Start(int interval) {
  // A timer started by a run from an untrusted source keeps that run's restriction.
  runFlags_ = host_ ? host_->InheritedRunFlags(0) : 0;
  SetInterval(interval);
  clock_.start();
  started_ = true;
  timer_.start();
  WriteElapsed();
}

void TLudoraTimer::Stop(bool fromCommand) {
  // Clearing pausedRunning_ keeps a later resume from restarting a stopped timer; only a stop by
  // command writes the elapsed time.
  timer_.stop();
  started_ = false;
  pausedRunning_ = false;
  if (fromCommand) WriteElapsed();
}

void TLudoraTimer::Tick() {
  // The timer rests while its script runs, so that ticks never overlap.
  timer_.stop();
  // A RunOnce timer clears started_ before its script runs, so the last line does not restart it;
  // the script itself may start, stop or pause the timer, and the final check reads the result.
  if (runOnce_) started_ = false;
  WriteElapsed();
  if (host_) host_->RunScript(timerAction_, runFlags_, objevent::kTimer, objType_, name_);
  if (started_ && !pausedRunning_) timer_.start();
}

void TLudoraTimer::HandleMessage(const ObjMessage& m) {
  switch (m.msg) {
    case OM_PAGESHOWN:
      // Starts only when the message's param is 0.
      if (m.param == 0 && autoStart_) Start(interval_);
      break;
    case OM_PAGEEXIT:
      if (autoStop_) Stop(false);
      break;
    case OM_PAUSETIMERS:
      // Only a started, active timer pauses on "0"; only a paused one resumes on "1", and then
      // only if it is still started.
      if (m.text == "0" && started_ && timer_.isActive()) {
        timer_.stop();
        pausedRunning_ = true;
      } else if (m.text == "1" && pausedRunning_) {
        pausedRunning_ = false;
        if (started_) timer_.start();
      }
      break;
    default:
      TLudoraObj::HandleMessage(m);
      break;
  }
}

// --- Commands

namespace {

// param(2) is truncated to an integer and becomes the new interval.
void TimerStartCommand(TLudoraTimer& timer, TActionEval& eval) { timer.Start(TruncatedNumber(eval.param(2))); }

void TimerStopCommand(TLudoraTimer& timer, TActionEval&) { timer.Stop(true); }

}  // namespace

void RegisterTimerCommands(CommandTable& table, ObjectLookup& lookup) {
  BindKindCommand(table, Cmd::TimerStart, lookup, TimerStartCommand);
  BindKindCommand(table, Cmd::TimerStop, lookup, TimerStopCommand);
}

}  // namespace ludora
