#include "objects/kinds/placeholders.h"

namespace ludora {

TBaseArticle::TBaseArticle(QWidget* parent, int type) : TLudoraObj(parent, type) {}
TLudoraArticle::TLudoraArticle(QWidget* parent) : TBaseArticle(parent, 2) {}
TLudoraLinkedArticle::TLudoraLinkedArticle(QWidget* parent) : TBaseArticle(parent, 24) {}
TLudoraWebBrowser::TLudoraWebBrowser(QWidget* parent) : TLudoraObj(parent, 14) {}
TLudoraMediaPlayer::TLudoraMediaPlayer(QWidget* parent) : TLudoraObj(parent, 18) {}
TLudoraAnimator::TLudoraAnimator(QWidget* parent) : TLudoraObj(parent, 19) {}
TLudoraFlash::TLudoraFlash(QWidget* parent) : TLudoraObj(parent, 22) {}

}  // namespace ludora
