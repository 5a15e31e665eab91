// The rounded rectangle.
#pragma once

#include "objects/base/ludora_obj.h"

namespace ludora {

class TLudoraRoundRect : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraRoundRect(QWidget* parent) : TLudoraObj(parent, 17) {}

 protected:
  // Always reports transparent; DrawShape leaves the corners outside the rounded outline
  // unpainted.
  bool GetIsTransparent() const override { return true; }
  void DrawShape(QPainter& p) override;
};

}  // namespace ludora
