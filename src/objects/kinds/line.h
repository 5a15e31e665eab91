// The line, with an optional arrow head at either end.
#pragma once

#include <QPointF>

#include "objects/base/ludora_obj.h"

namespace ludora {

enum TLineCapTypes { lc_None = 0, lc_Arrow = 1 };

// The arrow head at end point e of a line from p (tip at e): its three points and the middle
// of its base, where the line stops.
struct ArrowHead {
  QPointF tip, left, right, baseMiddle;
};
ArrowHead MakeArrowHead(QPointF e, QPointF p, int lineWidth);

class TLudoraLine : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraLine(QWidget* parent) : TLudoraObj(parent, 7) {}
  bool SetProperty(std::string_view name, const PropValue& value) override;
  // End points in the parent's coordinates: the window is placed around them.
  void SetPoints(QPoint p1, QPoint p2);
  QPoint P1() const { return p1_; }
  QPoint P2() const { return p2_; }
  int StartCap() const { return startCap_; }
  int EndCap() const { return endCap_; }
  void SetStartCap(int v);
  void SetEndCap(int v);
  // Lays the line into the rectangle of end points from (left, top) to (left + width,
  // top + height), parent's coordinates: each end goes to the corner of the same side it held
  // (the left end stays left, the upper end stays up), so the line may turn over. Negative sizes
  // count as 0.
  void FlipToRect(int left, int top, int width, int height);

 protected:
  bool GetIsTransparent() const override { return true; }
  void DrawShape(QPainter& p) override;
  void LineChanged() override { Place(); }

 private:
  void Place();
  QPoint p1_, p2_;
  int startCap_ = lc_None, endCap_ = lc_None;
  bool pointsSet_ = false;
};

}  // namespace ludora
