// Drawn objects (rectangle, rounded rectangle, ellipse, line, polygon), the picture object and
// the drag-and-drop behaviour of draggable objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QEvent>
#include <QPointer>
#include <QPolygon>
#include <QRegion>
#include <QScrollArea>

#include "objects/base/ludora_obj.h"

namespace ludora {

class Picture;

class TLudoraRect;

// What a rectangle tells a window it hosts (OM_HOSTNOTIFY): sent as an event to every hosted
// widget (a plug-in's window, the holder of a program's window). A receiver that understands it
// sets answer; for the paint code it paints itself through painter (the rectangle's coordinates)
// and answers non-zero so that the rectangle does not copy it again.
class HostNotifyEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  HostNotifyEvent(TLudoraRect* host, int code, QPainter* painter = nullptr)
      : QEvent(EventType()), host(host), code(code), painter(painter) {}
  TLudoraRect* host;
  int code;
  QPainter* painter;
  int answer = 0;
};

// Rectangles also host foreign windows: every child widget that is not a page object is a
// hosted window.
class TLudoraRect : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraRect(QWidget* parent);
  void HandleMessage(const ObjMessage& m) override;
  void SetEnabledState(bool v) override;
  // The foreign windows recorded when the page was left.
  int HostedCount() const { return static_cast<int>(hosted_.size()); }
  // The windows it hosts now.
  std::vector<QWidget*> HostedWindows() const;
  // Hosts the native window id: a container for it becomes a child filling the area inside the
  // outline. Null when the window cannot be reached (no such window, no windowing system).
  QWidget* HostWindow(WId id);
  // Sends an OM_HOSTNOTIFY code to one hosted window; its answer (0 when it does not know it).
  int NotifyHosted(QWidget* w, int code, QPainter* painter = nullptr);

 protected:
  void UpdateTabStop() override;
  bool PaintChildToDC(QPainter& painter, QWidget* child) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void childEvent(QChildEvent* e) override;

 private:
  void NotifyAll(const std::vector<QWidget*>& windows, int code);
  std::vector<QPointer<QWidget>> hosted_;
  bool tabStopQueued_ = false;
};

class TLudoraRoundRect : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraRoundRect(QWidget* parent) : TLudoraObj(parent, 17) {}

 protected:
  bool GetIsTransparent() const override { return true; }
  void DrawShape(QPainter& p) override;
};

class TLudoraCircle : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraCircle(QWidget* parent) : TLudoraObj(parent, 6) {}

 protected:
  bool GetIsTransparent() const override { return true; }
  void DrawShape(QPainter& p) override;
};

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

// Formatted text label (its own painting comes with the text objects).
class TLudoraText : public TLudoraDragObj {
  Q_OBJECT
 public:
  explicit TLudoraText(QWidget* parent) : TLudoraDragObj(parent, 8) {}
};

// "n,x1,y1,...,xn,yn": missing coordinates count as 0; n is limited to what the text can hold.
std::vector<QPoint> ParsePolygonPoints(std::string_view text);

class TLudoraPolygon : public TLudoraDragObj {
  Q_OBJECT
 public:
  explicit TLudoraPolygon(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void Loaded() override;

  const std::vector<QPoint>& Points() const { return points_; }
  void SetPointsText(const std::string& text);
  bool UseImageRgn() const { return useImageRgn_; }
  bool ImageRgnOK() const { return imageRgnOK_; }
  bool FileExists() const { return picture_ != nullptr; }
  int Opacity() const { return opacity_; }
  // The shape in the object's coordinates (hit testing follows it).
  const QRegion& Shape() const { return shape_; }
  void RebuildShape();

 protected:
  bool GetIsTransparent() const override { return true; }
  void DrawShape(QPainter& p) override;

 private:
  std::vector<QPoint> points_;
  bool hasPoints_ = false;
  std::string imageFile_;
  bool useImageRgn_ = false;
  bool imageRgnOK_ = false;
  std::uint32_t transColor_ = 0x20000000u;
  int opacity_ = 255;
  std::shared_ptr<const Picture> picture_;
  QImage shown_;
  QRegion shape_;
};

enum TPicturePaintModes { pNormal = 0, pStretch, pStretchAspect, pTile, pTileHorz, pTileVert, pAuto };

class TLudoraPicture;

// The scrolling box of a picture shown with scroll bars, and the surface inside it that shows
// the picture at its zoomed size. The surface has no outline and passes the mouse to its picture.
class TLudoraScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit TLudoraScrollBox(QWidget* parent);
};

class TLudoraPictureBox : public TLudoraObj {
  Q_OBJECT
 public:
  TLudoraPictureBox(QWidget* parent, TLudoraPicture* picture);

 protected:
  void PaintObject(QPainter& p) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TLudoraPicture* picture_;
};

class TLudoraPicture : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraPicture(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void Loaded() override;

  const std::string& ImageFile() const { return imageFile_; }
  void SetImageFile(const std::string& v);
  bool FileExists() const { return picture_ != nullptr; }
  bool HasAlphaMask() const;
  int ImageWidth() const;
  int ImageHeight() const;
  int PaintMode() const { return paintMode_; }
  bool SetPaintMode(int v);
  bool ScrollBars() const { return scrollBars_; }
  std::uint32_t TransColor() const { return transColor_; }
  int Opacity() const { return opacity_; }
  void SetOpacity(int v);
  bool MouseScrollable() const { return mouseScrollable_; }
  int ZoomFactor() const { return zoom_; }
  void SetZoomFactor(int v);
  bool Centered() const { return centered_; }
  bool ResampleMode() const { return resample_; }
  // Where the view lies in the zoomed picture: the pan offset, or the scroll position when the
  // picture scrolls.
  QPoint PanOffset() const;
  // The scrolling box, while the picture is shown with scroll bars.
  TLudoraScrollBox* ScrollBox() const { return scrollBox_; }
  // The rectangles the picture is drawn into for the current mode (object coordinates).
  std::vector<QRect> Placement() const;

 protected:
  bool GetIsTransparent() const override;
  void DrawShape(QPainter& p) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void FillChanged() override { UpdateScrollBox(); }

 private:
  friend class TLudoraPictureBox;
  void Load();
  void UpdateCursor();
  // Creates, places or frees the scrolling box as the picture's state asks.
  void UpdateScrollBox();
  // The mouse in the picture's coordinates (also from the surface inside the scrolling box).
  void PointerPress(QPoint at, Qt::MouseButton button);
  void PointerMove(QPoint at);
  void PointerRelease(QPoint at, Qt::MouseButton button);
  QSize ZoomedSize() const;
  QRect Area() const;
  QImage Prepared(const QSize& size) const;

  std::string imageFile_;
  int paintMode_ = pNormal;
  bool scrollBars_ = false;
  std::uint32_t transColor_ = 0x1FFFFFFFu;
  int opacity_ = 255;
  bool mouseScrollable_ = false;
  int zoom_ = 100;
  bool centered_ = false;
  bool resample_ = false;
  std::string clickAction_, rClickAction_;
  std::shared_ptr<const Picture> picture_;
  QPoint pan_;
  bool panning_ = false;
  QPoint panStart_, panOrigin_;
  QSize panLimit_;
  bool leftDown_ = false;
  bool loaded_ = false;
  QPointer<TLudoraScrollBox> scrollBox_;
  QPointer<TLudoraPictureBox> pictureBox_;
  mutable QImage cached_;
  mutable QSize cachedSize_;
};

}  // namespace ludora
