// The radio button: one of a set sharing a VarName, which holds the caption of the one chosen.
#pragma once

#include "objects/kinds/check_box.h"

namespace ludora {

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
