// Other programs: starting them (never through a shell unless the caller names one), watching
// and ending them, the running processes, and their top-level windows on the window system
// (move, raise, close, host inside a window of ours, type keys, drop files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ludora {

using WindowId = std::uint64_t;

struct WindowRect {
  int left = 0, top = 0, width = 0, height = 0;
};

// One step of typed keys: a key pressed, released, or pressed and released (a tap). key is an
// X keysym name ("a", "Return", "Alt_L", "KP_0", "eacute").
struct KeyAction {
  enum Kind { Tap, Press, Release } kind = Tap;
  std::string key;
};

class ProcessService {
 public:
  virtual ~ProcessService() = default;

  // --- Processes.
  // Starts program (a native path, or a bare name looked up along PATH) with args as they are,
  // in folder (empty: the current one). Returns the process id, or 0 with the system's reason.
  virtual long long Start(const std::string& program, const std::vector<std::string>& args,
                          const std::string& folder, std::string& error) = 0;
  // Whether a process still runs. For a process this service started, its end is collected and
  // exitCode receives its status.
  virtual bool Running(long long pid, int& exitCode) = 0;
  // Asks a process to end (force: kills it). A process this service started is collected once
  // it has ended, also when nobody asks for it again.
  virtual void Terminate(long long pid, bool force) = 0;
  // No longer asked about: its end is collected in the background.
  virtual void Forget(long long pid) = 0;
  // A running process whose executable file is called name (without folder, compared without
  // regard to case, ".exe" ignored on both sides), or 0.
  virtual long long FindByName(const std::string& name) = 0;

  // --- Windows (0 or false when no window system is reachable).
  virtual bool HasWindows() = 0;
  // The main window of a process: among its top-level windows, the first, one accepting
  // dropped files, one with a menu, the best scoring.
  virtual WindowId MainWindow(long long pid) = 0;
  // The top-level window whose title equals title without regard to case, or 0.
  virtual WindowId WindowByTitle(const std::string& title) = 0;
  virtual long long WindowPid(WindowId w) = 0;
  virtual bool GetRect(WindowId w, WindowRect& r) = 0;
  virtual bool SetRect(WindowId w, const WindowRect& r) = 0;
  // The work area of the screen (without panels).
  virtual bool WorkArea(WindowRect& r) = 0;
  // 0 normal, 1 minimised, 2 hidden, 3 maximised.
  virtual bool SetShowState(WindowId w, int state) = 0;
  virtual bool Raise(WindowId w, bool activate) = 0;
  virtual bool Lower(WindowId w) = 0;
  virtual bool SetEnabled(WindowId w, bool enabled) = 0;
  // A polite close request (the window's close box).
  virtual bool RequestClose(WindowId w) = 0;
  // Puts w inside parent at r, without its frame, under parent's other children; parent 0
  // gives it back to the desktop.
  virtual bool Reparent(WindowId w, WindowId parent, const WindowRect& r) = 0;
  // For a window put inside one of ours: while on, a press of the pointer in w gives it the
  // keyboard focus, and a press elsewhere in the window holding it takes the focus back there.
  virtual void FocusOnClick(WindowId w, bool on) = 0;
  // Brings w forward and types the keys into it. False with the reason.
  virtual bool TypeKeys(WindowId w, const std::vector<KeyAction>& keys, std::string& error) = 0;
  // Drops files (native paths) on the middle of w (the drag-and-drop protocol of the
  // window system). False with the reason, or with an empty reason when w takes no drops.
  virtual bool DropFiles(WindowId w, const std::vector<std::string>& files, std::string& error) = 0;
};

// Nothing can be started or reached.
class NullProcesses : public ProcessService {
 public:
  long long Start(const std::string&, const std::vector<std::string>&, const std::string&, std::string& error) override {
    error = "not available on this system";
    return 0;
  }
  bool Running(long long, int&) override { return false; }
  void Terminate(long long, bool) override {}
  void Forget(long long) override {}
  long long FindByName(const std::string&) override { return 0; }
  bool HasWindows() override { return false; }
  WindowId MainWindow(long long) override { return 0; }
  WindowId WindowByTitle(const std::string&) override { return 0; }
  long long WindowPid(WindowId) override { return 0; }
  bool GetRect(WindowId, WindowRect&) override { return false; }
  bool SetRect(WindowId, const WindowRect&) override { return false; }
  bool WorkArea(WindowRect&) override { return false; }
  bool SetShowState(WindowId, int) override { return false; }
  bool Raise(WindowId, bool) override { return false; }
  bool Lower(WindowId) override { return false; }
  bool SetEnabled(WindowId, bool) override { return false; }
  bool RequestClose(WindowId) override { return false; }
  bool Reparent(WindowId, WindowId, const WindowRect&) override { return false; }
  void FocusOnClick(WindowId, bool) override {}
  bool TypeKeys(WindowId, const std::vector<KeyAction>&, std::string& error) override {
    error = "no window system";
    return false;
  }
  bool DropFiles(WindowId, const std::vector<std::string>&, std::string& error) override {
    error = "no window system";
    return false;
  }
};

}  // namespace ludora
