#include "pages/qt/background.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QBrush>
#include <QImage>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>

#include "pages/qt/colors.h"
#include "pages/qt/picturesource.h"

namespace ludora {

void PaintGradient(QPainter& canvas, const QRect& rect, std::uint32_t colour1, std::uint32_t colour2, int angle) {
  if (rect.isEmpty()) return;
  const std::uint32_t from = ResolveColor(colour1);
  const std::uint32_t to = ResolveColor(colour2);
  double channel[3];
  int target[3];
  int d = 0;
  for (int c = 0; c < 3; ++c) {
    channel[c] = static_cast<double>((from >> (8 * c)) & 0xFF);
    target[c] = static_cast<int>((to >> (8 * c)) & 0xFF);
    d = std::max(d, std::abs(target[c] - static_cast<int>(channel[c])));
  }
  if (d == 0) {
    canvas.fillRect(rect, ColorToQColor(from));
    return;
  }
  const bool rows = angle == G_Vert;
  const int lines = rows ? rect.height() : rect.width();
  const double step = static_cast<double>(d) / lines;
  // Vertical lines are collected into one row that is then repeated down the rectangle.
  QImage strip;
  if (!rows) {
    strip = QImage(lines, 1, QImage::Format_RGB32);
    if (strip.isNull()) return;
  }
  for (int i = 0; i < lines; ++i) {
    const QRgb colour = qRgb(static_cast<int>(std::lround(channel[0])), static_cast<int>(std::lround(channel[1])),
                             static_cast<int>(std::lround(channel[2])));
    if (rows)
      canvas.fillRect(QRect(rect.left(), rect.top() + i, rect.width(), 1), QColor(colour));
    else
      reinterpret_cast<QRgb*>(strip.scanLine(0))[i] = colour;
    // Every channel moves by the same step, also one that has passed its target.
    for (int c = 0; c < 3; ++c) {
      if (channel[c] < target[c])
        channel[c] = std::min(255.0, channel[c] + step);
      else if (channel[c] > target[c])
        channel[c] = std::max(0.0, channel[c] - step);
    }
  }
  if (!rows) {
    canvas.save();
    canvas.setBrushOrigin(rect.topLeft());
    canvas.fillRect(rect, QBrush(strip));
    canvas.restore();
  }
}

namespace {

QSize ScaledSize(const QSize& size, bool scaled, double vScale, double hScale) {
  if (!scaled) return size;
  auto round = [](double v) {
    if (!std::isfinite(v) || std::fabs(v) > 1e7) return 0;
    return static_cast<int>(std::lround(v));
  };
  return QSize(round(size.width() * hScale), round(size.height() * vScale));
}

// Paints a widget at "at" of the painter, then its shown children in stacking order, each within
// its own frame (and mask) and its parents', as the screen shows them. QWidget::render through a
// painter clips only the widget it is called on: a child reaching past its parent (a zoomed
// picture in its scrolling box) would be painted whole.
void RenderClipped(QWidget* widget, QPainter& painter, const QPoint& at, const QRegion& visible) {
  QRegion own = visible & QRect(at, widget->size());
  if (!widget->mask().isEmpty()) own &= widget->mask().translated(at);
  if (own.isEmpty()) return;
  painter.save();
  painter.setClipRegion(own, Qt::IntersectClip);
  widget->render(&painter, at, QRegion(), QWidget::RenderFlags());
  painter.restore();
  for (QObject* child : widget->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isWindow() && !w->isHidden()) RenderClipped(w, painter, at + w->pos(), own);
  }
}

}  // namespace

