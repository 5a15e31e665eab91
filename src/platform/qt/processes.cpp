#include "platform/qt/processes.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include "platform/core/ansi.h"

#ifdef LUDORA_HAVE_XDO
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#ifdef LUDORA_HAVE_XRES
#include <X11/extensions/XRes.h>
#endif
extern "C" {
#include <xdo.h>
}
#endif

extern char** environ;

namespace ludora {
namespace {

std::string BaseNameNoExe(std::string name) {
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() > 4 && AnsiSameText(std::string_view(name).substr(name.size() - 4), ".exe")) name.resize(name.size() - 4);
  return name;
}

// Processes only: the window calls answer as the double does (no window system).
class PosixProcesses : public NullProcesses {
 public:
  PosixProcesses() {
    // Programs nobody asks about any more are collected here, so that none stays a zombie.
    reaper_.setInterval(1000);
    QObject::connect(&reaper_, &QTimer::timeout, [this] { ReapForgotten(); });
    reaper_.start();
  }
  ~PosixProcesses() override { ReapForgotten(); }

  long long Start(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                  std::string& error) override {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> ptrs;
    for (auto& a : argv) ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The program starts with the default signal handling, in a process group of its own so
    // that terminal signals meant for the player do not reach it.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, ptrs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      error = Utf8ToAnsi(std::strerror(rc));
      return 0;
    }
    children_.insert(pid);
    return pid;
  }

  bool Running(long long pid, int& exitCode) override {
    if (pid <= 0) return false;
    if (auto ended = ended_.find(pid); ended != ended_.end()) {
      exitCode = ended->second;
      return false;
    }
    if (children_.count(pid)) {
      int status = 0;
      pid_t r = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
      if (r == 0) return true;
      children_.erase(pid);
      exitCode = r < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      ended_[pid] = exitCode;
      return false;
    }
    return IsLiveProcess(pid);
  }

