// The built-in variables that live in the main window or the system: page number and title,
// window geometry and state, clipboard, folders, screen, user, command line... and the clock
// that tells the page shown when the time variables change.
#pragma once

#include <QTimer>
#include <string>

namespace ludora {

class TWorkForm;

class WindowVariables {
 public:
  explicit WindowVariables(TWorkForm& window);

  // index: the row of the built-in table. False when the window does not keep that variable.
  bool Read(int index, std::string& value);
  void Write(int index, const std::string& value);

  // The command line a second start handed over ([CommandLine] shows it from then on).
  void SetReceivedCommandLine(const std::string& text) { receivedCommandLine_ = text; }
  // The time variables change every second (USEUPDATETIMER=); the date ones at midnight.
  void StartClock();
  void StopClock() { clock_.stop(); }
  // A new publication: the page number offset starts at 0 again.
  void Reset() { pageNumberOffset_ = 0; }

 private:
  void Tick();

  TWorkForm& window_;
  std::string receivedCommandLine_;
  int pageNumberOffset_ = 0;
  int lastSecondOfDay_ = -1;
  QTimer clock_;
};

}  // namespace ludora
