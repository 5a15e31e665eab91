#include "platform/qt/x11_mouse.h"

#include <QGuiApplication>
#include <QtMath>

#ifdef LUDORA_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

namespace ludora {

QPoint X11Mouse::Origin() const {
  if (!pageArea_) return {};
  const qreal ratio = pageArea_->devicePixelRatioF();
  QPoint p = pageArea_->mapToGlobal(QPoint(0, 0));
  return QPoint(qRound(p.x() * ratio), qRound(p.y() * ratio));
}

#ifdef LUDORA_HAVE_XTEST

namespace {

Display* XDisplay() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

}  // namespace

bool X11Mouse::Available() { return XDisplay() != nullptr; }

bool X11Mouse::GetPos(int& x, int& y) {
  Display* d = XDisplay();
  if (!d) return false;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  // The pointer is in the screen's pixels, the page in the publication's (a scaled display).
  const QPoint o = Origin();
  const qreal ratio = pageArea_ ? pageArea_->devicePixelRatioF() : 1;
  x = qFloor((rx - o.x()) / ratio);
  y = qFloor((ry - o.y()) / ratio);
  return true;
}

bool X11Mouse::SetPos(int x, int y) {
  Display* d = XDisplay();
  if (!d) return false;
  const QPoint o = Origin();
  const qreal ratio = pageArea_ ? pageArea_->devicePixelRatioF() : 1;
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, o.x() + qRound(x * ratio), o.y() + qRound(y * ratio));
  XFlush(d);
  return true;
}

bool X11Mouse::SendButton(bool down) {
  Display* d = XDisplay();
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!d || !XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) return false;
  XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
  XFlush(d);
  return true;
}

#else  // built without X11 and XTest: no pointer to drive

bool X11Mouse::Available() { return false; }
bool X11Mouse::GetPos(int&, int&) { return false; }
bool X11Mouse::SetPos(int, int) { return false; }
bool X11Mouse::SendButton(bool) { return false; }

#endif

}  // namespace ludora
