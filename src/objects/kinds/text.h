// The text object.
#pragma once

#include "objects/base/drag_obj.h"

namespace ludora {

// Formatted text label (its own painting comes with the text objects).
class TLudoraText : public TLudoraDragObj {
  Q_OBJECT
 public:
  explicit TLudoraText(QWidget* parent);
};

}  // namespace ludora
