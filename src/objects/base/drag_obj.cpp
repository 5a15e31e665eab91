/*
 * Lets a page object be dragged with the left button and dropped, and runs its click, right-click
 * and drop scripts. dragMode_ holds bit flags: 1 or 2 allows dragging, 2 limits drops to
 * dropTargets_, 4 raises the object after an accepted drop and 8 hides it during the drag. A press
 * records pressPoint_. Moving past kDragThreshold calls StartDrag, which shows a semi-transparent
 * image in the parent that follows the pointer. The release calls EndDrag and then Drop, which
 * picks the target, lets DropAction change the outcome and moves the object.
 */
#include "objects/base/drag_obj.h"

#include <algorithm>
#include <cstdlib>

#include <QMouseEvent>
#include <QPainter>

#include "objects/base/page_objects.h"
#include "pages/qt/background.h"
#include "platform/core/ansi.h"
#include "script/vars.h"

namespace ludora {

bool TLudoraDragObj::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "DragMode") SetDragMode(v.i);
  else if (name == "DropTargets") dropTargets_ = v.s;
  else if (name == "ClickAction") clickAction_ = v.s;
  else if (name == "RClickAction") rClickAction_ = v.s;
  else if (name == "DropAction") dropAction_ = v.s;
  else return TLudoraObj::SetProperty(name, v);
  // Any property handled here may change which cursor applies, so the cursor is recomputed.
  UpdateCursor();
  return true;
}

void TLudoraDragObj::Loaded() { UpdateCursor(); }

void TLudoraDragObj::SetDragMode(int v) {
  dragMode_ = v & 0xFF;
  UpdateCursor();
}

void TLudoraDragObj::UpdateCursor() {
  if (!host_) return;
  // A click script takes precedence: a clickable, draggable object shows the hot-spot cursor, not
  // the drag cursor.
  const int id = !clickAction_.empty() ? kCursorHotSpot : (dragMode_ & 3) ? kCursorDrag : kCursorStandard;
  setCursor(host_->ObjectCursor(id));
}

void TLudoraDragObj::paintEvent(QPaintEvent* e) {
  if (dragHidden_) return;  // the drag image stands for it
  TLudoraObj::paintEvent(e);
}

void TLudoraDragObj::MouseLeave() {
  // The base leave handling is skipped while a drag is under way.
  if (dragging_) return;
  TLudoraObj::MouseLeave();
}

void TLudoraDragObj::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && !busy_ && !dragging_) {
    leftDown_ = true;
    pressPoint_ = e->position().toPoint();
  }
  e->accept();
}

