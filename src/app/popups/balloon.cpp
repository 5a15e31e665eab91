/*
 * Places and draws a speech-balloon pop-up. Place works out the window rectangle and the stem's
 * side and x from the measured text and the screen. PointAt applies that placement and masks the
 * window to the balloon's outline. paintEvent fills and strokes the same outline and draws the
 * caption inside it. Shape reads placement_ and the window size, so the placement must be set
 * before the window is masked or painted.
 */
#include "app/popups/balloon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>

#include <algorithm>

namespace ludora {

TLudoraBalloon::TLudoraBalloon(QWidget* owner, const QString& caption, const QFont& font)
    : TPopUpPalette(owner), caption_(caption) {
  setFont(font);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TLudoraBalloon::TextSize(int maxWidth) const {
  QFontMetrics fm(font());
  // Flags 0 give the unwrapped size; lines break only at explicit newlines.
  QSize size = fm.size(0, caption_);
  if (maxWidth > 0 && size.width() > maxWidth)
    size = fm.boundingRect(QRect(0, 0, maxWidth, 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere, caption_).size();
  return size;
}

BalloonPlacement TLudoraBalloon::Place(const QPoint& target, const QRect& screen) const {
  // The text may take the screen's width less the two side margins.
  QSize text = TextSize(screen.width() - 2 * XOffset);
  // Example: text 100 wide with XOffset 3 gives w = 106; the result is never below 25 or above the
  // screen width.
  int w = std::max(25, std::min(text.width() + 2 * XOffset, screen.width()));
  int h = text.height() + 2 * YOffset + StemSize;
  BalloonPlacement p;
  // By default the balloon sits above the target and is centred on it: target (500,300), w 106, h
  // 40 gives the rect (447,260).
  QRect r(target.x() - w / 2, target.y() - h, w, h);
  // With no room above, the balloon flips below the target and the stem moves to the top.
  if (target.y() - h < screen.top()) {
    p.stem = spTop;
    r.moveTop(target.y());
  }
  if (r.bottom() > screen.bottom()) r.moveBottom(screen.bottom());
  p.window = ClampToArea(r, screen);
  // The tip points at the spot, the stem's base kept clear of the rounded corners.
  int lowest = CornerSize / 2 + StemOffset, highest = w - 1 - CornerSize / 2 - StemOffset;
  // The min/max with w/2 keep the clamp's bounds ordered if the corners are wider than a narrow
  // window. Example: window left 447, target x 500 gives stemX 53.
  p.stemX = std::clamp(target.x() - p.window.left(), std::min(lowest, w / 2), std::max(highest, w / 2));
  return p;
}

void TLudoraBalloon::PointAt(const QPoint& target) {
  const QRect screen = WorkAreaAt(target);
  placement_ = Place(target, screen);
  // Uses the same width test as Place, so paintEvent wraps exactly when the measure did.
  wrap_ = TextSize().width() + 2 * XOffset > screen.width();
  setGeometry(placement_.window);
  setMask(QRegion(Shape().toFillPolygon().toPolygon()));
}

QPainterPath TLudoraBalloon::Shape() const {
  const int w = width(), h = height();
  const bool top = placement_.stem == spTop;
  // The body leaves out the stem's height, at the top or bottom depending on the stem's side.
  QRectF body(0, top ? StemSize : 0, w, h - StemSize);
  QPainterPath path;
  path.addRoundedRect(body, CornerSize / 2.0, CornerSize / 2.0);
  // The stem: its base StemWidth to either side of the line to the tip, its tip StemSize away.
  const double x = placement_.stemX + 0.5;
  // The base lies one pixel inside the body so that the union joins the stem to the body without a
  // gap.
  const double baseY = top ? StemSize + 1.0 : h - StemSize - 1.0, tipY = top ? 0.0 : h;
  QPainterPath stem;
  stem.addPolygon(QPolygonF({QPointF(x - StemWidth, baseY), QPointF(x + StemWidth, baseY), QPointF(x, tipY)}));
  stem.closeSubpath();
  // simplified() merges the overlap into one outline, so drawPath draws no seam where the stem
  // meets the body.
  return path.united(stem).simplified();
}

// Shape depends on width() and height(), so any resize needs a new mask.
void TLudoraBalloon::resizeEvent(QResizeEvent*) { setMask(QRegion(Shape().toFillPolygon().toPolygon())); }

void TLudoraBalloon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // WA_OpaquePaintEvent means every pixel must be painted here.
  p.fillRect(rect(), BackgroundColor);
  // The window's mask cuts the outer half of the outline: one pixel of it stays.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 0, 0), 2));
  p.setBrush(BackgroundColor);
  p.drawPath(Shape());
  const int top = placement_.stem == spTop ? StemSize : 0;
  p.setPen(QColor(0, 0, 0));
  p.drawText(QRect(XOffset, top + YOffset, width() - 2 * XOffset, height() - StemSize - 2 * YOffset),
             Alignment | Qt::AlignVCenter | (wrap_ ? Qt::TextWordWrap | Qt::TextWrapAnywhere : 0), caption_);
}

}  // namespace ludora
