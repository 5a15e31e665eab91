// The text object.
#pragma once

#include "objects/base/drag_obj.h"

namespace ludora {

// Formatted text label (its own painting comes with the text objects).
class TLudoraText : public TLudoraDragObj {
  Q_OBJECT
 public:
  explicit TLudoraText(QWidget* parent);
  std::optional<std::string> CaptionText() const override { return txt_; }
  bool SetCaptionText(const std::string& text) override;
};

}  // namespace ludora
