// The check box: a box with a tick and a caption; its VarName holds "Checked" or nothing.
#pragma once

#include "objects/kinds/button.h"

namespace ludora {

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

}  // namespace ludora
