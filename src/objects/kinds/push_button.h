// The push button: a caption, pictures for its states, a bevel or the themed look.
#pragma once

#include <cstdint>
#include <string>

#include <QImage>

#include "objects/kinds/button.h"

namespace ludora {

class TLudoraPushBtn : public TLudoraButton {
  Q_OBJECT
 public:
  explicit TLudoraPushBtn(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void SetUseXPTheme(bool v) override;
  // The library image (image style 1) or the up image (style 2); nothing for other styles.
  std::string FileNameText() const override;
  bool SetFileNameText(const std::string& file) override;
  QString SearchText() const override;

  int ImageStyle() const { return imageStyle_; }
  bool SetImageStyle(int v);
  const std::string& LibImage() const { return libImage_; }
  bool OverlayText() const { return overlayText_; }
  bool DepressEffect() const { return depressEffect_; }
  int BevelWidth() const { return bevelWidth_; }
  const std::string& RClickAction() const { return rClickAction_; }
  bool DoubleBuffered() const { return doubleBuffered_; }
  // The picture the state shows, with its source rectangle (a third of a library strip).
  QImage StatePicture(int state, QRect* source);

  // Paints the button into p inside r; scale for printing (fonts and lengths).
  void PaintButton(QPainter& p, const QRect& r, double scale, bool printing);

 protected:
  bool GetIsTransparent() const override;
  void DrawShape(QPainter& p) override;
  void FillChanged() override { RecomputeFlags(); }
  void mouseReleaseEvent(QMouseEvent* e) override;
  void MouseEnterLook(bool enter);

 public:
  void MouseEnter() override;
  void MouseLeave() override;

 private:
  void RecomputeFlags();
  bool HasPicture() const;
  bool HasOverLook() const;
  QImage LoadState(const std::string& file, std::uint32_t transColor, std::string& key, QImage& slot);

  int imageStyle_ = ldbsNone;
  std::string libImage_, upImage_, downImage_, overImage_;
  std::uint32_t upTrans_ = 0x20000000u, downTrans_ = 0x20000000u, overTrans_ = 0x20000000u;
  bool overlayText_ = false;
  bool depressEffect_ = true;
  int bevelWidth_ = 2;
  std::string rClickAction_;
  bool doubleBuffered_ = false;
  // Loaded pictures (transparent colour applied) and the names they came from.
  std::string libKey_, upKey_, downKey_, overKey_;
  QImage libPic_, upPic_, downPic_, overPic_;
};

}  // namespace ludora
