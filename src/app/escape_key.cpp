#include "app/escape_key.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <qguiapplication_platform.h>
#include <utility>
#include <vector>

#ifdef LUDORA_HAVE_X11
// Last: the X11 headers define names (KeyPress, None, Bool...) that Qt uses too.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace ludora {

#ifdef LUDORA_HAVE_X11
namespace {

Display* QtDisplay() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

// A window that went away meanwhile is no reason to stop: its error is ignored.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

struct EscapeWatch::Connection {
  Display* display = nullptr;
  KeyCode escape = 0;
  std::vector<Window> windows;
  std::optional<unsigned long> pressed;  // time of the last press

  ~Connection() {
    if (display) XCloseDisplay(display);
  }

  // A key press goes to the window of the focus (or the one inside it under the pointer) and
  // stops at the first one on the way up that some client asked it of: every window counts.
  void Select(Window w, long mask) {
    XSelectInput(display, w, mask);
    windows.push_back(w);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i) Select(children[i], mask);
      if (children) XFree(children);
    }
  }

  // Reads what the server sent, keeping whether Escape was pressed.
  void Drain() {
    while (XPending(display) > 0) {
      XEvent ev;
      XNextEvent(display, &ev);
      if (ev.type == KeyPress && ev.xkey.keycode == escape) pressed = ev.xkey.time;
    }
  }
};

EscapeWatch::EscapeWatch() = default;
EscapeWatch::~EscapeWatch() = default;

// The connection stays open between suspensions (mouse enter and leave scripts hold one each
// time); only what it asks for changes.
void EscapeWatch::Start() {
  Stop();
  if (!x_) {
    Display* qt = QtDisplay();
    if (!qt) return;
    auto c = std::make_unique<Connection>();
    c->display = XOpenDisplay(DisplayString(qt));
    if (!c->display) return;
    c->escape = XKeysymToKeycode(c->display, XK_Escape);
    x_ = std::move(c);
  }
  auto previous = XSetErrorHandler(IgnoreError);
  x_->Drain();  // what came before the suspension does not count
  x_->pressed.reset();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->internalWinId()) x_->Select(static_cast<Window>(w->internalWinId()), KeyPressMask);
  XSync(x_->display, False);
  XSetErrorHandler(previous);
}

void EscapeWatch::Stop() {
  if (!x_ || x_->windows.empty()) return;
  auto previous = XSetErrorHandler(IgnoreError);
  for (Window w : x_->windows) XSelectInput(x_->display, w, NoEventMask);
  x_->windows.clear();
  XSync(x_->display, False);
  XSetErrorHandler(previous);
  x_->pressed.reset();
}

std::optional<unsigned long> EscapeWatch::TakePress() {
  if (!x_ || x_->windows.empty()) return std::nullopt;
  auto previous = XSetErrorHandler(IgnoreError);
  x_->Drain();
  XSetErrorHandler(previous);
  return std::exchange(x_->pressed, std::nullopt);
}

bool EscapeKeyDown() {
  Display* display = QtDisplay();
  if (!display) return false;
  char keys[32];
  XQueryKeymap(display, keys);
  KeyCode code = XKeysymToKeycode(display, XK_Escape);
  return code != 0 && (keys[code / 8] & (1 << (code % 8)));
}

#else

struct EscapeWatch::Connection {};
EscapeWatch::EscapeWatch() = default;
EscapeWatch::~EscapeWatch() = default;
void EscapeWatch::Start() {}
void EscapeWatch::Stop() {}
std::optional<unsigned long> EscapeWatch::TakePress() { return std::nullopt; }
bool EscapeKeyDown() { return false; }

#endif

}  // namespace ludora
