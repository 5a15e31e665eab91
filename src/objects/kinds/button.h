// Push buttons, check boxes and radio buttons.
#pragma once

#include <QStyle>
#include <functional>
#include <memory>
#include <string>

#include "objects/base/ludora_obj.h"

namespace ludora {

class Picture;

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

class TLudoraPushBtn : public TLudoraButton {
  Q_OBJECT
 public:
  explicit TLudoraPushBtn(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void SetUseXPTheme(bool v) override;

  int ImageStyle() const { return imageStyle_; }
  bool SetImageStyle(int v);
  const std::string& LibImage() const { return libImage_; }
  bool OverlayText() const { return overlayText_; }
  bool DepressEffect() const { return depressEffect_; }
  int BevelWidth() const { return bevelWidth_; }
  const std::string& RClickAction() const { return rClickAction_; }
  bool DoubleBuffered() const { return doubleBuffered_; }
  // The picture the state shows, with its source rectangle (a third of a library strip).
  QImage StatePicture(int state, QRect* source);

  // Paints the button into p inside r; scale for printing (fonts and lengths).
  void PaintButton(QPainter& p, const QRect& r, double scale, bool printing);

 protected:
  bool GetIsTransparent() const override;
  void DrawShape(QPainter& p) override;
  void FillChanged() override { RecomputeFlags(); }
  void mouseReleaseEvent(QMouseEvent* e) override;
  void MouseEnterLook(bool enter);

 public:
  void MouseEnter() override;
  void MouseLeave() override;

 private:
  void RecomputeFlags();
  bool HasPicture() const;
  bool HasOverLook() const;
  QImage LoadState(const std::string& file, std::uint32_t transColor, std::string& key, QImage& slot);

  int imageStyle_ = ldbsNone;
  std::string libImage_, upImage_, downImage_, overImage_;
  std::uint32_t upTrans_ = 0x20000000u, downTrans_ = 0x20000000u, overTrans_ = 0x20000000u;
  bool overlayText_ = false;
  bool depressEffect_ = true;
  int bevelWidth_ = 2;
  std::string rClickAction_;
  bool doubleBuffered_ = false;
  // Loaded pictures (transparent colour applied) and the names they came from.
  std::string libKey_, upKey_, downKey_, overKey_;
  QImage libPic_, upPic_, downPic_, overPic_;
};

class TLudoraCheckBox : public TLudoraButton {
  Q_OBJECT
 public:
  explicit TLudoraCheckBox(QWidget* parent, int objType = 12);
  void DoClick() override;
  void HandleMessage(const ObjMessage& m) override;

 protected:
  bool GetIsTransparent() const override { return true; }
  void DrawShape(QPainter& p) override;
  virtual void DrawBox(QPainter& p, const QRect& box);
};

class TLudoraRadioBtn : public TLudoraCheckBox {
  Q_OBJECT
 public:
  explicit TLudoraRadioBtn(QWidget* parent);
  void DoClick() override;
  void HandleMessage(const ObjMessage& m) override;

 protected:
  void DrawBox(QPainter& p, const QRect& box) override;
};

}  // namespace ludora
