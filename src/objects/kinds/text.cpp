#include "objects/kinds/text.h"

namespace ludora {

TLudoraText::TLudoraText(QWidget* parent) : TLudoraDragObj(parent, 8) {}

bool TLudoraText::SetCaptionText(const std::string& text) {
  SetTxt(text);
  update();
  return true;
}

}  // namespace ludora
