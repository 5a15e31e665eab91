// The polygon: a shape of points or the outline of a picture; the user may drag it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRegion>

#include "objects/base/drag_obj.h"

namespace ludora {

class Picture;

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
  std::string FileNameText() const override { return imageFile_; }
  bool SetFileNameText(const std::string& file) override;
  void RefreshFromScript() override;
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

}  // namespace ludora