  void Terminate(long long pid, bool force) override {
    if (pid <= 0 || ended_.count(pid)) return;
    bool ours = children_.count(pid) > 0;
    if (!ours && !IsLiveProcess(pid)) return;
    kill(static_cast<pid_t>(pid), force ? SIGKILL : SIGTERM);
    if (!ours) return;
    int code = 0;
    // A moment to end by itself, then it is killed; its end is collected either way.
    for (int i = 0; i < 40 && Running(pid, code); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (Running(pid, code)) {
      kill(static_cast<pid_t>(pid), SIGKILL);
      int status = 0;
      waitpid(static_cast<pid_t>(pid), &status, 0);
      children_.erase(pid);
      ended_[pid] = 128 + SIGKILL;
    }
  }

  void Forget(long long pid) override {
    if (children_.erase(pid)) forgotten_.insert(pid);
    ended_.erase(pid);
  }

  long long FindByName(const std::string& name) override {
    std::string want = BaseNameNoExe(name);
    if (want.empty()) return 0;
    DIR* dir = opendir("/proc");
    if (!dir) return 0;
    long long found = 0;
    while (dirent* d = readdir(dir)) {
      char* end = nullptr;
      long long pid = std::strtoll(d->d_name, &end, 10);
      if (pid <= 0 || *end) continue;
      std::string base = pid == getpid() ? std::string() : ExecutableName(pid);
      if (!base.empty() && AnsiSameText(BaseNameNoExe(base), want) && IsLiveProcess(pid)) {
        found = pid;
        break;
      }
    }
    closedir(dir);
    return found;
  }

 protected:
  static bool IsLiveProcess(long long pid) {
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    // A zombie has ended.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] != 'Z';
  }

  // The executable's file name: the linked executable, or for scripts the name they run as.
  static std::string ExecutableName(long long pid) {
    std::error_code ec;
    std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream cmd(proc + "/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(cmd, argv0, '\0');
    std::string exe = std::filesystem::read_symlink(proc + "/exe", ec).filename().string();
    return argv0.empty() ? exe : std::filesystem::path(argv0).filename().string();
  }

  void ReapForgotten() {
    for (auto it = forgotten_.begin(); it != forgotten_.end();) {
      int status = 0;
      if (waitpid(static_cast<pid_t>(*it), &status, WNOHANG) != 0) it = forgotten_.erase(it);
      else ++it;
    }
  }

  std::set<long long> children_, forgotten_;
  std::unordered_map<long long, int> ended_;
  QTimer reaper_;
};

#ifdef LUDORA_HAVE_XDO

class X11Processes : public PosixProcesses {
 public:
  explicit X11Processes(xdo_t* xdo) : xdo_(xdo), dpy_(xdo->xdpy) {
    // A window that went away between two calls is no reason to end the player.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~X11Processes() override { xdo_free(xdo_); }

  bool HasWindows() override { return true; }

  WindowId MainWindow(long long pid) override {
    if (pid <= 0) return 0;
    WindowId best = 0;
    int bestScore = 0;
    ForEachClient([&](Window w) {
      if (WindowPid(w) != pid) return;
      int score = HasProperty(w, "XdndAware") ? 2 : 1;
      if (score > bestScore) best = w, bestScore = score;
    });
    return best;
  }

  WindowId WindowByTitle(const std::string& title) override {
    WindowId found = 0;
    ForEachClient([&](Window w) {
      if (!found && AnsiSameText(Title(w), title)) found = w;
    });
    return found;
  }

  // The process a window says it belongs to, else the one the X server knows for its client
  // (programs of the X toolkit do not say it).
  long long WindowPid(WindowId w) override {
    if (long long pid = Cardinal(w, "_NET_WM_PID")) return pid;
#ifdef LUDORA_HAVE_XRES
    XResClientIdSpec query{static_cast<XID>(w), XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    long long pid = 0;
    if (XResQueryClientIds(dpy_, 1, &query, &count, &ids) == Success) {
      for (long i = 0; i < count && pid <= 0; ++i) pid = XResGetClientPid(&ids[i]);
      XResClientIdsDestroy(count, ids);
    }
    return pid > 0 ? pid : 0;
#else
    return 0;
#endif
  }

  bool GetRect(WindowId w, WindowRect& r) override {
    Window frame = Frame(w);
    XWindowAttributes a;
    if (!frame || !XGetWindowAttributes(dpy_, frame, &a)) return false;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy_, frame, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
    r = {x - a.border_width, y - a.border_width, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
    return true;
  }

  bool SetRect(WindowId w, const WindowRect& r) override {
    WindowRect outer, inner;
    XWindowAttributes a;
    if (!GetRect(w, outer) || !XGetWindowAttributes(dpy_, w, &a)) return false;
    int dw = outer.width - a.width, dh = outer.height - a.height;
    XMoveResizeWindow(dpy_, w, r.left, r.top, std::max(1, r.width - dw), std::max(1, r.height - dh));
    XSync(dpy_, False);
    // A window manager carries the request out on its own time: wait a moment for it. Some
    // place the frame's inside where the request says: the frame's edge is moved there then.
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < 40 && GetRect(w, inner); ++i) {
        if (inner.left == r.left && inner.top == r.top && inner.width == r.width && inner.height == r.height) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (pass > 0 || (inner.left == r.left && inner.top == r.top)) break;
      XMoveWindow(dpy_, w, 2 * r.left - inner.left, 2 * r.top - inner.top);
      XSync(dpy_, False);
    }
    return true;
  }

  bool WorkArea(WindowRect& r) override {
    Window root = DefaultRootWindow(dpy_);
    std::vector<long> area = Cardinals(root, "_NET_WORKAREA");
    if (area.size() >= 4) {
      r = {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]), static_cast<int>(area[3])};
      return true;
    }
    r = {0, 0, DisplayWidth(dpy_, DefaultScreen(dpy_)), DisplayHeight(dpy_, DefaultScreen(dpy_))};
    return true;
  }

  bool SetShowState(WindowId w, int state) override {
    if (!Valid(w)) return false;
    if (state == 1) XIconifyWindow(dpy_, w, DefaultScreen(dpy_));
    else if (state == 2) XWithdrawWindow(dpy_, w, DefaultScreen(dpy_));
    else {
      // The frame goes up: a hosted window stays under the panels of its host.
      XMapWindow(dpy_, w);
      XRaiseWindow(dpy_, Frame(w));
      if (state == 3) WmState(w, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    }
    XSync(dpy_, False);
    return true;
  }

  bool Raise(WindowId w, bool activate) override {
    if (!Valid(w)) return false;
    XMapWindow(dpy_, w);
    XRaiseWindow(dpy_, Frame(w));
    if (activate) {
      Activate(w);
      XSync(dpy_, False);
      XWindowAttributes a;
      if (XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable) XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    }
    XSync(dpy_, False);
    return true;
  }

  bool Lower(WindowId w) override {
    if (!Valid(w)) return false;
    XLowerWindow(dpy_, Frame(w));
    XSync(dpy_, False);
    return true;
  }

  // A disabled window gets a transparent input window over it that keeps the pointer's
  // buttons and keys from reaching it.
  bool SetEnabled(WindowId w, bool enabled) override {
    if (!Valid(w)) return false;
    auto it = shields_.find(w);
    if (enabled) {
      if (it != shields_.end()) {
        XDestroyWindow(dpy_, it->second);
        shields_.erase(it);
      }
    } else if (it == shields_.end()) {
      XSetWindowAttributes attrs{};
      attrs.do_not_propagate_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | PointerMotionMask;
      Window shield = XCreateWindow(dpy_, w, 0, 0, 10000, 10000, 0, 0, InputOnly, CopyFromParent, CWDontPropagate, &attrs);
      XMapRaised(dpy_, shield);
      shields_[w] = shield;
    }
    XSync(dpy_, False);
    return true;
  }

  bool RequestClose(WindowId w) override {
    if (!Valid(w)) return false;
    Atom del = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int n = 0;
    bool polite = false;
    if (XGetWMProtocols(dpy_, w, &protocols, &n)) {
      polite = std::find(protocols, protocols + n, del) != protocols + n;
      XFree(protocols);
    }
    if (polite) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(del);
      e.xclient.data.l[1] = CurrentTime;
      XSendEvent(dpy_, w, False, NoEventMask, &e);
    } else {
      XKillClient(dpy_, w);
    }
    XSync(dpy_, False);
    return true;
  }

  bool Reparent(WindowId w, WindowId parent, const WindowRect& r) override {
    if (!Valid(w)) return false;
    Window target = parent ? parent : DefaultRootWindow(dpy_);
    XWithdrawWindow(dpy_, w, DefaultScreen(dpy_));
    XSync(dpy_, False);
    // The window manager lets go of the window when it sees it withdrawn and may put it back
    // on the desktop meanwhile: the move is made again until it holds.
    for (int attempt = 0; attempt < 10; ++attempt) {
      XReparentWindow(dpy_, w, target, r.left, r.top);
      XMoveResizeWindow(dpy_, w, r.left, r.top, std::max(1, r.width), std::max(1, r.height));
      if (parent) {
        // Under the host's own children (the panel over a size box).
        XMapWindow(dpy_, w);
        XLowerWindow(dpy_, w);
      } else {
        XMapRaised(dpy_, w);
      }
      XSync(dpy_, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Window root, parent, *children = nullptr;
      unsigned n = 0;
      if (XQueryTree(dpy_, w, &root, &parent, &children, &n)) {
        if (children) XFree(children);
        if (parent == target) return true;
      }
    }
    return false;
  }

  // The pointer's presses are watched as raw events of the input extension on the root
  // window: they reach every client that asks, without a grab that would hold the pointer
  // while the player is busy.
  void FocusOnClick(WindowId w, bool on) override {
    if (!on) {
      focusOnClick_.erase(w);
      return;
    }
    focusOnClick_.insert(w);
    if (!pressWatch_ && WatchPresses()) {
      pressWatch_ = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy_), QSocketNotifier::Read);
      QObject::connect(pressWatch_.get(), &QSocketNotifier::activated, [this] { HandleEvents(); });
      // Events read while waiting for other answers sit in the queue without waking the socket.
      pressPoll_.setInterval(100);
      QObject::connect(&pressPoll_, &QTimer::timeout, [this] { HandleEvents(); });
      pressPoll_.start();
    }
  }

  bool TypeKeys(WindowId w, const std::vector<KeyAction>& keys, std::string& error) override {
    if (!Valid(w)) {
      error = "no window";
      return false;
    }
    Raise(w, true);
    // Keys go where the focus is: wait a moment for the window to take it.
    for (int i = 0; i < 40; ++i) {
      Window focus;
      int revert;
      XGetInputFocus(dpy_, &focus, &revert);
      if (focus == w || IsAncestor(w, focus)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Keys the keyboard map lacks (accented letters on a plain layout) get a spare key code
    // of their own first, kept for later: programs then read them as any other key.
    bool remapped = false;
    for (const KeyAction& k : keys) {
      KeySym sym = XStringToKeysym(KeysymName(k.key).c_str());
      if (sym != NoSymbol && XKeysymToKeycode(dpy_, sym) == 0) remapped |= BindSpareKeycode(sym);
    }
    if (remapped) {
      XSync(dpy_, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (const KeyAction& k : keys) {
      std::string name = KeysymName(k.key);
      if (name.empty() || XStringToKeysym(name.c_str()) == NoSymbol) {
        error = "unknown key " + k.key;
        return false;
      }
      int rc = k.kind == KeyAction::Press     ? xdo_send_keysequence_window_down(xdo_, CURRENTWINDOW, name.c_str(), 0)
               : k.kind == KeyAction::Release ? xdo_send_keysequence_window_up(xdo_, CURRENTWINDOW, name.c_str(), 0)
                                              : xdo_send_keysequence_window(xdo_, CURRENTWINDOW, name.c_str(), 12000);
      if (rc != 0) {
        error = "the key " + k.key + " could not be typed";
        return false;
      }
    }
    XSync(dpy_, False);
    return true;
  }

  // The drag-and-drop protocol of X11 (XDND), played by a window of ours that offers the files
  // as a list of file: addresses. An empty error
  // means the window takes no drops.
  bool DropFiles(WindowId w, const std::vector<std::string>& files, std::string& error) override {
    error.clear();
    std::vector<long> version = Atoms(w, "XdndAware");
    if (!Valid(w) || version.empty() || version[0] < 3) return false;
    long protocol = std::min<long>(version[0], 5);
    std::string uris;
    for (const std::string& f : files) uris += QUrl::fromLocalFile(QFileInfo(QString::fromStdString(f)).absoluteFilePath()).toEncoded().toStdString() + "\r\n";
    Window root = DefaultRootWindow(dpy_);
    Window source = XCreateSimpleWindow(dpy_, root, -10, -10, 1, 1, 0, 0, 0);
    Atom selection = XInternAtom(dpy_, "XdndSelection", False), uriList = XInternAtom(dpy_, "text/uri-list", False);
    Atom copy = XInternAtom(dpy_, "XdndActionCopy", False);
    XSetSelectionOwner(dpy_, selection, source, CurrentTime);
    // Toolkits hand a drop to the part of the window under its point: the middle of the window
    // (its main area, where a person would drop) rather than its top-left corner.
    XWindowAttributes a;
    XGetWindowAttributes(dpy_, w, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy_, w, root, a.width / 2, a.height / 2, &x, &y, &child);
    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = XInternAtom(dpy_, type, False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(source);
      e.xclient.data.l[1] = l1;
      e.xclient.data.l[2] = l2;
      e.xclient.data.l[3] = l3;
      e.xclient.data.l[4] = l4;
      XSendEvent(dpy_, w, False, NoEventMask, &e);
      XFlush(dpy_);
    };
    // Waits for a message of that type to our window, answering requests for the files meanwhile.
    auto await = [&](const char* type, XClientMessageEvent& got) {
      Atom want = XInternAtom(dpy_, type, False);
      for (int i = 0; i < 300; ++i) {
        while (XPending(dpy_) > 0) {
          XEvent e;
          XNextEvent(dpy_, &e);
          if (e.type == ClientMessage && e.xclient.window == source && e.xclient.message_type == want) {
            got = e.xclient;
            return true;
          }
          if (e.type == SelectionRequest && e.xselectionrequest.owner == source) AnswerSelection(e.xselectionrequest, uriList, uris);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return false;
    };
    send("XdndEnter", protocol << 24, static_cast<long>(uriList), 0, 0);
    send("XdndPosition", 0, (static_cast<long>(x) << 16) | (y & 0xFFFF), CurrentTime, static_cast<long>(copy));
    XClientMessageEvent status{}, finished{};
    bool accepted = await("XdndStatus", status) && (status.data.l[1] & 1);
    if (accepted) {
      send("XdndDrop", 0, CurrentTime, 0, 0);
      // Programs that speak an older version send no end: the files have been asked for then.
      if (!await("XdndFinished", finished) && protocol >= 5) error = "the drop was not finished";
    } else {
      send("XdndLeave", 0, 0, 0, 0);
    }
    XDestroyWindow(dpy_, source);
    XSync(dpy_, False);
    return accepted && error.empty();
  }

 private:
  // A key of one character: its keysym's name (xdo reads names; "+" would split a sequence).
  static std::string KeysymName(const std::string& key) {
    if (key.size() == 1) {
      const char* n = XKeysymToString(static_cast<KeySym>(static_cast<unsigned char>(key[0])));
      return n ? n : std::string();
    }
    return key;
  }

  bool BindSpareKeycode(KeySym sym) {
    int low = 0, high = 0, per = 0;
    XDisplayKeycodes(dpy_, &low, &high);
    KeySym* map = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(low), high - low + 1, &per);
    if (!map) return false;
    int spare = 0;
    for (int code = high; code >= low && !spare; --code) {
      bool empty = true;
      for (int j = 0; j < per && empty; ++j) empty = map[(code - low) * per + j] == NoSymbol;
      if (empty) spare = code;
    }
    XFree(map);
    if (!spare) return false;
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(dpy_, spare, 2, both, 1);
    return true;
  }

  bool WatchPresses() {
    int event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(dpy_, "XInputExtension", &xiOpcode_, &event, &error) || XIQueryVersion(dpy_, &major, &minor) != Success)
      return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(dpy_, DefaultRootWindow(dpy_), &mask, 1);
    XFlush(dpy_);
    return true;
  }

  void HandleEvents() {
    bool pressed = false;
    while (XPending(dpy_) > 0) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (ev.xcookie.type != GenericEvent || ev.xcookie.extension != xiOpcode_ || !XGetEventData(dpy_, &ev.xcookie)) continue;
      pressed |= ev.xcookie.evtype == XI_RawButtonPress;
      XFreeEventData(dpy_, &ev.xcookie);
    }
    if (pressed && !focusOnClick_.empty()) FocusUnderPointer();
  }

  // A press in a hosted window gives it the keyboard focus; a press elsewhere in the window that
  // holds the hosted window with the focus gives the focus back to that window.
  void FocusUnderPointer() {
    std::vector<Window> under;  // from the top-level window down to the innermost one
    Window at = DefaultRootWindow(dpy_);
    for (int depth = 0; depth < 32; ++depth) {
      Window root, child = None;
      int rx, ry, x, y;
      unsigned mask;
      if (!XQueryPointer(dpy_, at, &root, &child, &rx, &ry, &x, &y, &mask) || child == None) break;
      under.push_back(at = child);
    }
    for (Window w : under)
      if (focusOnClick_.count(w)) {
        XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
        XFlush(dpy_);
        return;
      }
    Window focus;
    int revert;
    XGetInputFocus(dpy_, &focus, &revert);
    Window hosted = None;
    for (WindowId w : focusOnClick_)
      if (IsAncestor(w, focus)) hosted = w;
    if (hosted == None || under.empty()) return;
    // The holder: the window manager's client window (the one with WM_STATE) on the way down,
    // else the top-level window itself.
    Window holder = under.front();
    for (Window w : under)
      if (HasProperty(w, "WM_STATE")) {
        holder = w;
        break;
      }
    if (IsAncestor(holder, hosted)) {
      XSetInputFocus(dpy_, holder, RevertToParent, CurrentTime);
      XFlush(dpy_);
    }
  }

  void AnswerSelection(const XSelectionRequestEvent& req, Atom uriList, const std::string& uris) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    reply.xselection.property = None;
    Atom targets = XInternAtom(dpy_, "TARGETS", False);
    Atom property = req.property != None ? req.property : req.target;
    if (req.target == uriList) {
      XChangeProperty(dpy_, req.requestor, property, uriList, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
      reply.xselection.property = property;
    } else if (req.target == targets) {
      Atom offered[2] = {targets, uriList};
      XChangeProperty(dpy_, req.requestor, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(offered), 2);
      reply.xselection.property = property;
    }
    XSendEvent(dpy_, req.requestor, False, NoEventMask, &reply);
    XFlush(dpy_);
  }

  bool Valid(WindowId w) {
    XWindowAttributes a;
    return w && XGetWindowAttributes(dpy_, w, &a);
  }

  bool IsAncestor(Window ancestor, Window w) {
    for (int depth = 0; w && depth < 16; ++depth) {
      if (w == ancestor) return true;
      Window root, parent, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(dpy_, w, &root, &parent, &children, &n)) return false;
      if (children) XFree(children);
      if (parent == root) return false;
      w = parent;
    }
    return false;
  }

  // The top-level window holding w (the window manager's frame, or w itself).
  Window Frame(Window w) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    for (int depth = 0; depth < 16; ++depth) {
      if (!XQueryTree(dpy_, w, &root, &parent, &children, &n)) return 0;
      if (children) XFree(children);
      if (parent == root || !parent) return w;
      w = parent;
    }
    return w;
  }

  // Every client window: the children of the root, and of the window manager's frames.
  template <typename F>
  void ForEachClient(F f) {
    Window root = DefaultRootWindow(dpy_), r, p, *top = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, root, &r, &p, &top, &n)) return;
    for (unsigned i = 0; i < n; ++i) {
      if (IsClient(top[i])) {
        f(top[i]);
        continue;
      }
      Window* inner = nullptr;
      unsigned m = 0;
      if (XQueryTree(dpy_, top[i], &r, &p, &inner, &m)) {
        for (unsigned j = 0; j < m; ++j)
          if (IsClient(inner[j])) f(inner[j]);
        if (inner) XFree(inner);
      }
    }
    if (top) XFree(top);
  }

