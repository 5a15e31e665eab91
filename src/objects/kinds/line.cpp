/*
 * Places and paints a line object between two end points given in the parent's coordinates, with
 * an optional arrow head at either end. Setting Y2, SetPoints, FlipToRect, a cap or the line style
 * calls Place, which sets the widget's geometry to the box around the stroke and any arrow heads.
 * DrawShape then shifts the points by the widget's position into its own coordinates.
 * MakeArrowHead serves both, so the box Place computes covers the triangles DrawShape fills.
 * Nothing is placed until the end points have been set once.
 */
#include "objects/kinds/line.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPolygonF>

#include "pages/qt/colors.h"

namespace ludora {

// The head's length h grows with the line width: width 1 or less gives h = 8, width 3 gives 16.
// The angle points from e back towards p, so the base lies on the line; coincident points make it
// point straight down. The side points sit at ±atan(0.5) from the line at distance h·sqrt(1.25),
// which puts them h along the line and h/2 to either side, so the base is h wide.
ArrowHead MakeArrowHead(QPointF e, QPointF p, int lineWidth) {
  const double h = 4.0 * (std::max(1, lineWidth) + 1);
  double dx = p.x() - e.x(), dy = p.y() - e.y();
  const double len = std::hypot(dx, dy);
  double angle = len > 0 ? std::atan2(dy, dx) : M_PI / 2;  // back along the line
  const double spread = std::atan(0.5);
  const double side = h * std::sqrt(1.25);
  ArrowHead a;
  a.tip = e;
  a.left = e + QPointF(side * std::cos(angle + spread), side * std::sin(angle + spread));
  a.right = e + QPointF(side * std::cos(angle - spread), side * std::sin(angle - spread));
  a.baseMiddle = e + QPointF(h * std::cos(angle), h * std::sin(angle));
  return a;
}

bool TLudoraLine::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "X1") p1_.setX(v.i);
  else if (name == "Y1") p1_.setY(v.i);
  else if (name == "X2") p2_.setX(v.i);
  else if (name == "Y2") {
    // The end points apply when Y2 is read.
    p2_.setY(v.i);
    pointsSet_ = true;
    Place();
  } else if (name == "StartCap") SetStartCap(v.i);
  else if (name == "EndCap") SetEndCap(v.i);
  else return TLudoraObj::SetProperty(name, v);
  return true;
}

void TLudoraLine::SetStartCap(int v) {
  // Any non-zero value gives an arrow; placing again makes the window grow or shrink by the head.
  startCap_ = v ? lc_Arrow : lc_None;
  Place();
}

void TLudoraLine::SetEndCap(int v) {
  endCap_ = v ? lc_Arrow : lc_None;
  Place();
}

void TLudoraLine::SetPoints(QPoint p1, QPoint p2) {
  p1_ = p1;
  p2_ = p2;
  pointsSet_ = true;
  Place();
}

// The right and bottom edges are summed in long so that left + width cannot overflow an int, then
// capped at 1000000. Example: p1 (50,10), p2 (20,40) and FlipToRect(0,0,100,80): p1 is the right
// and upper end, so it becomes (100,0) and p2 becomes (0,80).
void TLudoraLine::FlipToRect(int left, int top, int width, int height) {
  const long r = static_cast<long>(left) + std::max(0, width);
  const long b = static_cast<long>(top) + std::max(0, height);
  const int right = static_cast<int>(std::min<long>(r, 1000000)), bottom = static_cast<int>(std::min<long>(b, 1000000));
  const bool firstLeft = p1_.x() <= p2_.x();
  const bool firstUp = p1_.y() <= p2_.y();
  SetPoints(QPoint(firstLeft ? left : right, firstUp ? top : bottom), QPoint(firstLeft ? right : left, firstUp ? bottom : top));
}

