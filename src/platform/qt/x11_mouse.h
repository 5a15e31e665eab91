// The mouse pointer of a real display: X11 (the Qt platform "xcb") moves the pointer with a
// pointer warp and clicks through the XTest extension, so the click reaches whatever window lies
// under the pointer as a person's would. Elsewhere (offscreen, Wayland) every call answers that
// it is not available.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/services/mouse.h"

namespace ludora {

class X11Mouse : public MouseService {
 public:
  // pageArea: the widget whose top-left corner is (0, 0) of the scripts' coordinates.
  explicit X11Mouse(QWidget* pageArea) : pageArea_(pageArea) {}
  // True when the platform is xcb with its display open (and, for buttons, XTest present).
  static bool Available();

  bool GetPos(int& x, int& y) override;
  bool SetPos(int x, int y) override;
  bool SendButton(bool down) override;

 private:
  QPoint Origin() const;  // the page area's top-left corner in X11 screen pixels
  QPointer<QWidget> pageArea_;
};

}  // namespace ludora
