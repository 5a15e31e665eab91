/*
 * Shows a picture in a pop-up at its own size. The constructor can mask out the picture's key
 * colour. Reveal grabs the screen under the window and plays a page transition from that grab to
 * the picture. paintEvent always draws shown_, which holds the grab during the effect and the
 * picture otherwise.
 */
#include "app/popups/popup_image.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "pages/qt/transitions.h"

namespace ludora {

TPopUpImage::TPopUpImage(QWidget* owner, const QImage& picture, bool transparent)
    : TPopUpPalette(owner), picture_(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
  resize(picture_.size());
  if (transparent && !picture_.isNull()) {
    // The automatic transparent colour: the bottom-left pixel's.
    QRgb key = picture_.pixel(0, picture_.height() - 1);
    QImage mask = picture_.createMaskFromColor(key, Qt::MaskInColor);
    setMask(QBitmap::fromImage(mask));
  }
  shown_ = picture_;
}

void TPopUpImage::Reveal(const std::string& effect, int speed) {
  if (effect.empty() || FindTransitionEffect(effect) < 0) return;
  // What the screen shows beneath the window, before the window shows.
  QScreen* screen = QGuiApplication::screenAt(geometry().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  QImage under;
  if (screen) {
    // grabWindow takes coordinates relative to the screen, so the global geometry is translated
    // first.
    QRect local = geometry().translated(-screen->geometry().topLeft());
    under = screen->grabWindow(0, local.x(), local.y(), width(), height()).toImage();
  }
  // A failed or clipped grab is replaced by black of the picture's size, so both transition images
  // match.
  if (under.size() != picture_.size()) {
    under = QImage(picture_.size(), QImage::Format_ARGB32_Premultiplied);
    under.fill(Qt::black);
  }
  shown_ = under.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  show();
  // A synchronous repaint puts the grabbed screen in the window before the effect starts, so the
  // picture never flashes up first.
  repaint();
  PlayTransition(this, rect(), nullptr, 1, std::to_string(speed), effect, shown_, picture_);
  // Once the transition ends, the window shows the picture.
  shown_ = picture_;
  update();
}

void TPopUpImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, shown_);
}

}  // namespace ludora
