/*
 * Builds and paints the polygon, whose area is either a list of points or the outline of a
 * picture. Property setters and Loaded store text and the loaded picture, then call RebuildShape.
 * RebuildShape decides which area applies and records it in shape_, the shown picture in shown_
 * and the choice in imageRgnOK_. It also resizes the widget and masks it to that area. DrawShape
 * reads those same fields, so RebuildShape must run after any change to points, picture or
 * transparent colour.
 */
#include "objects/kinds/polygon.h"

#include <algorithm>
#include <cstdlib>

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "platform/core/ansi.h"
#include "platform/qt/picture.h"

namespace ludora {

// Example: "3,0,0,10,0,5,8" gives the numbers 3,0,0,10,0,5,8; count is min(3, max(7,3)) = 3,
// giving the points (0,0), (10,0) and (5,8).
std::vector<QPoint> ParsePolygonPoints(std::string_view text) {
  std::vector<long> numbers;
  std::size_t i = 0;
  // Comma-separated integers; anything unreadable counts as 0.
  while (i <= text.size()) {
    std::size_t comma = text.find(',', i);
    std::string_view item = text.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
    std::string s = Trim(item);
    char* end = nullptr;
    long n = std::strtol(s.c_str(), &end, 10);
    // Bounding every number keeps the later int casts and the bounding-box sizes in range.
    if (n > 1000000) n = 1000000;
    if (n < -1000000) n = -1000000;
    numbers.push_back(n);
    if (comma == std::string_view::npos) break;
    i = comma + 1;
  }
  std::vector<QPoint> points;
  if (numbers.empty() || numbers[0] <= 0) return points;
  // At most as many points as the text could name (missing coordinates count as 0).
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(numbers[0]), std::max<std::size_t>(numbers.size(), 3));
  points.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t xi = 1 + 2 * k, yi = 2 + 2 * k;
    points.emplace_back(static_cast<int>(xi < numbers.size() ? numbers[xi] : 0), static_cast<int>(yi < numbers.size() ? numbers[yi] : 0));
  }
  return points;
}

TLudoraPolygon::TLudoraPolygon(QWidget* parent) : TLudoraDragObj(parent, 23) {}

bool TLudoraPolygon::SetProperty(std::string_view name, const PropValue& v) {
  // A new point list is parsed and the shape rebuilt at once; the picture settings only take
  // effect at the next Loaded.
  if (name == "Points") SetPointsText(v.s);
  else if (name == "ImageFile") imageFile_ = v.s;
  else if (name == "UseImageRgn") useImageRgn_ = v.i != 0;
  else if (name == "TransColor") transColor_ = static_cast<std::uint32_t>(v.i);
  else if (name == "Opacity") opacity_ = std::clamp(v.i, 1, 255);
  else if (name == "EnterAction" || name == "ExitAction") return TLudoraObj::SetProperty(name, v);
  else return TLudoraDragObj::SetProperty(name, v);
  return true;
}

void TLudoraPolygon::SetPointsText(const std::string& text) {
  points_ = ParsePolygonPoints(text);
  // hasPoints_ follows the text, not the parse result, so "0" or "-2" counts as set though it
  // gives no points.
  hasPoints_ = !text.empty();
  RebuildShape();
}

void TLudoraPolygon::Loaded() {
  TLudoraDragObj::Loaded();
  // Clearing first means a missing, unloadable or null picture leaves none, and FileExists then
  // reports false.
  picture_.reset();
  const std::string file = Expanded(imageFile_);
  if (!file.empty() && host_) {
    picture_ = host_->LoadPicture(file);
    if (picture_ && picture_->isNull()) picture_.reset();
  }
  RebuildShape();
}

void TLudoraPolygon::RebuildShape() {
  // The widget stays hidden while its size, mask and shown picture change, and is shown again only
  // if it was visible before.
  const bool wasVisible = isVisible();
  if (wasVisible) hide();
  imageRgnOK_ = false;
  shown_ = QImage();
  if (useImageRgn_ && picture_) {
    // With no transparent colour set, the bottom-left pixel's colour is used as the transparent
    // one.
    std::uint32_t tc = transColor_ == kNoTransparentColor ? kTransparentBottomLeft : PictureTransColor(transColor_);
    QRegion r = picture_->Region(tc);
    if (!r.isEmpty()) {
      shape_ = r;
      imageRgnOK_ = true;
      // The picture outline replaces the point list, so Points() is empty afterwards until
      // SetPointsText runs again.
      points_.clear();
      resize(picture_->size().boundedTo(QSize(32767, 32767)));
      shown_ = picture_->WithTransparency(tc);
    }
  }
  if (!imageRgnOK_) {
    if (points_.empty()) {
      shape_ = QRegion(rect());
    } else {
      QPolygon poly;
      for (const QPoint& p : points_) poly << p;
      const QRect box = poly.boundingRect();
      // The size runs from the origin to the far edge inclusive: the points (0,0), (10,0), (5,8)
      // give a box with right 10 and bottom 8, so the widget becomes 11 by 9.
      resize(std::clamp(box.right() + 1, 1, 32767), std::clamp(box.bottom() + 1, 1, 32767));
      shape_ = QRegion(poly, Qt::OddEvenFill);
    }
    // Without a usable picture outline, the picture is still drawn, cut to the polygon or
    // rectangle.
    if (picture_) shown_ = picture_->WithTransparency(PictureTransColor(transColor_));
  }
  // Hit testing, enter and leave follow the shape, not the rectangle.
  if (!points_.empty() || imageRgnOK_) setMask(shape_);
  else clearMask();
  if (wasVisible) show();
}

void TLudoraPolygon::DrawShape(QPainter& p) {
  const int w = PaintLineWidth();
  // The picture is painted clipped to the area at the set opacity. When the area is the picture
  // outline, nothing else is drawn.
  if (imageRgnOK_ || (!shown_.isNull() && picture_)) {
    p.save();
    p.setClipRegion(shape_, Qt::IntersectClip);
    p.setOpacity(opacity_ / 255.0);
    p.drawImage(QPoint(0, 0), shown_);
    p.restore();
    if (imageRgnOK_) return;
  }
  QPainterPath path;
  if (points_.empty()) {
    path.addRect(QRectF(rect()));
  } else {
    QPolygonF poly;
    for (const QPoint& pt : points_) poly << QPointF(pt);
    path.addPolygon(poly);
    path.closeSubpath();
    path.setFillRule(Qt::OddEvenFill);
  }
  // Fill only shows where no picture covers the area.
  if (HasFill() && shown_.isNull()) p.fillPath(path, FillBrush(p));
  if (w > 0 && lineStyle_ != ldpsClear) {
    p.setBrush(Qt::NoBrush);
    p.setPen(ShapePen(w));
    p.drawPath(points_.empty() ? [&] {
      QPainterPath r;
      // With no points the outline is inset by half the pen width so the stroke stays inside the
      // widget: a 4-pixel pen is inset 2 on each side.
      r.addRect(QRectF(rect()).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
      return r;
    }() : path);
  }
}

}  // namespace ludora

namespace ludora {

// The new name is loaded and shown at once; the result is true even when the file cannot be
// loaded.
bool TLudoraPolygon::SetFileNameText(const std::string& file) {
  imageFile_ = file;
  RefreshFromScript();
  return true;
}

// Reloads the picture and remakes the shape from it.
void TLudoraPolygon::RefreshFromScript() {
  // Loaded reloads the picture and rebuilds the shape; update then repaints with the result.
  Loaded();
  update();
}

}  // namespace ludora
