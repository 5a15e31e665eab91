/*
 * Paints the rounded rectangle, fill first and then outline, both with the same corner radius.
 */
#include "objects/kinds/round_rect.h"

#include <algorithm>

#include <QPainter>

namespace ludora {

void TLudoraRoundRect::DrawShape(QPainter& p) {
  const int w = PaintLineWidth();
  const QRectF s = ShapeRect(rect(), w, lineStyle_);
  double radius = 10;
  // Without smooth rendering the radius shrinks for small shapes: 40 by 40 gives min(15, 10, 10) /
  // 2 = 5.
  if (!SmoothRenderer()) radius = std::min({15.0, width() / 4.0, height() / 4.0}) / 2.0;
  p.setPen(Qt::NoPen);
  if (HasFill()) {
    p.setBrush(FillBrush(p));
    p.drawRoundedRect(s, radius, radius);
  }
  if (w > 0 && lineStyle_ != ldpsClear) {
    p.setBrush(Qt::NoBrush);
    p.setPen(ShapePen(w));
    p.drawRoundedRect(s, radius, radius);
  }
}

}  // namespace ludora