  // A program's own top-level window (not a frame of the window manager).
  bool IsClient(Window w) { return HasProperty(w, "WM_STATE") || HasProperty(w, "_NET_WM_PID") || HasProperty(w, "WM_CLASS"); }

  bool HasProperty(Window w, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Atom atom = XInternAtom(dpy_, name, True);
    if (atom == None) return false;
    if (XGetWindowProperty(dpy_, w, atom, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data) != Success)
      return false;
    if (data) XFree(data);
    return type != None;
  }

  // The 32-bit values of a window property of that type (none when the window has no such property).
  std::vector<long> Longs(Window w, const char* name, Atom propertyType) {
    std::vector<long> out;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Atom atom = XInternAtom(dpy_, name, True);  // no atom yet: no window has the property
    if (atom != None &&
        XGetWindowProperty(dpy_, w, atom, 0, 64, False, propertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
      auto* values = reinterpret_cast<long*>(data);
      out.assign(values, values + count);
    }
    if (data) XFree(data);
    return out;
  }
  std::vector<long> Cardinals(Window w, const char* name) { return Longs(w, name, XA_CARDINAL); }
  std::vector<long> Atoms(Window w, const char* name) { return Longs(w, name, XA_ATOM); }

  long long Cardinal(Window w, const char* name) {
    std::vector<long> v = Cardinals(w, name);
    return v.empty() ? 0 : v[0];
  }

  std::string Title(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(dpy_, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data) {
      title = Utf8ToAnsi(std::string(reinterpret_cast<char*>(data), count));
      XFree(data);
      return title;
    }
    char* name = nullptr;
    if (XFetchName(dpy_, w, &name) && name) {
      title = name;
      XFree(name);
    }
    return title;
  }

  void WmState(Window w, const char* a, const char* b) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy_, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(dpy_, a, False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(dpy_, b, False));
    XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }

  // Asks the window manager to activate the window (as a pager does, which window managers obey
  // without the focus-stealing rules meant for programs); without one, nobody answers and the
  // input focus set after it does the work.
  void Activate(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // a pager's request
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }

  xdo_t* xdo_;
  Display* dpy_;
  std::unordered_map<WindowId, Window> shields_;
  std::set<WindowId> focusOnClick_;
  int xiOpcode_ = 0;
  std::unique_ptr<QSocketNotifier> pressWatch_;
  QTimer pressPoll_;
};

#endif

}  // namespace

std::unique_ptr<ProcessService> CreateProcessService() {
#ifdef LUDORA_HAVE_XDO
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (xdo_t* xdo = xdo_new(nullptr)) return std::make_unique<X11Processes>(xdo);
  }
#endif
  return std::make_unique<PosixProcesses>();
}

}  // namespace ludora