void TLudoraLine::Place() {
  if (!pointsSet_) return;
  auto clampC = [](int v) { return std::clamp(v, -1000000, 1000000); };
  const QPoint a1(clampC(p1_.x()), clampC(p1_.y())), a2(clampC(p2_.x()), clampC(p2_.y()));
  // a is half the pen width, at least 1.
  const int a = std::max(1, lineWidth_ / 2);
  int l = std::min(a1.x(), a2.x()), r = std::max(a1.x(), a2.x());
  int t = std::min(a1.y(), a2.y()), b = std::max(a1.y(), a2.y());
  // Example: a 1-pixel line from (10,5) to (30,5) only gets b = 7, which gives a widget at (10,5)
  // of size 20 by 2, with no outset above or to the left.
  if (lineWidth_ <= 1 && (t == b || l == r)) {
    // A one-pixel horizontal or vertical line grows only downwards or to the right.
    if (t == b) b += 2 * a;
    if (l == r) r += 2 * a;
  } else {
    // Thick or diagonal lines are outset by half the width on every side, so the pen fits inside
    // the widget.
    l -= a;
    t -= a;
    r += a;
    b += a;
  }
  QRectF box(QPointF(l, t), QPointF(r, b));
  if (startCap_ == lc_Arrow) {
    const ArrowHead h = MakeArrowHead(a1, a2, lineWidth_);
    box |= QPolygonF({h.tip, h.left, h.right}).boundingRect();
  }
  if (endCap_ == lc_Arrow) {
    const ArrowHead h = MakeArrowHead(a2, a1, lineWidth_);
    box |= QPolygonF({h.tip, h.left, h.right}).boundingRect();
  }
  // QRect built from two corners includes both of them, so subtracting 1 from the rounded-up right
  // and bottom leaves a width of ceil(right) - floor(left). The size is then capped at 32767.
  const QRect g(QPoint(static_cast<int>(std::floor(box.left())), static_cast<int>(std::floor(box.top()))),
                QPoint(static_cast<int>(std::ceil(box.right())) - 1, static_cast<int>(std::ceil(box.bottom())) - 1));
  setGeometry(g.left(), g.top(), std::min(g.width(), 32767), std::min(g.height(), 32767));
  update();
}

void TLudoraLine::DrawShape(QPainter& p) {
  const int w = PaintLineWidth();
  // With no pen and no heads there is nothing to paint. With no pen but with heads, the heads are
  // still filled below.
  if (w <= 0 && startCap_ == lc_None && endCap_ == lc_None) return;
  const QPointF off = -QPointF(pos());
  QPointF a = QPointF(p1_) + off, b = QPointF(p2_) + off;
  const bool diagonal = p1_.x() != p2_.x() && p1_.y() != p2_.y();
  const bool heads = startCap_ == lc_Arrow || endCap_ == lc_Arrow;
  p.setRenderHint(QPainter::Antialiasing, SmoothRenderer() && (diagonal || heads));
  const QColor colour = ColorToQColor(lineColor_);
  QPointF from = a, to = b;
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // The heads are filled first. The stroke is then cut back to each head's base middle, so a wide
  // pen does not reach past the tip.
  if (startCap_ == lc_Arrow) {
    const ArrowHead h = MakeArrowHead(a, b, lineWidth_);
    p.drawPolygon(QPolygonF({h.tip, h.left, h.right}));
    from = h.baseMiddle;
  }
  if (endCap_ == lc_Arrow) {
    const ArrowHead h = MakeArrowHead(b, a, lineWidth_);
    p.drawPolygon(QPolygonF({h.tip, h.left, h.right}));
    to = h.baseMiddle;
  }
  // Clear style or zero width leaves only the heads. Raised and sunken lines are stroked solid.
  if (w <= 0 || lineStyle_ == ldpsClear) return;
  QPen pen = ShapePen(w);
  if (lineStyle_ == ldpsRaised || lineStyle_ == ldpsSunken) pen.setStyle(Qt::SolidLine);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // One-pixel lines lie on the pixel row or column of their points.
  if (w == 1 && !diagonal) {
    // When arrow heads turn antialiasing on, a 1-pixel pen on whole coordinates would spread at
    // half strength over two rows. The half-pixel shift keeps it on one row.
    from += QPointF(0.5, 0.5);
    to += QPointF(0.5, 0.5);
  }
  p.drawLine(from, to);
}

}  // namespace ludora
