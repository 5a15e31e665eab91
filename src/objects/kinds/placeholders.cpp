#include "objects/kinds/placeholders.h"

namespace ludora {

TLudoraWebBrowser::TLudoraWebBrowser(QWidget* parent) : TLudoraObj(parent, 14) {}
TLudoraFlash::TLudoraFlash(QWidget* parent) : TLudoraObj(parent, 22) {}

}  // namespace ludora
