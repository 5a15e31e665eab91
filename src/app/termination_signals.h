// SIGTERM and SIGHUP (the session ends, the system shuts down, `kill`) end the player through
// its close sequence, as the system's end of session does: the signal handler only writes the
// signal's number into a pipe, and a QSocketNotifier hands it to the event loop.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace ludora {

class TerminationSignals : public QObject {
 public:
  // Installs the handlers; onSignal runs in the event loop, once for each signal received.
  explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
  // Puts the previous handlers back.
  ~TerminationSignals() override;

 private:
  std::function<void(int)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ludora
