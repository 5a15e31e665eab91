/*
 * Paints and runs the plain page objects: a rectangle that can host foreign windows, the ellipse
 * and the rounded rectangle, a line with arrow heads, draggable objects with drop handling, the
 * polygon, and the picture with its optional scrolling box. Property setters store a value and
 * then recompute what depends on it: Place for lines, RebuildShape for polygons, and the cached
 * image and scrolling box for pictures. Loaded runs once the object has a host, which supplies
 * variables, cursors, pictures and script running; DrawShape then paints from the stored state.
 * Hosted windows hear of page changes, enabling, sizing, focus and painting through
 * HostNotifyEvent, which is sent synchronously.
 */
#include "objects/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QChildEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWindow>
#include <QPainter>
#include <QPainterPath>

#include "objects/base/page_objects.h"
#include "pages/qt/background.h"
#include "pages/qt/colors.h"
#include "platform/core/ansi.h"
#include "platform/qt/picture.h"
#include "script/vars.h"

namespace ludora {

namespace {

// The two marker values pass through unchanged; any other value goes through ResolveColor.
std::uint32_t PictureTransColor(std::uint32_t v) {
  if (v == kTransparentBottomLeft || v == kNoTransparentColor) return v;
  return ResolveColor(v);
}

// Only text holding '[' is expanded through the host's variables; without a host, the text is used
// as written.
std::string Expanded(ObjectHost* host, const std::string& text) {
  if (!host || text.find('[') == std::string::npos) return text;
  return host->vars().ExpandText(text);
}

// The shape rectangle of ellipses and rounded rectangles: one pixel less on the right and
// bottom; inset by half the outline when it is wider than one pixel.
QRectF ShapeRect(const QRect& r, int lineWidth, int lineStyle) {
  // Example: a 100x50 rectangle with a 4-pixel outline becomes (0,0) 99x49, inset by 2 on each
  // side, so a pen centred on the edge stays inside the widget.
  QRectF s(r.left(), r.top(), r.width() - 1, r.height() - 1);
  if (lineWidth > 1 && lineStyle != ldpsClear) {
    const double h = lineWidth / 2.0;
    s.adjust(h, h, -h, -h);
  } else if (lineWidth == 1 && lineStyle != ldpsClear) {
    s.adjust(0.5, 0.5, -0.5, -0.5);
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rectangle: the base painting; host of foreign windows.

QEvent::Type HostNotifyEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::User + OM_HOSTNOTIFY);
  return type;
}

TLudoraRect::TLudoraRect(QWidget* parent) : TLudoraObj(parent, 5) {}

// Child widgets that are not page objects count as hosted windows; nested page objects are left
// out.
std::vector<QWidget*> TLudoraRect::HostedWindows() const {
  std::vector<QWidget*> out;
  for (QObject* c : children())
    if (auto* w = qobject_cast<QWidget*>(c); w && !qobject_cast<TLudoraObj*>(w)) out.push_back(w);
  return out;
}

// Sent synchronously, so the answer the window stores in the event can be returned; a null window
// answers 0.
int TLudoraRect::NotifyHosted(QWidget* w, int code, QPainter* painter) {
  if (!w) return 0;
  HostNotifyEvent e(this, code, painter);
  QCoreApplication::sendEvent(w, &e);
  return e.answer;
}

void TLudoraRect::NotifyAll(const std::vector<QWidget*>& windows, int code) {
  // A window may go away while it handles the notification.
  std::vector<QPointer<QWidget>> guarded(windows.begin(), windows.end());
  for (auto& w : guarded)
    if (w) NotifyHosted(w, code);
}

QWidget* TLudoraRect::HostWindow(WId id) {
  // Id 0, or a window that cannot be found, gives null; the container fills the rectangle inside
  // its outline.
  if (id == 0) return nullptr;
  QWindow* foreign = QWindow::fromWinId(id);
  if (!foreign) return nullptr;
  QWidget* container = QWidget::createWindowContainer(foreign, this);
  const int w = std::max(0, lineWidth_);
  container->setGeometry(rect().adjusted(w, w, -w, -w));
  container->show();
  UpdateTabStop();
  return container;
}

void TLudoraRect::HandleMessage(const ObjMessage& m) {
  TLudoraObj::HandleMessage(m);
  if (m.msg == OM_PAGEEXIT) {
    // The hosted windows are told, hidden and kept aside until the page shows again. They stay
    // children of the rectangle: a hidden page keeps its widgets.
    const std::vector<QWidget*> windows = HostedWindows();
    NotifyAll(windows, kHostPageExit);
    // hosted_ is refilled with exactly the windows hidden here, which OM_PAGESHOWN shows again.
    hosted_.clear();
    for (QWidget* w : HostedWindows()) {
      hosted_.emplace_back(w);
      w->hide();
    }
  } else if (m.msg == OM_PAGESHOWN && m.param == 0) {
    // Only kept windows that are still parented here are shown again; when nothing was kept, every
    // current hosted window is shown.
    std::vector<QWidget*> windows;
    for (auto& w : hosted_)
      if (w && w->parentWidget() == this) windows.push_back(w);
    if (hosted_.empty()) windows = HostedWindows();
    hosted_.clear();
    for (QWidget* w : windows) w->show();
    NotifyAll(windows, kHostPageShown);
    UpdateTabStop();
  } else if (m.msg == OM_PAGESHOWN && m.param == 1) {
    // A page area was repainted: hosted windows in it are redrawn.
    const QRect area(m.rectX, m.rectY, m.rectW, m.rectH);
    // The area arrives in page coordinates, so it is tested against the object's rectangle at its
    // page offset.
    if (area.intersects(QRect(PageOffset(), size())))
      for (QWidget* w : HostedWindows())
        if (!w->isHidden()) w->update();
  } else if (m.msg == OM_HOSTNOTIFY && m.param == kHostClosing) {
    // Windows kept aside while the page is hidden are told as well; after closing, none are kept.
    std::vector<QWidget*> windows;
    for (auto& w : hosted_)
      if (w) windows.push_back(w);
    if (hosted_.empty()) windows = HostedWindows();
    NotifyAll(windows, kHostClosing);
    hosted_.clear();
  }
}

void TLudoraRect::SetEnabledState(bool v) {
  // Compared before the base call, so windows hear only of a real change.
  const bool changed = v != enabledState_;
  TLudoraObj::SetEnabledState(v);
  if (changed) NotifyAll(HostedWindows(), v ? kHostEnabled : kHostDisabled);
}

void TLudoraRect::UpdateTabStop() {
  // Clearing the flag makes a call that is still queued skip its own recomputation.
  tabStopQueued_ = false;
  // A tab stop when its page area is visible and it hosts a window that does not refuse.
  const std::vector<QWidget*> windows = HostedWindows();
  // Only the first hosted window is asked; an answer of 1 refuses the tab stop, and any other
  // answer accepts it.
  const bool stop = OnVisiblePage() && !windows.empty() && NotifyHosted(windows.front(), kHostTabStop) != 1;
  setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

bool TLudoraRect::PaintChildToDC(QPainter& painter, QWidget* child) {
  // The hosted window paints itself into the copy; one that does not know how is copied.
  painter.save();
  // Save and restore keep the window's changes to the painter from reaching later painting.
  const int answer = NotifyHosted(child, kHostPaint, &painter);
  painter.restore();
  return answer != 0;
}

void TLudoraRect::resizeEvent(QResizeEvent* e) {
  TLudoraObj::resizeEvent(e);
  NotifyAll(HostedWindows(), kHostResized);
}

void TLudoraRect::focusInEvent(QFocusEvent* e) {
  TLudoraObj::focusInEvent(e);
  // Entering the rectangle enters the window it hosts.
  if (focusPolicy() == Qt::NoFocus) return;
  // The first shown, enabled window takes the focus with the same reason as the rectangle.
  for (QWidget* w : HostedWindows()) {
    if (w->isHidden() || !w->isEnabled()) continue;
    w->setFocus(e->reason());
    break;
  }
}

void TLudoraRect::childEvent(QChildEvent* e) {
  TLudoraObj::childEvent(e);
  // Entries for the removed child, and for windows already freed, leave hosted_.
  if (e->removed()) {
    // A window went away: no tab stop until it is recomputed.
    if (!hosted_.empty())
      hosted_.erase(std::remove_if(hosted_.begin(), hosted_.end(), [&](const QPointer<QWidget>& w) { return !w || w == e->child(); }),
                    hosted_.end());
    setFocusPolicy(Qt::NoFocus);
  } else if (e->added() && e->child()->isWidgetType() && !tabStopQueued_) {
    // The new child is not finished yet: it is asked once the current event is handled.
    tabStopQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { if (tabStopQueued_) UpdateTabStop(); }, Qt::QueuedConnection);
  }
}

// ---------------------------------------------------------------------------------------------
// Ellipse and rounded rectangle

void TLudoraCircle::DrawShape(QPainter& p) {
  // The fill is drawn first without a pen; the outline then lies on top, on the same rectangle.
  const int w = PaintLineWidth();
  const QRectF s = ShapeRect(rect(), w, lineStyle_);
  p.setPen(Qt::NoPen);
  if (HasFill()) {
    p.setBrush(FillBrush(p));
    p.drawEllipse(s);
  }
  if (w > 0 && lineStyle_ != ldpsClear) {
    p.setBrush(Qt::NoBrush);
    p.setPen(ShapePen(w));
    p.drawEllipse(s);
  }
}

void TLudoraRoundRect::DrawShape(QPainter& p) {
  const int w = PaintLineWidth();
  const QRectF s = ShapeRect(rect(), w, lineStyle_);
  double radius = 10;
  // Smooth rendering uses a fixed radius of 10; otherwise the radius shrinks with the object: a
  // 40x100 object gets min(15, 10, 25) / 2 = 5.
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

// ---------------------------------------------------------------------------------------------
// Line

ArrowHead MakeArrowHead(QPointF e, QPointF p, int lineWidth) {
  // The head length grows with the width: a width of 1 or less gives 8, and a width of 3 gives 16.
  const double h = 4.0 * (std::max(1, lineWidth) + 1);
  double dx = p.x() - e.x(), dy = p.y() - e.y();
  const double len = std::hypot(dx, dy);
  double angle = len > 0 ? std::atan2(dy, dx) : M_PI / 2;  // back along the line
  const double spread = std::atan(0.5);
  const double side = h * std::sqrt(1.25);
  ArrowHead a;
  a.tip = e;
  // The side points lie atan(0.5) either side of the line, at h times sqrt(1.25), so each is h
  // back along the line and h/2 across it: the base is as wide as the head is long.
  a.left = e + QPointF(side * std::cos(angle + spread), side * std::sin(angle + spread));
  a.right = e + QPointF(side * std::cos(angle - spread), side * std::sin(angle - spread));
  // The stroke is later drawn to this point, so it ends at the base of the head rather than
  // running on to the tip.
  a.baseMiddle = e + QPointF(h * std::cos(angle), h * std::sin(angle));
  return a;
}

bool TLudoraLine::SetProperty(std::string_view name, const PropValue& v) {
  // X1, Y1 and X2 are only stored; Y2 places the line, so it must come last for the points to take
  // effect.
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
  // Any nonzero value means an arrow; Place reruns because heads widen the box.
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

void TLudoraLine::FlipToRect(int left, int top, int width, int height) {
  // Negative sizes count as 0, and the right and bottom edges are capped at 1000000.
  const long r = static_cast<long>(left) + std::max(0, width);
  const long b = static_cast<long>(top) + std::max(0, height);
  const int right = static_cast<int>(std::min<long>(r, 1000000)), bottom = static_cast<int>(std::min<long>(b, 1000000));
  // The line keeps its direction: p1 = (50,0) and p2 = (0,50), fitted to left 10, top 10, 20 by
  // 30, give p1 = (30,10) and p2 = (10,40).
  const bool firstLeft = p1_.x() <= p2_.x();
  const bool firstUp = p1_.y() <= p2_.y();
  SetPoints(QPoint(firstLeft ? left : right, firstUp ? top : bottom), QPoint(firstLeft ? right : left, firstUp ? bottom : top));
}

void TLudoraLine::Place() {
  if (!pointsSet_) return;
  auto clampC = [](int v) { return std::clamp(v, -1000000, 1000000); };
  const QPoint a1(clampC(p1_.x()), clampC(p1_.y())), a2(clampC(p2_.x()), clampC(p2_.y()));
  // The box is the points' bounding box grown on each side by half the line width (at least 1),
  // then united with each arrow head's triangle.
  const int a = std::max(1, lineWidth_ / 2);
  int l = std::min(a1.x(), a2.x()), r = std::max(a1.x(), a2.x());
  int t = std::min(a1.y(), a2.y()), b = std::max(a1.y(), a2.y());
  if (lineWidth_ <= 1 && (t == b || l == r)) {
    // A one-pixel horizontal or vertical line grows only downwards or to the right.
    if (t == b) b += 2 * a;
    // Example: a 1-pixel line from (10,5) to (30,5) gets the box (10,5) to (30,7), which is 20 by
    // 2.
    if (l == r) r += 2 * a;
  } else {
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
  // Floor and ceil give the pixels that cover the real box, and -1 turns them into QRect's
  // inclusive right and bottom; each side is capped at 32767.
  const QRect g(QPoint(static_cast<int>(std::floor(box.left())), static_cast<int>(std::floor(box.top()))),
                QPoint(static_cast<int>(std::ceil(box.right())) - 1, static_cast<int>(std::ceil(box.bottom())) - 1));
  setGeometry(g.left(), g.top(), std::min(g.width(), 32767), std::min(g.height(), 32767));
  update();
}

void TLudoraLine::DrawShape(QPainter& p) {
  const int w = PaintLineWidth();
  // Heads are drawn even without a stroke, so only a zero width with no heads paints nothing.
  if (w <= 0 && startCap_ == lc_None && endCap_ == lc_None) return;
  // The points are in the parent's coordinates, the same as the widget's position, so they are
  // shifted into the widget.
  const QPointF off = -QPointF(pos());
  QPointF a = QPointF(p1_) + off, b = QPointF(p2_) + off;
  const bool diagonal = p1_.x() != p2_.x() && p1_.y() != p2_.y();
  const bool heads = startCap_ == lc_Arrow || endCap_ == lc_Arrow;
  // Antialiasing is used only for slanted lines and heads, which keeps straight lines on whole
  // pixels.
  p.setRenderHint(QPainter::Antialiasing, SmoothRenderer() && (diagonal || heads));
  const QColor colour = ColorToQColor(lineColor_);
  QPointF from = a, to = b;
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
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
  if (w <= 0 || lineStyle_ == ldpsClear) return;
  QPen pen = ShapePen(w);
  if (lineStyle_ == ldpsRaised || lineStyle_ == ldpsSunken) pen.setStyle(Qt::SolidLine);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // One-pixel lines lie on the pixel row or column of their points.
  if (w == 1 && !diagonal) {
    from += QPointF(0.5, 0.5);
    to += QPointF(0.5, 0.5);
  }
  p.drawLine(from, to);
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

bool TLudoraDragObj::SetProperty(std::string_view name, const PropValue& v) {
  // Every handled property refreshes the cursor, since ClickAction and DragMode choose it.
  if (name == "DragMode") SetDragMode(v.i);
  else if (name == "DropTargets") dropTargets_ = v.s;
  else if (name == "ClickAction") clickAction_ = v.s;
  else if (name == "RClickAction") rClickAction_ = v.s;
  else if (name == "DropAction") dropAction_ = v.s;
  else return TLudoraObj::SetProperty(name, v);
  UpdateCursor();
  return true;
}

void TLudoraDragObj::Loaded() { UpdateCursor(); }

void TLudoraDragObj::SetDragMode(int v) {
  // Only the low 8 bits are kept: values 1 and 2 allow dragging, 2 with DropTargets set drops onto
  // targets, 4 raises the object on drop, and 8 hides the object while its image is dragged.
  dragMode_ = v & 0xFF;
  UpdateCursor();
}

void TLudoraDragObj::UpdateCursor() {
  if (!host_) return;
  const int id = !clickAction_.empty() ? kCursorHotSpot : (dragMode_ & 3) ? kCursorDrag : kCursorStandard;
  setCursor(host_->ObjectCursor(id));
}

void TLudoraDragObj::paintEvent(QPaintEvent* e) {
  if (dragHidden_) return;  // the drag image stands for it
  TLudoraObj::paintEvent(e);
}

void TLudoraDragObj::MouseLeave() {
  if (dragging_) return;
  TLudoraObj::MouseLeave();
}

void TLudoraDragObj::mousePressEvent(QMouseEvent* e) {
  // The press is only recorded: a drag starts in mouseMoveEvent once the pointer passes
  // kDragThreshold, and a click is decided on release.
  if (e->button() == Qt::LeftButton && !busy_ && !dragging_) {
    leftDown_ = true;
    pressPoint_ = e->position().toPoint();
  }
  // Accepted in every case, so the press does not go on to the parent.
  e->accept();
}

void TLudoraDragObj::StartDrag() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  dragging_ = true;
  // The grab offset keeps the pressed point of the object under the pointer.
  grabOffset_ = pressPoint_;
  // The drag image: the object painted onto white, white showing what lies beneath.
  QImage img(size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    PaintToDC(p, QPoint(0, 0));
  }
  // Converted to straight ARGB first, so the test reads plain colour bits; zeroing the whole pixel
  // clears it, and white parts of the object also become see-through.
  img = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
  }
  // An overlay on the parent, transparent for mouse events so that moves keep reaching the dragged
  // object, and painted at 75% opacity.
  class DragImage : public QWidget {
   public:
    DragImage(QWidget* p, QImage i) : QWidget(p), img_(std::move(i)) {
      setAttribute(Qt::WA_TransparentForMouseEvents);
      resize(img_.size());
    }
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setOpacity(0.75);
      p.drawImage(0, 0, img_);
    }
    QImage img_;
  };
  image_ = new DragImage(parent, img);
  image_->move(pos());
  image_->show();
  image_->raise();
  if (host_) QWidget::setCursor(host_->ObjectCursor(kCursorDrag));
  if (dragMode_ & 8) {
    dragHidden_ = true;
    update();
  }
}

void TLudoraDragObj::mouseMoveEvent(QMouseEvent* e) {
  if (!leftDown_ || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint at = e->position().toPoint();
  if (!dragging_) {
    // A drag starts only when the mode allows dragging, no drop is running and the object is
    // enabled.
    if (!(dragMode_ & 3) || busy_ || !isEnabled()) return;
    // Moves shorter than kDragThreshold on both axes still count as a click.
    if (std::abs(at.x() - pressPoint_.x()) < kDragThreshold && std::abs(at.y() - pressPoint_.y()) < kDragThreshold)
      return;
    StartDrag();
  }
  if (!image_ || !parentWidget()) return;
  // The image keeps the whole object inside the parent.
  const QPoint inParent = mapToParent(at);
  const QRect area = parentWidget()->rect();
  QPoint to = inParent - grabOffset_;
  // Example: with a parent 400 wide and an object 100 wide, x is clamped to 0..300.
  to.setX(std::clamp(to.x(), 0, std::max(0, area.width() - width())));
  to.setY(std::clamp(to.y(), 0, std::max(0, area.height() - height())));
  image_->move(to);
}

void TLudoraDragObj::EndDrag(QPoint pointerInParent) {
  // The image's last position is the proposed place; without an image, the object's own position
  // is used.
  QPoint proposed = image_ ? image_->pos() : pos();
  if (image_) image_->deleteLater();
  image_ = nullptr;
  dragging_ = false;
  UpdateCursor();
  Drop(proposed, pointerInParent);
}

void TLudoraDragObj::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    const bool wasDown = leftDown_;
    leftDown_ = false;
    if (dragging_) {
      EndDrag(mapToParent(at));
      return;
    }
    // A click needs the press to have started on the object and the release to land inside it.
    if (wasDown && !busy_ && isEnabled() && rect().contains(at)) RunObjectScript(clickAction_, objevent::kClick, 0);
  } else if (e->button() == Qt::RightButton) {
    if (!busy_ && !dragging_ && isEnabled() && rect().contains(at))
      RunObjectScript(rClickAction_, objevent::kRightClick, 0);
  }
}

void TLudoraDragObj::Drop(QPoint proposed, QPoint pointerInParent) {
  // busy_ blocks new presses, drags and clicks until the drop is settled.
  busy_ = true;
  QWidget* parent = parentWidget();
  const QRect area = parent ? parent->rect() : QRect();
  auto clampTo = [this](QPoint p, const QRect& r) {
    // With inclusive right and bottom edges, r.right() + 1 - width() is the last left edge that
    // keeps the object inside; when the object is larger, the left or top edge wins.
    p.setX(std::max(r.left(), std::min(p.x(), r.right() + 1 - width())));
    p.setY(std::max(r.top(), std::min(p.y(), r.bottom() + 1 - height())));
    return p;
  };
  if (parent) proposed = clampTo(proposed, area);

  bool accepted = false;
  std::string targetName;
  TLudoraBackground* page = PageSurface();
  const QPoint parentOffset = parent ? mapToParent(QPoint(0, 0)) - pos() : QPoint();
  (void)parentOffset;
  // Rectangles of other objects in this object's parent's coordinates.
  auto rectInParent = [this](TLudoraObj* o) {
    // PageOffset() minus pos() is the parent's page offset, so subtracting it brings o into the
    // parent's coordinates.
    QPoint origin = o->PageOffset() - (PageOffset() - pos());
    return QRect(origin, o->size());
  };
  // Target mode: of the targets named between '|' signs, the one that overlaps the dropped
  // rectangle most wins, the first on a tie; with no overlap, the drop is refused.
  if ((dragMode_ & 2) && !dropTargets_.empty()) {
    const QRect dropped(proposed, size());
    long long best = 0;
    TLudoraObj* winner = nullptr;
    std::size_t start = 0;
    // The start index jumps past the end after the last name, which ends the loop; blank names and
    // this object itself are passed over.
    while (start <= dropTargets_.size()) {
      std::size_t bar = dropTargets_.find('|', start);
      std::string name = Trim(std::string_view(dropTargets_).substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      start = bar == std::string::npos ? dropTargets_.size() + 1 : bar + 1;
      if (name.empty() || !page) continue;
      TLudoraObj* target = FindObjectByName(page, name);
      if (!target || target == this) continue;
      const QRect overlap = dropped.intersected(rectInParent(target));
      const long long a = overlap.isEmpty() ? 0 : static_cast<long long>(overlap.width()) * overlap.height();
      if (a > best) {
        best = a;
        winner = target;
      }
    }
    if (winner) {
      accepted = true;
      targetName = winner->Name();
      const QRect t = rectInParent(winner);
      // The accepted place is pulled inside the winning target's rectangle, as far as the object
      // fits.
      proposed.setX(std::max(t.left(), std::min(proposed.x(), t.right() + 1 - width())));
      proposed.setY(std::max(t.top(), std::min(proposed.y(), t.bottom() + 1 - height())));
    }
  } else {
    // Free mode always accepts; the named target is the topmost visible object under the pointer,
    // other than this object and the objects it contains.
    accepted = true;
    if (page) {
      const QPoint pointerOnPage = pointerInParent + (PageOffset() - pos());
      TLudoraObj* under = nullptr;
      ForEachObject(page, [&](TLudoraObj* o) {
        if (o != this && !o->isHidden() && QRect(o->PageOffset(), o->size()).contains(pointerOnPage) &&
            !isAncestorOf(o))
          under = o;  // the last one found lies on top
        return true;
      });
      if (under) targetName = under->Name();
    }
  }

  if (!dropAction_.empty() && host_) {
    Vars& v = host_->vars();
    // The drop script sees the proposal in these variables and may change them; DropAccept, DropX
    // and DropY are read back afterwards.
    v.SetVariable("[DropAccept]", accepted ? "True" : "False");
    v.SetVariable("[DropX]", std::to_string(proposed.x()));
    v.SetVariable("[DropY]", std::to_string(proposed.y()));
    v.SetVariable("[DropTarget]", targetName);
    host_->RunScript(dropAction_, kObjRunNoPageChange, objevent::kDrop, objType_, name_);
    // After the script, only the text TRUE, in any case, accepts.
    accepted = AnsiSameText(Trim(v.GetVariableValue("DropAccept")), "TRUE");
    auto readInt = [&](const char* name, int fallback) {
      const std::string s = Trim(v.GetVariableValue(name));
      char* end = nullptr;
      const long n = std::strtol(s.c_str(), &end, 10);
      // Anything but a whole integer within plus or minus 1000000 keeps the proposed value.
      if (s.empty() || !end || *end != '\0' || n < -1000000 || n > 1000000) return fallback;
      return static_cast<int>(n);
    };
    proposed.setX(readInt("DropX", proposed.x()));
    proposed.setY(readInt("DropY", proposed.y()));
    for (const char* n : {"[DropAccept]", "[DropX]", "[DropY]", "[DropTarget]"}) v.SetVariable(n, "");
  }
  if (dragHidden_) {
    dragHidden_ = false;
    update();
  }
  if (accepted) {
    if (dragMode_ & 4) raise();
    if (host_) host_->MovePageObject(this, proposed.x(), proposed.y());
    else move(proposed);
  }
  busy_ = false;
}

// ---------------------------------------------------------------------------------------------
// Polygon

std::vector<QPoint> ParsePolygonPoints(std::string_view text) {
  // The first number is the point count, then x and y in turn: "3,0,0,10,0,5,8" gives (0,0),
  // (10,0) and (5,8); values are clamped to plus or minus 1000000.
  std::vector<long> numbers;
  std::size_t i = 0;
  // Comma-separated integers; anything unreadable counts as 0.
  while (i <= text.size()) {
    std::size_t comma = text.find(',', i);
    std::string_view item = text.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
    std::string s = Trim(item);
    char* end = nullptr;
    long n = std::strtol(s.c_str(), &end, 10);
    if (n > 1000000) n = 1000000;
    if (n < -1000000) n = -1000000;
    numbers.push_back(n);
    if (comma == std::string_view::npos) break;
    i = comma + 1;
  }
  std::vector<QPoint> points;
  // No text, or a count of 0 or less, gives no points.
  if (numbers.empty() || numbers[0] <= 0) return points;
  // At most as many points as the text could name (missing coordinates count as 0).
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(numbers[0]), std::max<std::size_t>(numbers.size(), 3));
  // Example: "100,1,2" has 3 numbers, so count is min(100, 3) = 3 points: (1,2), (0,0) and (0,0).
  points.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t xi = 1 + 2 * k, yi = 2 + 2 * k;
    points.emplace_back(static_cast<int>(xi < numbers.size() ? numbers[xi] : 0), static_cast<int>(yi < numbers.size() ? numbers[yi] : 0));
  }
  return points;
}

TLudoraPolygon::TLudoraPolygon(QWidget* parent) : TLudoraDragObj(parent, 23) {}

bool TLudoraPolygon::SetProperty(std::string_view name, const PropValue& v) {
  // Opacity is kept within 1..255; EnterAction and ExitAction go straight to TLudoraObj, bypassing
  // TLudoraDragObj and its cursor update.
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
  hasPoints_ = !text.empty();
  RebuildShape();
}

void TLudoraPolygon::Loaded() {
  TLudoraDragObj::Loaded();
  picture_.reset();
  // The image file name is expanded with variables on each load; a null picture counts as none.
  const std::string file = Expanded(host_, imageFile_);
  if (!file.empty() && host_) {
    picture_ = host_->LoadPicture(file);
    if (picture_ && picture_->isNull()) picture_.reset();
  }
  RebuildShape();
}

void TLudoraPolygon::RebuildShape() {
  const bool wasVisible = isVisible();
  if (wasVisible) hide();
  imageRgnOK_ = false;
  shown_ = QImage();
  if (useImageRgn_ && picture_) {
    // Without a transparent colour, the region still uses the bottom-left marker.
    std::uint32_t tc = transColor_ == kNoTransparentColor ? kTransparentBottomLeft : PictureTransColor(transColor_);
    QRegion r = picture_->Region(tc);
    // An empty region falls back to the points or the rectangle.
    if (!r.isEmpty()) {
      shape_ = r;
      imageRgnOK_ = true;
      // The image region replaces the points, and the object takes the picture's size, up to
      // 32767.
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
      // Points are in object coordinates from its top-left, so the object reaches to their right
      // and bottom, and is at least 1 by 1.
      resize(std::clamp(box.right() + 1, 1, 32767), std::clamp(box.bottom() + 1, 1, 32767));
      shape_ = QRegion(poly, Qt::OddEvenFill);
    }
    if (picture_) shown_ = picture_->WithTransparency(PictureTransColor(transColor_));
  }
  // Hit testing, enter and leave follow the shape, not the rectangle.
  if (!points_.empty() || imageRgnOK_) setMask(shape_);
  else clearMask();
  if (wasVisible) show();
}

void TLudoraPolygon::DrawShape(QPainter& p) {
  const int w = PaintLineWidth();
  // In image region mode, only the picture is painted, clipped to the region; otherwise a picture
  // is painted and the outline is added over it.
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
  if (HasFill() && shown_.isNull()) p.fillPath(path, FillBrush(p));
  if (w > 0 && lineStyle_ != ldpsClear) {
    p.setBrush(Qt::NoBrush);
    p.setPen(ShapePen(w));
    // Without points, the outline is inset by half its width so the stroke stays within the
    // rectangle.
    p.drawPath(points_.empty() ? [&] {
      QPainterPath r;
      r.addRect(QRectF(rect()).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
      return r;
    }() : path);
  }
}

// ---------------------------------------------------------------------------------------------
// Picture

TLudoraPicture::TLudoraPicture(QWidget* parent) : TLudoraObj(parent, 4) {}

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
  // Any handled property drops the cached image and refreshes the scrolling box.
  cachedSize_ = QSize();
  UpdateScrollBox();
  update();
  return true;
}

void TLudoraPicture::Loaded() {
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
  // Before the object has a host, only the name is stored; Loaded loads it.
  imageFile_ = v;
  if (host_) Load();
}

void TLudoraPicture::Load() {
  picture_.reset();
  cachedSize_ = QSize();
  // A new picture starts at its top-left: the pan and scroll positions return to 0.
  pan_ = QPoint(0, 0);
  const std::string file = Expanded(host_, imageFile_);
  if (!file.empty() && host_) {
    picture_ = host_->LoadPicture(file);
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
  if (v < pNormal || v > pAuto) return false;
  paintMode_ = v;
  cachedSize_ = QSize();
  UpdateScrollBox();
  update();
  return true;
}

void TLudoraPicture::SetOpacity(int v) {
  opacity_ = std::clamp(v, 1, 255);
  update();
}

void TLudoraPicture::SetZoomFactor(int v) {
  // Zoom is a percentage; negative values use their magnitude, and the result is kept within
  // 10..100000.
  const long a = std::labs(static_cast<long>(v));
  const int old = zoom_;
  zoom_ = static_cast<int>(std::clamp<long>(a, 10, 100000));
  cachedSize_ = QSize();
  if (scrollBox_ && old != zoom_) {
    // The view stays at the same place of the picture.
    QScrollBar* h = scrollBox_->horizontalScrollBar();
    QScrollBar* vb = scrollBox_->verticalScrollBar();
    // Example: scrolled to 200 at zoom 100, a zoom of 150 scrolls to 300; the ranges are updated
    // first, so the new maximum caps the value.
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
  if (scrollBars_ || mouseScrollable_) return false;
  return TLudoraObj::GetIsTransparent();
}

void TLudoraPicture::UpdateCursor() {
  if (!host_) return;
  // Panning shows the move cursor; otherwise the hot-spot cursor is shown when there is a click
  // action. The picture box inside the scrolling box gets the same cursor.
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
      // Deleting the box also deletes the picture box, which sits inside its viewport.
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
  // Example: a 300x200 picture at zoom 150 is 450x300; each side is kept within 1..16384.
  const long long w = static_cast<long long>(picture_->width()) * zoom_ / 100;
  const long long h = static_cast<long long>(picture_->height()) * zoom_ / 100;
  return QSize(static_cast<int>(std::clamp<long long>(w, 1, 16384)), static_cast<int>(std::clamp<long long>(h, 1, 16384)));
}

QRect TLudoraPicture::Area() const {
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
  // pAuto shrinks the picture with its aspect kept only when the zoomed picture does not fit;
  // otherwise the picture is shown at its own size.
  if (mode == pAuto) mode = z.width() > area.width() || z.height() > area.height() ? pStretchAspect : pNormal;
  switch (mode) {
    case pStretch: out.push_back(area); break;
    case pStretchAspect: {
      // Example: 400x200 into a 100x100 area gives 100x50, centred 25 pixels down.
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
      // Horizontal tiles take the area's height with the aspect kept: a 50x100 tile in a 200-high
      // area becomes 100x200. Vertical tiles do the same with the width.
      if (mode == pTileHorz) s = QSize(std::max(1, z.width() * area.height() / std::max(1, z.height())), area.height());
      if (mode == pTileVert) s = QSize(area.width(), std::max(1, z.height() * area.width() / std::max(1, z.width())));
      // Bounded: a tiny tile on a huge object does not make millions of rectangles.
      const int cols = std::min(4096, (area.width() + s.width() - 1) / s.width());
      const int rows = std::min(4096, (area.height() + s.height() - 1) / s.height());
      // More than 65536 tiles yields the whole area as one rectangle, which DrawShape fills with a
      // brush.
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
      // Normal mode places the picture at the area's top-left less the pan offset, or centres it
      // when Centered is set without scroll bars.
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
  // One prepared image is cached together with its size; setters clear cachedSize_ when the look
  // changes.
  if (cachedSize_ == size && !cached_.isNull()) return cached_;
  const std::uint32_t tc = PictureTransColor(transColor_);
  if (size == picture_->size()) {
    cached_ = picture_->WithTransparency(tc);
  } else if (resample_ || picture_->isMetafile()) {
    // Resampling or a metafile asks the picture for the size directly; otherwise the full-size
    // image is scaled without smoothing.
    cached_ = picture_->WithTransparency(tc, size);
  } else {
    cached_ = picture_->WithTransparency(tc).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  cachedSize_ = size;
  return cached_;
}

void TLudoraPicture::DrawShape(QPainter& p) {
  if (scrollBox_) return;  // the scrolling box covers the whole object
  // With a picture present, the background rectangle is left out when scroll bars are on, or when
  // a transparent colour is set on a hollow fill.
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
    brush.setTransform(QTransform::fromTranslate(Area().left(), Area().top()));
    p.fillRect(Area(), brush);
  } else {
    // Every place has the same size, so one prepared image serves them all.
    const QImage img = Prepared(places[0].size());
    const QRect visible = Area();
    for (const QRect& r : places)
      if (r.intersects(visible)) p.drawImage(r.topLeft(), img);
  }
  p.restore();
}

void TLudoraPicture::resizeEvent(QResizeEvent* e) {
  TLudoraObj::resizeEvent(e);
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
      // Without a box, the pan reaches the zoomed picture's edge plus the outline on both sides: a
      // 500-wide picture in a 300-wide object with outline 2 pans up to 204.
      panLimit_ = QSize(std::max(0, z.width() + 2 * lineWidth_ - width()), std::max(0, z.height() + 2 * lineWidth_ - height()));
    }
  }
}

void TLudoraPicture::PointerMove(QPoint at) {
  if (!panning_) return;
  const QPoint d = at - panStart_;
  // Dragging right moves the view left: the offset is the origin less the pointer's movement, kept
  // within 0..limit.
  const QPoint to(std::clamp(panOrigin_.x() - d.x(), 0, std::max(0, panLimit_.width())),
                  std::clamp(panOrigin_.y() - d.y(), 0, std::max(0, panLimit_.height())));
  if (to == PanOffset()) return;
  if (scrollBox_) {
    scrollBox_->horizontalScrollBar()->setValue(to.x());
    scrollBox_->verticalScrollBar()->setValue(to.y());
  } else {
    pan_ = to;
    repaint();
  }
}

void TLudoraPicture::PointerRelease(QPoint at, Qt::MouseButton button) {
  if (button == Qt::LeftButton) {
    // A press that moved the picture is not a click.
    const bool wasPanning = panning_ && PanOffset() != panOrigin_;
    panning_ = false;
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
  // The viewport paints the fill colour that UpdateScrollBox puts in its palette.
  viewport()->setAutoFillBackground(true);
}

TLudoraPictureBox::TLudoraPictureBox(QWidget* parent, TLudoraPicture* picture) : TLudoraObj(parent, 4), picture_(picture) {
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
  p.drawImage(QPoint(0, 0), pic.Prepared(size()));
}

void TLudoraPictureBox::mousePressEvent(QMouseEvent* e) {
  // Mouse events are passed to the owning picture in its coordinates, so panning and clicks work
  // the same inside the box.
  picture_->PointerPress(mapTo(picture_, e->position().toPoint()), e->button());
}
void TLudoraPictureBox::mouseMoveEvent(QMouseEvent* e) { picture_->PointerMove(mapTo(picture_, e->position().toPoint())); }
void TLudoraPictureBox::mouseReleaseEvent(QMouseEvent* e) {
  picture_->PointerRelease(mapTo(picture_, e->position().toPoint()), e->button());
}

}  // namespace ludora
