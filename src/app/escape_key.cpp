#include "app/escape_key.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#ifdef LUDORA_HAVE_X11
// Last: the X11 headers define names (KeyPress, None, Bool...) that Qt uses too.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace ludora {

bool EscapeKeyDown() {
#ifdef LUDORA_HAVE_X11
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return false;
  char keys[32];
  XQueryKeymap(display, keys);
  KeyCode code = XKeysymToKeycode(display, XK_Escape);
  return code != 0 && (keys[code / 8] & (1 << (code % 8)));
#else
  return false;
#endif
}

}  // namespace ludora
