// The picture object, with the scrolling box it shows a picture in when it has scroll bars.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QScrollArea>

#include "objects/base/ludora_obj.h"

namespace ludora {

class Picture;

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
  std::string FileNameText() const override { return imageFile_; }
  bool SetFileNameText(const std::string& file) override;
  QSize ImageSizeInfo() const override;
  void RefreshFromScript() override { SetImageFile(imageFile_); }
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
