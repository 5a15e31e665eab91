/*
 * Shows a picture file in an object's area through one of seven paint modes, with zoom, a
 * transparent colour, opacity, mouse panning and optional scroll bars. Property setters reset the
 * cached scaled image and call UpdateScrollBox. Loaded marks the object ready and loads the file
 * through the host. Without scroll bars, DrawShape draws the image Prepared for each rectangle
 * that Placement returns. With scroll bars, in normal mode and with a picture, a TLudoraScrollBox
 * holds a TLudoraPictureBox that paints the same cached image. That surface passes mouse events,
 * mapped into picture coordinates, to the shared PointerPress/Move/Release handlers.
 */
#include "objects/kinds/picture.h"

#include <algorithm>
#include <cstdlib>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "pages/qt/colors.h"
#include "platform/qt/picture.h"

namespace ludora {

TLudoraPicture::TLudoraPicture(QWidget* parent) : TLudoraObj(parent, 4) {}

// Each recognised property falls through to the shared cache reset and refresh below. PaintMode
// instead returns its own range check, and unknown names go to the base object.
bool TLudoraPicture::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "ImageFile") SetImageFile(v.s);
  else if (name == "PaintMode") return SetPaintMode(v.i);
  else if (name == "ScrollBars") {
    scrollBars_ = v.i != 0;
    RecomputeTransparent();
  } else if (name == "TransColor") transColor_ = static_cast<std::uint32_t>(v.i);
  else if (name == "Opacity") SetOpacity(v.i);
  else if (name == "MouseScrollable") {
    mouseScrollable_ = v.i != 0;
    UpdateCursor();
  } else if (name == "ZoomFactor") SetZoomFactor(v.i);
  else if (name == "Centered") centered_ = v.i != 0;
  else if (name == "ResampleMode") resample_ = v.i != 0;
  else if (name == "ClickAction") {
    clickAction_ = v.s;
    UpdateCursor();
  } else if (name == "RClickAction") rClickAction_ = v.s;
  else return TLudoraObj::SetProperty(name, v);
  // Any of these changes can alter the zoomed or prepared image, so the cached image is dropped
  // and the scroll box's need and size are checked again.
  cachedSize_ = QSize();
  UpdateScrollBox();
  update();
  return true;
}

void TLudoraPicture::Loaded() {
  // UpdateScrollBox makes no scroll box until this is set, so properties read before loading
  // create no widgets.
  loaded_ = true;
  // A scrolling or panning picture is never see-through.
  if (scrollBars_ || mouseScrollable_) {
    SetTransparent(false);
    if (fillPattern_ == kPatternHollow) SetFillPattern(kPatternSolid);
  }
  Load();
  UpdateCursor();
}

void TLudoraPicture::SetImageFile(const std::string& v) {
  imageFile_ = v;
  if (host_) Load();
}

void TLudoraPicture::Load() {
  // Pan and cache always restart, even when the file name is empty or the host is missing.
  picture_.reset();
  cachedSize_ = QSize();
  pan_ = QPoint(0, 0);
  const std::string file = Expanded(imageFile_);
  if (!file.empty() && host_) {
    picture_ = host_->LoadPicture(file);
    // A picture that comes back null counts as no picture, so FileExists reports false and nothing
    // is drawn.
    if (picture_ && picture_->isNull()) picture_.reset();
  }
  UpdateScrollBox();
  if (scrollBox_) {
    scrollBox_->horizontalScrollBar()->setValue(0);
    scrollBox_->verticalScrollBar()->setValue(0);
  }
  update();
}

bool TLudoraPicture::SetPaintMode(int v) {
  // Only pNormal through pAuto (0 to 6) are taken; other values leave the mode unchanged and
  // report false.
  if (v < pNormal || v > pAuto) return false;
  paintMode_ = v;
  cachedSize_ = QSize();
  UpdateScrollBox();
  update();
  return true;
}

void TLudoraPicture::SetOpacity(int v) {
  // Kept at 1 to 255 and later divided by 255 as painter opacity.
  opacity_ = std::clamp(v, 1, 255);
  update();
}

