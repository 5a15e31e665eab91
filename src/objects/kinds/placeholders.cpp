#include "objects/kinds/placeholders.h"

namespace ludora {

TLudoraEditField::TLudoraEditField(QWidget* parent) : TLudoraObj(parent, 9) {}
TLudoraListBox::TLudoraListBox(QWidget* parent) : TLudoraObj(parent, 10) {}
TLudoraComboBox::TLudoraComboBox(QWidget* parent) : TLudoraObj(parent, 11) {}
TLudoraWebBrowser::TLudoraWebBrowser(QWidget* parent) : TLudoraObj(parent, 14) {}
TLudoraTrackBar::TLudoraTrackBar(QWidget* parent) : TLudoraObj(parent, 16) {}
TLudoraMediaPlayer::TLudoraMediaPlayer(QWidget* parent) : TLudoraObj(parent, 18) {}
TLudoraAnimator::TLudoraAnimator(QWidget* parent) : TLudoraObj(parent, 19) {}
TLudoraFlash::TLudoraFlash(QWidget* parent) : TLudoraObj(parent, 22) {}

}  // namespace ludora
