/*
 * Constructs the three placeholder kinds; each passes only its parent and its own kind number to
 * the common object base.
 */
#include "objects/kinds/placeholders.h"

namespace ludora {

TLudoraMediaPlayer::TLudoraMediaPlayer(QWidget* parent) : TLudoraObj(parent, 18) {}
TLudoraAnimator::TLudoraAnimator(QWidget* parent) : TLudoraObj(parent, 19) {}
TLudoraFlash::TLudoraFlash(QWidget* parent) : TLudoraObj(parent, 22) {}

}  // namespace ludora