void TLudoraPicture::SetZoomFactor(int v) {
  // The sign is dropped and the percentage kept within 10 to 100000, so -50 becomes 50. Since
  // zoom_ is never below 10, dividing by the old zoom below is never by zero.
  const long a = std::labs(static_cast<long>(v));
  const int old = zoom_;
  zoom_ = static_cast<int>(std::clamp<long>(a, 10, 100000));
  cachedSize_ = QSize();
  if (scrollBox_ && old != zoom_) {
    // The view stays at the same place of the picture.
    QScrollBar* h = scrollBox_->horizontalScrollBar();
    QScrollBar* vb = scrollBox_->verticalScrollBar();
    // Scroll values scale with the zoom ratio, in 64-bit so the product cannot overflow: at 300
    // with zoom 100 going to 200 the view moves to 600, then it is capped at the new maximum.
    const long long x = static_cast<long long>(h->value()) * zoom_ / old;
    const long long y = static_cast<long long>(vb->value()) * zoom_ / old;
    UpdateScrollBox();
    h->setValue(static_cast<int>(std::min<long long>(x, h->maximum())));
    vb->setValue(static_cast<int>(std::min<long long>(y, vb->maximum())));
  }
  update();
}

bool TLudoraPicture::HasAlphaMask() const { return picture_ && picture_->hasAlpha(); }
int TLudoraPicture::ImageWidth() const { return picture_ ? picture_->width() : 0; }
int TLudoraPicture::ImageHeight() const { return picture_ ? picture_->height() : 0; }

bool TLudoraPicture::GetIsTransparent() const {
  // Matches Loaded: a scrolling or panning picture is never reported see-through.
  if (scrollBars_ || mouseScrollable_) return false;
  return TLudoraObj::GetIsTransparent();
}

void TLudoraPicture::UpdateCursor() {
  if (!host_) return;
  // The pan cursor takes precedence over the click hot-spot cursor.
  const QCursor c = mouseScrollable_ ? QCursor(Qt::SizeAllCursor) : host_->ObjectCursor(clickAction_.empty() ? kCursorStandard : kCursorHotSpot);
  setCursor(c);
  if (pictureBox_) pictureBox_->setCursor(c);
}

QPoint TLudoraPicture::PanOffset() const {
  if (scrollBox_) return QPoint(scrollBox_->horizontalScrollBar()->value(), scrollBox_->verticalScrollBar()->value());
  return pan_;
}

void TLudoraPicture::UpdateScrollBox() {
  // Only a picture shown at its own size scrolls; without a picture there is nothing to scroll.
  const bool wanted = loaded_ && scrollBars_ && paintMode_ == pNormal && picture_;
  if (!wanted) {
    if (scrollBox_) {
      // The surface is the scroll area's widget and goes with it; both pointers are QPointer and
      // become null.
      delete scrollBox_.data();
      update();
    }
    return;
  }
  if (!scrollBox_) {
    scrollBox_ = new TLudoraScrollBox(this);
    pictureBox_ = new TLudoraPictureBox(scrollBox_->viewport(), this);
    scrollBox_->setWidget(pictureBox_);
    scrollBox_->show();
    UpdateCursor();
  }
  // Where the picture does not reach, the fill colour shows.
  QPalette pal = scrollBox_->viewport()->palette();
  pal.setColor(QPalette::Window, ColorToQColor(fillColor_));
  scrollBox_->viewport()->setPalette(pal);
  scrollBox_->setGeometry(rect());
  // The surface takes the zoomed size, which sets the scroll ranges.
  pictureBox_->resize(ZoomedSize());
  if (!scrollBox_->isVisible()) {
    // Hidden widgets get their resize events only when shown: the scroll ranges are laid out
    // now, so that positions set on a hidden page hold.
    QResizeEvent e(scrollBox_->size(), scrollBox_->size());
    QCoreApplication::sendEvent(scrollBox_, &e);
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scrollBox_, &layout);
  }
  pictureBox_->update();
}

QSize TLudoraPicture::ZoomedSize() const {
  if (!picture_) return {};
  // zoom_ is a percentage: a 640-pixel width at 150 becomes 960. Each side is kept within 1 to
  // 16384.
  const long long w = static_cast<long long>(picture_->width()) * zoom_ / 100;
  const long long h = static_cast<long long>(picture_->height()) * zoom_ / 100;
  return QSize(static_cast<int>(std::clamp<long long>(w, 1, 16384)), static_cast<int>(std::clamp<long long>(h, 1, 16384)));
}

QRect TLudoraPicture::Area() const {
  // A negative line width counts as none; the area is inset by the outline on every side.
  const int w = std::max(0, lineWidth_);
  return rect().adjusted(w, w, -w, -w);
}

