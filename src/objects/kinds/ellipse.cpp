/*
 * Paints the ellipse in two passes over one rectangle: a fill without a pen, then an outline
 * without a brush.
 */
#include "objects/kinds/ellipse.h"

#include <QPainter>

namespace ludora {

void TLudoraCircle::DrawShape(QPainter& p) {
  const int w = PaintLineWidth();
  const QRectF s = ShapeRect(rect(), w, lineStyle_);
  p.setPen(Qt::NoPen);
  if (HasFill()) {
    p.setBrush(FillBrush(p));
    p.drawEllipse(s);
  }
  // A zero width or a clear line style draws no outline.
  if (w > 0 && lineStyle_ != ldpsClear) {
    p.setBrush(Qt::NoBrush);
    p.setPen(ShapePen(w));
    p.drawEllipse(s);
  }
}

}  // namespace ludora
