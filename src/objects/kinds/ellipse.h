// The ellipse.
#pragma once

#include "objects/base/ludora_obj.h"

namespace ludora {

// The ellipse object, painted by DrawShape.
class TLudoraCircle : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraCircle(QWidget* parent) : TLudoraObj(parent, 6) {}

 protected:
  // Always true, whatever fill the ellipse has.
  bool GetIsTransparent() const override { return true; }
  void DrawShape(QPainter& p) override;
};

}  // namespace ludora
