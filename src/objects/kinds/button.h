// The base of push buttons, check boxes and radio buttons: states, clicks by mouse and keys,
// caption, auto size, focus.
#pragma once

#include <functional>
#include <string>

#include <QColor>
#include <QStyle>

#include "objects/base/ludora_obj.h"

namespace ludora {

enum TLudoraBtnStates { ldbsUp = 0, ldbsDown = 1, ldbsGrayed = 2 };
enum TLudoraBtnStyles { bsStandard = 0, bsStandardBknd = 1, bsToggle = 2, bsRadio = 3 };
enum TLudoraButtonImageStyles { ldbsNone = 0, ldbsLibrary = 1, ldbsIndividual = 2 };

// Box of check boxes and radio buttons, and the spacing between box and caption.
inline constexpr int kCheckBoxSize = 13;
inline constexpr int kCheckBoxSpacing = 4;

class TLudoraButton : public TLudoraObj {
  Q_OBJECT
 public:
  TLudoraButton(QWidget* parent, int objType);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void Loaded() override;

  bool StandAlone() const { return standAlone_; }
  void SetStandAlone(bool v) { standAlone_ = v; }
  int Alignment() const { return alignment_; }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  int InitialState() const { return initialState_; }
  int ButtonStyle() const { return buttonStyle_; }
  int HotKey() const override { return hotKey_; }
  const std::string& VarName() const { return varName_; }
  bool UseXPTheme() const { return useXPTheme_; }
  virtual void SetUseXPTheme(bool v);
  const std::string& ClickAction() const { return clickAction_; }
  // The owner's click handler of a stand-alone button.
  std::function<void()> OnOwnerClick;

  // Visual state: 0 up, 1 down (checked), 2 over (push buttons) or pressing.
  int State() const { return state_; }
  bool Pressed() const { return pressed_; }
  // The caption as drawn: variables substituted, "^" as the mnemonic.
  std::string Caption() const;
  virtual void DoClick();
  void HotKeyPressed() override;
  void HandleMessage(const ObjMessage& m) override;
  // AutoSize: the size the caption asks for.
  QSize AutoSizeExtent() const;

  void MouseEnter() override;
  void MouseLeave() override;

  std::optional<std::string> CaptionText() const override { return txt_; }
  bool SetCaptionText(const std::string& text) override;

 protected:
  bool Themed() const;
  // The themed check-box or radio-button mark for the state and the mouse.
  void DrawThemedIndicator(QPainter& p, const QRect& box, QStyle::PrimitiveElement element);
  void SetState(int s);
  // The press (down) and release (up) of the left button at a point of the object.
  void PressAt();
  void ReleaseAt(bool inside);
  // A click from the keyboard: press, wait, release inside.
  void KeyClick(int waitMs);
  void UpdateTabStop() override;
  void FontChanged() override;
  void DoAutoSize();
  void DrawFocus(QPainter& p, const QRect& r);

  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

  bool standAlone_ = false;
  int alignment_ = 2;
  bool autoSize_ = false;
  int initialState_ = ldbsUp;
  int buttonStyle_ = bsStandard;
  int hotKey_ = 0;
  std::string varName_;
  bool useXPTheme_ = true;
  std::string clickAction_;
  int state_ = 0;
  int savedState_ = 0;
  bool pressed_ = false;
  QRect focusRect_;
};

// The classic look shared by the button kinds.
namespace buttonlook {
inline constexpr QRgb kShadow = 0xFF808080u;
inline constexpr QRgb kWhite = 0xFFFFFFFFu;
inline constexpr int kTextFlags = Qt::TextShowMnemonic | Qt::TextSingleLine;
// A 3-D frame `width` pixels wide: topLeft colour on the top and left, bottomRight on the others.
void Frame3D(QPainter& p, const QRect& r, int width, QColor topLeft, QColor bottomRight);
}  // namespace buttonlook

}  // namespace ludora
