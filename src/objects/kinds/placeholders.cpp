#include "objects/kinds/placeholders.h"

namespace ludora {

TLudoraWebBrowser::TLudoraWebBrowser(QWidget* parent) : TLudoraObj(parent, 14) {}
TLudoraMediaPlayer::TLudoraMediaPlayer(QWidget* parent) : TLudoraObj(parent, 18) {}
TLudoraAnimator::TLudoraAnimator(QWidget* parent) : TLudoraObj(parent, 19) {}

}  // namespace ludora