std::vector<QRect> TLudoraPicture::Placement() const {
  std::vector<QRect> out;
  if (!picture_) return out;
  const QRect area = Area();
  if (area.isEmpty()) return out;
  const QSize z = ZoomedSize();
  int mode = paintMode_;
  // Auto mode picks normal when the zoomed picture fits and aspect stretching otherwise. For
  // example, 800x600 in a 400x400 area becomes 400x300, placed 50 pixels down.
  if (mode == pAuto) mode = z.width() > area.width() || z.height() > area.height() ? pStretchAspect : pNormal;
  switch (mode) {
    case pStretch: out.push_back(area); break;
    case pStretchAspect: {
      QSize s = z.scaled(area.size(), Qt::KeepAspectRatio);
      if (s.isEmpty()) s = QSize(1, 1);
      out.push_back(QRect(area.left() + (area.width() - s.width()) / 2, area.top() + (area.height() - s.height()) / 2,
                          s.width(), s.height()));
      break;
    }
    case pTile:
    case pTileHorz:
    case pTileVert: {
      QSize s = z;
      // Horizontal tiles take the area's height and keep the aspect ratio: 200x100 in an area 300
      // high gives 600x300 tiles.
      if (mode == pTileHorz) s = QSize(std::max(1, z.width() * area.height() / std::max(1, z.height())), area.height());
      if (mode == pTileVert) s = QSize(area.width(), std::max(1, z.height() * area.width() / std::max(1, z.width())));
      // Bounded: a tiny tile on a huge object does not make millions of rectangles.
      const int cols = std::min(4096, (area.width() + s.width() - 1) / s.width());
      const int rows = std::min(4096, (area.height() + s.height() - 1) / s.height());
      // Beyond 65536 tiles one rectangle equal to the area is returned; DrawShape recognises it
      // and fills the area with a brush.
      if (static_cast<long long>(cols) * rows > 65536) {
        out.push_back(area);
        break;
      }
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
          out.push_back(QRect(area.left() + x * s.width(), area.top() + y * s.height(), s.width(), s.height()));
      break;
    }
    default: {
      // The pan offset shifts the picture up and left. Centring applies only without scroll bars
      // and overrides the pan.
      QPoint at = area.topLeft() - pan_;
      if (centered_ && !scrollBars_)
        at = QPoint(area.left() + (area.width() - z.width()) / 2, area.top() + (area.height() - z.height()) / 2);
      out.push_back(QRect(at, z));
      break;
    }
  }
  return out;
}