void PaintBackground(const BackgroundLook& look, QPainter& canvas, const QRect& rect, bool scaled, double vScale,
                     double hScale, PictureSource* pictures) {
  if (rect.isEmpty()) return;
  const QColor colour = ColorToQColor(look.color);
  switch (look.backgroundStyle) {
    case pbGradient:
      PaintGradient(canvas, rect, look.gradientColor1, look.gradientColor2, look.gradientAngle);
      return;
    case pbWallpaper:
      break;
    default:
      canvas.fillRect(rect, colour);
      return;
  }

  // Wallpaper. The colour lies under everything: it shows where the picture does not load, does
  // not reach (centred) or is transparent.
  canvas.fillRect(rect, colour);
  if (!pictures || look.wallpaperFile.empty()) return;
  QImage picture = pictures->Picture(look.wallpaperFile);
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return;

  canvas.save();
  canvas.setClipRect(rect, Qt::IntersectClip);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  switch (look.wallpaperStyle) {
    case wsCenter: {
      const QSize size = ScaledSize(picture.size(), scaled, vScale, hScale);
      if (!size.isEmpty()) {
        // Integer division truncates towards zero, also for a picture larger than the area.
        const int x = rect.left() + (rect.width() - size.width()) / 2;
        const int y = rect.top() + (rect.height() - size.height()) / 2;
        canvas.drawImage(QRect(QPoint(x, y), size), picture);
      }
      break;
    }
    case wsStretched:
      canvas.drawImage(rect, picture);
      break;
    default: {  // wsTile: from the rectangle's top-left corner
      const QSize size = ScaledSize(picture.size(), scaled, vScale, hScale);
      if (size.isEmpty()) break;
      const QImage tile = size == picture.size() ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      canvas.setBrushOrigin(rect.topLeft());
      canvas.fillRect(rect, QBrush(tile));
      break;
    }
  }
  canvas.restore();
}

TLudoraBackground::TLudoraBackground(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
}

TLudoraBackground::~TLudoraBackground() = default;

void TLudoraBackground::SetColor(std::uint32_t v) {
  look_.color = v;
  update();
}
void TLudoraBackground::SetGradientColor1(std::uint32_t v) {
  look_.gradientColor1 = v;
  update();
}
void TLudoraBackground::SetGradientColor2(std::uint32_t v) {
  look_.gradientColor2 = v;
  update();
}
void TLudoraBackground::SetGradientAngle(int v) {
  look_.gradientAngle = v;
  update();
}
void TLudoraBackground::SetBackgroundStyle(int v) {
  look_.backgroundStyle = v;
  update();
}
void TLudoraBackground::SetWallpaperFile(const std::string& v) {
  look_.wallpaperFile = v;
  update();
}
void TLudoraBackground::SetWallpaperStyle(int v) {
  look_.wallpaperStyle = v;
  update();
}
void TLudoraBackground::SetLook(const BackgroundLook& look) {
  look_ = look;
  update();
}

void TLudoraBackground::SetPublicationArea(const QRect& r) {
  if (r == area_) return;
  area_ = r;
  update();
  if (isVisible()) emit Realign();
}

PictureSource* TLudoraBackground::pictureSource() const {
  if (pictures_) return pictures_;
  static CachedPictureSource shared;
  return &shared;
}

QRect TLudoraBackground::paintRect() const { return area_.isEmpty() ? rect() : area_; }

void TLudoraBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = paintRect();
  // The control never erases its background: whatever lies outside the publication area gets
  // the page colour, so that nothing undefined shows there.
  const QRegion outside = QRegion(rect()).subtracted(QRegion(r));
  for (const QRect& part : outside) painter.fillRect(part, ColorToQColor(look_.color));
  PaintBackground(look_, painter, r, false, 1.0, 1.0, pictureSource());
  if (OnPaint) OnPaint(this, painter);
}

void TLudoraBackground::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(this, event);
}
void TLudoraBackground::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(this, event);
}
void TLudoraBackground::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(this, event);
}

void TLudoraBackground::PaintObjects(QPainter& painter, const QPoint& at) {
  // Qt keeps children in creation order as long as nobody raises or lowers them.
  for (QObject* child : children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget->isWindow() || widget->isHidden()) continue;
    if (qobject_cast<TLudoraBackground*>(widget)) continue;  // a master page lying on this one
    RenderClipped(widget, painter, at + widget->pos(), QRegion(QRect(at, size())));
  }
}

void TLudoraBackground::PaintPageTo(QPainter& painter, int x, int y) {
  painter.save();
  painter.translate(x, y);
  painter.setClipRect(QRect(0, 0, width(), height()), Qt::IntersectClip);
  const QRect r = paintRect();
  const QRegion outside = QRegion(rect()).subtracted(QRegion(r));
  for (const QRect& part : outside) painter.fillRect(part, ColorToQColor(look_.color));
  PaintBackground(look_, painter, r, false, 1.0, 1.0, pictureSource());
  if (showMasterPage_ && masterPage_ && masterPage_ != this) masterPage_->PaintObjects(painter, QPoint(0, 0));
  PaintObjects(painter, QPoint(0, 0));
  painter.restore();
}

void TLudoraBackground::PaintPageTo(QPaintDevice* device, int x, int y) {
  if (!device) return;
  QPainter painter(device);
  PaintPageTo(painter, x, y);
}

}  // namespace ludora
