// The mouse pointer as scripts drive it (GetMousePos, SetMousePos, ClickMouse).
#pragma once

namespace ludora {

class MouseService {
 public:
  virtual ~MouseService() = default;
  // The pointer position in page-area coordinates; false when it cannot be known here.
  virtual bool GetPos(int& x, int& y) = 0;
  virtual bool SetPos(int x, int y) = 0;
  // A left button press (down) or release, sent to the window under the pointer at the
  // pointer's position in that window.
  virtual bool SendButton(bool down) = 0;
};

// No pointer to drive: every call answers that it is not available.
class NullMouse : public MouseService {
 public:
  bool GetPos(int&, int&) override { return false; }
  bool SetPos(int, int) override { return false; }
  bool SendButton(bool) override { return false; }
};

}  // namespace ludora