QImage TLudoraPicture::Prepared(const QSize& size) const {
  if (!picture_) return {};
  // The cache is keyed only by size; any change to the picture's content clears cachedSize_
  // elsewhere.
  if (cachedSize_ == size && !cached_.isNull()) return cached_;
  const std::uint32_t tc = PictureTransColor(transColor_);
  if (size == picture_->size()) {
    cached_ = picture_->WithTransparency(tc);
  } else if (resample_ || picture_->isMetafile()) {
    cached_ = picture_->WithTransparency(tc, size);
  } else {
    cached_ = picture_->WithTransparency(tc).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  cachedSize_ = size;
  return cached_;
}

void TLudoraPicture::DrawShape(QPainter& p) {
  if (scrollBox_) return;  // the scrolling box covers the whole object
  // When the picture covers the object, the rectangle shape is not painted under it; without a
  // picture the shape is always painted.
  const bool covers = scrollBars_ || (transColor_ != kNoTransparentColor && fillPattern_ == kPatternHollow);
  if (!covers || !picture_) PaintRectShape(p, rect());
  if (!picture_) return;
  const std::vector<QRect> places = Placement();
  if (places.empty()) return;
  p.save();
  p.setClipRect(Area(), Qt::IntersectClip);
  p.setOpacity(opacity_ / 255.0);
  const bool tiled = places.size() > 1 || (paintMode_ >= pTile && paintMode_ <= pTileVert);
  if (tiled && places.size() == 1 && places[0] == Area() && paintMode_ >= pTile && paintMode_ <= pTileVert) {
    // Too many tiles to list: a brush does the same.
    const QSize s = ZoomedSize();
    QBrush brush(Prepared(s));
    // The brush is anchored at the area's corner so the tiles fall where listed tiles would.
    brush.setTransform(QTransform::fromTranslate(Area().left(), Area().top()));
    p.fillRect(Area(), brush);
  } else {
    // All listed rectangles share one size, so one prepared image serves every one.
    const QImage img = Prepared(places[0].size());
    const QRect visible = Area();
    for (const QRect& r : places)
      if (r.intersects(visible)) p.drawImage(r.topLeft(), img);
  }
  p.restore();
}

void TLudoraPicture::resizeEvent(QResizeEvent* e) {
  TLudoraObj::resizeEvent(e);
  // Keeps the scroll box covering the whole object.
  if (scrollBox_) scrollBox_->setGeometry(rect());
}

void TLudoraPicture::mousePressEvent(QMouseEvent* e) { PointerPress(e->position().toPoint(), e->button()); }
void TLudoraPicture::mouseMoveEvent(QMouseEvent* e) { PointerMove(e->position().toPoint()); }
void TLudoraPicture::mouseReleaseEvent(QMouseEvent* e) { PointerRelease(e->position().toPoint(), e->button()); }

void TLudoraPicture::PointerPress(QPoint at, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  leftDown_ = true;
  if (mouseScrollable_ && picture_) {
    panning_ = true;
    panStart_ = at;
    panOrigin_ = PanOffset();
    if (scrollBox_) {
      // Panning moves the view inside the scrolling box as far as its scroll bars go.
      panLimit_ = QSize(scrollBox_->horizontalScrollBar()->maximum(), scrollBox_->verticalScrollBar()->maximum());
    } else {
      const QSize z = ZoomedSize();
      panLimit_ = QSize(std::max(0, z.width() + 2 * lineWidth_ - width()), std::max(0, z.height() + 2 * lineWidth_ - height()));
    }
  }
}

void TLudoraPicture::PointerMove(QPoint at) {
  if (!panning_) return;
  const QPoint d = at - panStart_;
  // Dragging moves the view opposite to the pointer, clamped between 0 and the limit.
  const QPoint to(std::clamp(panOrigin_.x() - d.x(), 0, std::max(0, panLimit_.width())),
                  std::clamp(panOrigin_.y() - d.y(), 0, std::max(0, panLimit_.height())));
  if (to == PanOffset()) return;
  if (scrollBox_) {
    scrollBox_->horizontalScrollBar()->setValue(to.x());
    scrollBox_->verticalScrollBar()->setValue(to.y());
  } else {
    pan_ = to;
    // An immediate repaint keeps the picture following the drag.
    repaint();
  }
}

void TLudoraPicture::PointerRelease(QPoint at, Qt::MouseButton button) {
  if (button == Qt::LeftButton) {
    // A press that actually moved the view is a pan, not a click.
    const bool wasPanning = panning_ && PanOffset() != panOrigin_;
    panning_ = false;
    // A click needs the press to have started on this picture, an enabled object and a release
    // inside it.
    if (leftDown_ && !wasPanning && isEnabled() && rect().contains(at)) RunObjectScript(clickAction_, objevent::kClick, 0);
    leftDown_ = false;
  } else if (button == Qt::RightButton && isEnabled() && !scrollBox_ && rect().contains(at)) {
    RunObjectScript(rClickAction_, objevent::kRightClick, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The scrolling box of a picture

TLudoraScrollBox::TLudoraScrollBox(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);  // pictures never take the focus
  viewport()->setAutoFillBackground(true);
}

TLudoraPictureBox::TLudoraPictureBox(QWidget* parent, TLudoraPicture* picture) : TLudoraObj(parent, 4), picture_(picture) {
  // No outline, so the image sits at the surface's origin and fills it.
  lineWidth_ = 0;
  setAttribute(Qt::WA_NoSystemBackground);
}

void TLudoraPictureBox::PaintObject(QPainter& p) {
  const TLudoraPicture& pic = *picture_;
  if (!pic.picture_) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform, SmoothRenderer());
  // Under see-through pixels of the picture lies the picture object's fill.
  p.fillRect(rect(), ColorToQColor(pic.FillColor()));
  p.setOpacity(pic.opacity_ / 255.0);
  // The surface is ZoomedSize, so it shares the picture object's cached image.
  p.drawImage(QPoint(0, 0), pic.Prepared(size()));
}

void TLudoraPictureBox::mousePressEvent(QMouseEvent* e) {
  // Positions are mapped into the picture's coordinates, scroll offset included, so panning limits
  // and the inside-the-object test use one frame.
  picture_->PointerPress(mapTo(picture_, e->position().toPoint()), e->button());
}
void TLudoraPictureBox::mouseMoveEvent(QMouseEvent* e) { picture_->PointerMove(mapTo(picture_, e->position().toPoint())); }
void TLudoraPictureBox::mouseReleaseEvent(QMouseEvent* e) {
  picture_->PointerRelease(mapTo(picture_, e->position().toPoint()), e->button());
}

}  // namespace ludora

namespace ludora {

bool TLudoraPicture::SetFileNameText(const std::string& file) {
  SetImageFile(file);
  return true;
}

QSize TLudoraPicture::ImageSizeInfo() const {
  // No loaded picture gives an empty size rather than 0x0 from the width and height getters.
  if (!FileExists()) return {};
  return {ImageWidth(), ImageHeight()};
}

}  // namespace ludora
