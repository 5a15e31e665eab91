// The group: a holder of objects without a look of its own, as large as its members reach.
#pragma once

#include "objects/base/ludora_obj.h"

namespace ludora {

class TLudoraGroup : public TLudoraRepositor {
  Q_OBJECT
 public:
  explicit TLudoraGroup(QWidget* parent);
  void LayoutFromMembers() override;

 protected:
  bool GetIsTransparent() const override { return true; }
  void PaintObject(QPainter&) override {}
};

}  // namespace ludora
