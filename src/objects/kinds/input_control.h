// The base of the kinds that wrap a standard control (edit field, list box, combo box): the
// bound variable, the hot key, and the inner control that fills the object, takes the object's
// colours and font, has no frame of its own and is the tab stop.
#pragma once

#include <string>

#include "objects/base/ludora_obj.h"

namespace ludora {

class TLudoraInputObj : public TLudoraObj {
  Q_OBJECT
 public:
  using TLudoraObj::TLudoraObj;
  bool SetProperty(std::string_view name, const PropValue& value) override;

  const std::string& VarName() const { return varName_; }
  int HotKey() const override { return hotKey_; }
  void HotKeyPressed() override;
  QWidget* InnerControl() const override { return inner_; }
  const std::string& ChangeAction() const { return changeAction_; }

 protected:
  // Takes w as the inner control: colours, font, no frame, focus by tab and click.
  void SetInner(QWidget* w);
  // Colours and font of the object passed on to the inner control.
  void StyleInner();
  // The inner control's place in the client area (the outline left free).
  virtual void LayoutInner();
  // The selection shows only while the inner control has the focus.
  virtual bool HidesSelection() const { return false; }
  QRect ClientRect() const;
  void UpdateTabStop() override;
  void FontChanged() override;
  void FillChanged() override;
  void LineChanged() override;
  void SetEnabledState(bool v) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  // The variable is the one this object is bound to (an upper-case "[NAME]").
  bool IsBoundVariable(const std::string& upperRef) const;

  QWidget* inner_ = nullptr;
  std::string varName_;
  std::string changeAction_;
  int hotKey_ = 0;
  bool useXPTheme_ = false;
};

}  // namespace ludora