void TLudoraDragObj::StartDrag() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  dragging_ = true;
  // grabOffset_ keeps the grabbed point of the object under the pointer while the image moves.
  grabOffset_ = pressPoint_;
  // The drag image: the object painted onto white, white showing what lies beneath.
  QImage img(size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    PaintToDC(p, QPoint(0, 0));
  }
  img = img.convertToFormat(QImage::Format_ARGB32);
  // Pure white pixels become fully transparent, including white that the object itself paints.
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
  }
  class DragImage : public QWidget {
   public:
    DragImage(QWidget* p, QImage i) : QWidget(p), img_(std::move(i)) {
      // Mouse events pass through the image to what lies beneath it.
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
  // Mode 8 hides the object itself until Drop, leaving only the image.
  if (dragMode_ & 8) {
    dragHidden_ = true;
    update();
  }
}

void TLudoraDragObj::mouseMoveEvent(QMouseEvent* e) {
  if (!leftDown_ || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint at = e->position().toPoint();
  if (!dragging_) {
    // A drag starts only for a draggable, enabled, idle object once the pointer moves 3 pixels on
    // either axis. From a press at (10,10), (12,12) stays a press and (13,10) starts the drag.
    if (!(dragMode_ & 3) || busy_ || !isEnabled()) return;
    if (std::abs(at.x() - pressPoint_.x()) < kDragThreshold && std::abs(at.y() - pressPoint_.y()) < kDragThreshold)
      return;
    StartDrag();
  }
  if (!image_ || !parentWidget()) return;
  // The image keeps the whole object inside the parent.
  const QPoint inParent = mapToParent(at);
  const QRect area = parentWidget()->rect();
  QPoint to = inParent - grabOffset_;
  // A 100-pixel-wide object in a 400-pixel parent moves between x 0 and 300. max(0, …) keeps the
  // range valid when the object is wider than its parent.
  to.setX(std::clamp(to.x(), 0, std::max(0, area.width() - width())));
  to.setY(std::clamp(to.y(), 0, std::max(0, area.height() - height())));
  image_->move(to);
}

void TLudoraDragObj::EndDrag(QPoint pointerInParent) {
  // The drop is proposed where the image was left.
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
    // A click needs a press that began here, no drag, and a release inside the object.
    if (wasDown && !busy_ && isEnabled() && rect().contains(at)) RunObjectScript(clickAction_, objevent::kClick, 0);
  } else if (e->button() == Qt::RightButton) {
    if (!busy_ && !dragging_ && isEnabled() && rect().contains(at))
      RunObjectScript(rClickAction_, objevent::kRightClick, 0);
  }
}

void TLudoraDragObj::Drop(QPoint proposed, QPoint pointerInParent) {
  // busy_ stays set until the end, so presses, drags and clicks are ignored while the drop script
  // runs.
  busy_ = true;
  QWidget* parent = parentWidget();
  const QRect area = parent ? parent->rect() : QRect();
  auto clampTo = [this](QPoint p, const QRect& r) {
    // QRect::right() is left + width - 1, hence the +1. In an area from 0 to 399, a 100-wide
    // object gets x of at most 300.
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
    // PageOffset() - pos() is the parent's offset on the page; subtracting it turns o's page
    // position into this parent's coordinates.
    QPoint origin = o->PageOffset() - (PageOffset() - pos());
    return QRect(origin, o->size());
  };
  // The listed object whose rectangle overlaps the dropped rectangle most wins. Names are split at
  // '|' and trimmed, missing names and this object are skipped, and a tie keeps the earlier name.
  // With no overlap at all the drop is refused.
  if ((dragMode_ & 2) && !dropTargets_.empty()) {
    const QRect dropped(proposed, size());
    long long best = 0;
    TLudoraObj* winner = nullptr;
    std::size_t start = 0;
    while (start <= dropTargets_.size()) {
      std::size_t bar = dropTargets_.find('|', start);
      std::string name = Trim(std::string_view(dropTargets_).substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      // Without another bar, start moves past the end and stops the loop.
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
      // The accepted position is clamped inside the winner's rectangle.
      proposed.setX(std::max(t.left(), std::min(proposed.x(), t.right() + 1 - width())));
      proposed.setY(std::max(t.top(), std::min(proposed.y(), t.bottom() + 1 - height())));
    }
  } else {
    // A free drop is always accepted. The reported target is the topmost visible object under the
    // pointer, excluding this object and the objects inside it.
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

  // DropAction can read the four Drop variables and overwrite the acceptance and coordinates.
  // "TRUE" in any case accepts, and a coordinate that is not a whole number within ±1,000,000
  // keeps its proposed value. The variables are cleared afterwards.
  if (!dropAction_.empty() && host_) {
    Vars& v = host_->vars();
    v.SetVariable("[DropAccept]", accepted ? "True" : "False");
    v.SetVariable("[DropX]", std::to_string(proposed.x()));
    v.SetVariable("[DropY]", std::to_string(proposed.y()));
    v.SetVariable("[DropTarget]", targetName);
    host_->RunScript(dropAction_, kObjRunNoPageChange, objevent::kDrop, objType_, name_);
    accepted = AnsiSameText(Trim(v.GetVariableValue("DropAccept")), "TRUE");
    auto readInt = [&](const char* name, int fallback) {
      const std::string s = Trim(v.GetVariableValue(name));
      char* end = nullptr;
      const long n = std::strtol(s.c_str(), &end, 10);
      if (s.empty() || !end || *end != '\0' || n < -1000000 || n > 1000000) return fallback;
      return static_cast<int>(n);
    };
    proposed.setX(readInt("DropX", proposed.x()));
    proposed.setY(readInt("DropY", proposed.y()));
    for (const char* n : {"[DropAccept]", "[DropX]", "[DropY]", "[DropTarget]"}) v.SetVariable(n, "");
  }
  // The hidden object reappears whether or not the drop is accepted; a refused drop leaves it
  // where it was.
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

}  // namespace ludora
