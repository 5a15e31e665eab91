// The page background: paints the page's colour, gradient or wallpaper and is the parent of the
// page's objects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QRect>
#include <QWidget>

class QPaintDevice;
class QPainter;
class QMouseEvent;

namespace ludora {

class PictureSource;

enum TGradientAngle { G_Horz = 0, G_Vert = 1 };
enum TBackgroundStyle { pbSolid = 0, pbGradient = 1, pbWallpaper = 2 };
enum TWallpaperStyle { wsTile = 0, wsCenter = 1, wsStretched = 2 };

// What the painting of a background depends on. Colours are colour values (colors.h).
struct BackgroundLook {
  std::uint32_t color = 0xFFFFFF;
  std::uint32_t gradientColor1 = 0xFF0000;
  std::uint32_t gradientColor2 = 0x0000FF;
  int gradientAngle = G_Vert;
  int backgroundStyle = pbSolid;
  std::string wallpaperFile;
  int wallpaperStyle = wsTile;
};

// Fills rect with the gradient from colour1 to colour2: 1-pixel horizontal lines from top to
// bottom (G_Vert) or vertical lines from left to right (G_Horz). Every channel moves by the same
// step per line, d / lines, where d is the largest channel difference.
void PaintGradient(QPainter& canvas, const QRect& rect, std::uint32_t colour1, std::uint32_t colour2, int angle);

// Paints a background into rect. scaled: tiles and the centred picture take the picture's size
// times the scales, rounded (printing). pictures may be null (the wallpaper then never loads).
void PaintBackground(const BackgroundLook& look, QPainter& canvas, const QRect& rect, bool scaled,
                     double vScale, double hScale, PictureSource* pictures);

class TLudoraBackground : public QWidget {
  Q_OBJECT

 public:
  explicit TLudoraBackground(QWidget* parent = nullptr);
  ~TLudoraBackground() override;

  // Published properties.
  std::uint32_t Color() const { return look_.color; }
  void SetColor(std::uint32_t v);
  std::uint32_t GradientColor1() const { return look_.gradientColor1; }
  void SetGradientColor1(std::uint32_t v);
  std::uint32_t GradientColor2() const { return look_.gradientColor2; }
  void SetGradientColor2(std::uint32_t v);
  int GradientAngle() const { return look_.gradientAngle; }
  void SetGradientAngle(int v);
  int BackgroundStyle() const { return look_.backgroundStyle; }
  void SetBackgroundStyle(int v);
  const std::string& WallpaperFile() const { return look_.wallpaperFile; }
  void SetWallpaperFile(const std::string& v);
  int WallpaperStyle() const { return look_.wallpaperStyle; }
  void SetWallpaperStyle(int v);
  const std::string& Effect() const { return effect_; }
  void SetEffect(const std::string& v) { effect_ = v; }
  const std::string& EffectOptions() const { return effectOptions_; }
  void SetEffectOptions(const std::string& v) { effectOptions_ = v; }
  TLudoraBackground* MasterPage() const { return masterPage_; }
  void SetMasterPage(TLudoraBackground* v) { masterPage_ = v; }
  bool ShowMasterPage() const { return showMasterPage_; }
  void SetShowMasterPage(bool v) { showMasterPage_ = v; }
  bool ShowBorder() const { return showBorder_; }
  void SetShowBorder(bool v) { showBorder_ = v; }
  const std::string& EnterAction() const { return enterAction_; }
  void SetEnterAction(const std::string& v) { enterAction_ = v; }
  const std::string& ExitAction() const { return exitAction_; }
  void SetExitAction(const std::string& v) { exitAction_ = v; }

  // Events: mouse down, move and up go to the main window's handlers; OnPaint runs after the
  // background was painted.
  std::function<void(TLudoraBackground*, QMouseEvent*)> OnMouseDown;
  std::function<void(TLudoraBackground*, QMouseEvent*)> OnMouseMove;
  std::function<void(TLudoraBackground*, QMouseEvent*)> OnMouseUp;
  std::function<void(TLudoraBackground*, QPainter&)> OnPaint;

  const BackgroundLook& look() const { return look_; }
  void SetLook(const BackgroundLook& look);

  // The publication area in the control's coordinates (empty: the whole control). A different
  // rectangle realigns the children when the control is visible.
  QRect PublicationArea() const { return area_; }
  void SetPublicationArea(const QRect& r);

  // Where the wallpaper comes from; null: the shared picture cache, names resolved without a
  // container. Not owned.
  void SetPictureSource(PictureSource* pictures) { pictures_ = pictures; }
  PictureSource* pictureSource() const;

  // Paints the page as it looks into device at (x, y): the background, then, when ShowMasterPage
  // is set and there is a master page, the master page's objects, then the page's own objects,
  // each in creation order, clipped to the page's size.
  void PaintPageTo(QPaintDevice* device, int x, int y);
  void PaintPageTo(QPainter& painter, int x, int y);

 signals:
  // The publication area changed while the control was visible: objects realign to it.
  void Realign();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect paintRect() const;
  void PaintObjects(QPainter& painter, const QPoint& at);

  BackgroundLook look_;
  std::string effect_;
  std::string effectOptions_;
  TLudoraBackground* masterPage_ = nullptr;
  bool showMasterPage_ = true;
  bool showBorder_ = true;
  std::string enterAction_;
  std::string exitAction_;
  QRect area_;
  PictureSource* pictures_ = nullptr;
};

}  // namespace ludora
