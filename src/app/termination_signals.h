// SIGTERM, SIGHUP and SIGINT (the session ends, the system shuts down, `kill`, Ctrl+C) end the
// player through its close sequence, as the system's end of session does (a signal that was
// ignored when the player started, under nohup or as a shell's background job, stays ignored).
// The signal handler only writes the signal's number into a pipe, which a QSocketNotifier hands
// to the event loop, and raises a flag that a script holding events back (a suspension, a run
// without event handling) looks at between two lines (Deliver).
//
// The player always ends then: the first signal also wakes a watchdog thread which, when the
// player is still there kTerminationLimitSeconds later (a script that never ends a line, a box
// nobody answers, a close that hangs), writes why to standard error and ends the process with
// status 128 + the signal's number (143 for SIGTERM, 129 for SIGHUP, 130 for SIGINT).
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace ludora {

inline constexpr int kTerminationLimitSeconds = 5;

class TerminationSignals : public QObject {
 public:
  // Installs the handlers; onSignal runs in the interface thread, once for each signal received.
  explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
  // Puts the previous handlers back, unless a signal came: the process is then ending, and the
  // handlers stay to the end so that a repeated signal changes neither its course nor its status.
  ~TerminationSignals() override;

  // Whether a signal arrived that was not handed on yet. Cheap (one atomic read).
  static bool Pending();
  // Hands the signals that arrived to onSignal now (interface thread).
  static void Deliver();

 private:
  void ReadPipe();

  std::function<void(int)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ludora
