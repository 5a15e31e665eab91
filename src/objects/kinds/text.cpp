#include "objects/kinds/text.h"

namespace ludora {

TLudoraText::TLudoraText(QWidget* parent) : TLudoraDragObj(parent, 8) {}

}  // namespace ludora
