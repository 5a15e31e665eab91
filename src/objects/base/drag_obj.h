// The drag-and-drop behaviour of the objects the user can drag (texts and polygons).
#pragma once

#include <string>

#include <QPointer>

#include "objects/base/ludora_obj.h"

namespace ludora {

// An object the user can drag and drop.
class TLudoraDragObj : public TLudoraObj {
  Q_OBJECT
 public:
  TLudoraDragObj(QWidget* parent, int objType) : TLudoraObj(parent, objType) {}
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void Loaded() override;

  int DragMode() const { return dragMode_; }
  void SetDragMode(int v);
  const std::string& DropTargets() const { return dropTargets_; }
  const std::string& ClickAction() const { return clickAction_; }
  bool Dragging() const { return dragging_; }

  // Pixels the pointer must move, with the button held, before a drag starts.
  static constexpr int kDragThreshold = 3;

  // The drop decision for a proposed position (parent's coordinates): chooses the target,
  // clamps, runs DropAction and moves the object. Public for the window's own drags and tests.
  void Drop(QPoint proposed, QPoint pointerInParent);

  void MouseLeave() override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void UpdateCursor();

  int dragMode_ = 0;
  std::string dropTargets_;
  std::string clickAction_, rClickAction_, dropAction_;

 private:
  void StartDrag();
  void EndDrag(QPoint pointerInParent);
  QPoint pressPoint_;
  QPoint grabOffset_;
  bool leftDown_ = false;
  bool dragging_ = false;
  bool busy_ = false;
  bool dragHidden_ = false;
  QPointer<QWidget> image_;  // the drag image, a child of the parent while dragging
};

}  // namespace ludora
