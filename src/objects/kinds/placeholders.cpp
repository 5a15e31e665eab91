#include "objects/kinds/placeholders.h"

namespace ludora {

TLudoraWebBrowser::TLudoraWebBrowser(QWidget* parent) : TLudoraObj(parent, 14) {}

}  // namespace ludora
