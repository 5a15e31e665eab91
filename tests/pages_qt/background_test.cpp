#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "common/test_util.h"
#include "pages/qt/background.h"
#include "pages/qt/colors.h"
#include "pages/qt/picturesource.h"
#include "platform/qt/picture_cache.h"
#include "common/qt_app.h"

using namespace ludora;

namespace {

constexpr QRgb kMagenta = 0xFFFF00FF;

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kMagenta);
  return image;
}

// A picture source that serves one picture under one name and counts its calls.
class FakePictures : public PictureSource {
 public:
  QImage Picture(const std::string& fileName) override {
    ++calls;
    return fileName == name ? picture : QImage();
  }
  std::string name = "wall.png";
  QImage picture;
  int calls = 0;
};

// A picture whose pixel (x, y) is rgb(10 * x + 1, 10 * y + 1, 200).
QImage Numbered(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(10 * x + 1, 10 * y + 1, 200));
  return image;
}

QImage Paint(const BackgroundLook& look, QSize canvas, const QRect& rect, PictureSource* pictures,
             bool scaled = false, double vScale = 1, double hScale = 1) {
  QImage image = Canvas(canvas.width(), canvas.height());
  QPainter painter(&image);
  PaintBackground(look, painter, rect, scaled, vScale, hScale, pictures);
  return image;
}

}  // namespace

TEST(Colors, ColourValuesAndSystemColours) {
  struct Case {
    std::uint32_t value;
    QRgb rgb;
  } cases[] = {
      {0x000000FF, qRgb(255, 0, 0)},       // 0x00BBGGRR: pure red
      {0x00FF0000, qRgb(0, 0, 255)},       // pure blue
      {0x00123456, qRgb(0x56, 0x34, 0x12)},
      {0x20FF0000, qRgb(0, 0, 255)},       // other high bytes are not colour
      {0xFF000005, qRgb(255, 255, 255)},   // window
      {0xFF000008, qRgb(0, 0, 0)},         // window text
      {0xFF00000F, qRgb(192, 192, 192)},   // button face
      {0xFF000010, qRgb(128, 128, 128)},   // button shadow
      {0xFF0000FF, qRgb(0, 0, 0)},         // no such system colour
  };
  for (const Case& c : cases) EXPECT_EQ(ColorToRgb(c.value), c.rgb) << std::hex << c.value;
  EXPECT_EQ(ColorToQColor(0x0000FF00), QColor(0, 255, 0));
}

TEST(Gradient, LinesFollowTheAlgorithm) {
  // Each case: colours, angle, lines, expected (r, g, b) of each line computed by hand.
  struct Case {
    const char* what;
    std::uint32_t c1, c2;
    int angle;
    std::vector<std::array<int, 3>> lines;
  } cases[] = {
      {"step 4 per line", 0x000000, 0x000040, G_Vert,
       {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0}, {16, 0, 0}, {20, 0, 0}, {24, 0, 0}, {28, 0, 0},
        {32, 0, 0}, {36, 0, 0}, {40, 0, 0}, {44, 0, 0}, {48, 0, 0}, {52, 0, 0}, {56, 0, 0}, {60, 0, 0}}},
      // Green (target 10) moves by the same 4 per line: past its target it goes back and forth.
      {"channels move by the same step", 0x000000, 0x000A20, G_Vert,
       {{0, 0, 0}, {4, 4, 0}, {8, 8, 0}, {12, 12, 0}, {16, 8, 0}, {20, 12, 0}, {24, 8, 0}, {28, 12, 0}}},
      {"rounded per channel", 0x000000, 0x000006, G_Vert, {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {5, 0, 0}}},
      {"downwards, vertical lines", 0x0000FF, 0x0000EF, G_Horz,
       {{255, 0, 0}, {253, 0, 0}, {251, 0, 0}, {249, 0, 0}, {247, 0, 0}, {245, 0, 0}, {243, 0, 0}, {241, 0, 0}}},
      {"system colours resolved", 0xFF000005, 0xFF000008, G_Vert,
       {{255, 255, 255}, {191, 191, 191}, {128, 128, 128}, {64, 64, 64}}},
      {"equal colours: solid", 0x336699, 0x336699, G_Vert, {{0x99, 0x66, 0x33}, {0x99, 0x66, 0x33}, {0x99, 0x66, 0x33}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.lines.size());
    const bool rows = c.angle == G_Vert;
    // Painted at an offset, 3 pixels across the lines; the pixels around stay untouched.
    const QRect rect = rows ? QRect(2, 1, 3, n) : QRect(2, 1, n, 3);
    QImage image = Canvas(rect.right() + 3, rect.bottom() + 3);
    {
      QPainter painter(&image);
      PaintGradient(painter, rect, c.c1, c.c2, c.angle);
    }
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (!rect.contains(x, y)) {
          ASSERT_EQ(image.pixel(x, y), kMagenta) << x << "," << y;
          continue;
        }
        const auto& e = c.lines[static_cast<std::size_t>(rows ? y - rect.top() : x - rect.left())];
        ASSERT_EQ(image.pixel(x, y), qRgb(e[0], e[1], e[2])) << x << "," << y;
      }
  }
}

TEST(Gradient, BlackToRedOverHundredLines) {
  QImage image = Canvas(2, 100);
  {
    QPainter painter(&image);
    PaintGradient(painter, image.rect(), 0x000000, 0x0000FF, G_Vert);
  }
  // 2.55 per line.
  const int expected[][2] = {{0, 0}, {1, 3}, {2, 5}, {11, 28}, {20, 51}, {41, 105}, {98, 250}, {99, 252}};
  for (const auto& e : expected) EXPECT_EQ(image.pixel(1, e[0]), qRgb(e[1], 0, 0)) << "line " << e[0];
  for (int y = 1; y < 100; ++y) EXPECT_GE(qRed(image.pixel(0, y)), qRed(image.pixel(0, y - 1)));
}

TEST(Gradient, EmptyRectanglePaintsNothing) {
  QImage image = Canvas(4, 4);
  QPainter painter(&image);
  PaintGradient(painter, QRect(1, 1, 0, 3), 0, 0xFF, G_Horz);
  PaintGradient(painter, QRect(1, 1, 3, 0), 0, 0xFF, G_Vert);
  painter.end();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixel(x, y), kMagenta);
}

TEST(Background, SolidAndGradientStyles) {
  BackgroundLook look;
  look.color = 0x00FF00;  // green
  QImage solid = Paint(look, QSize(6, 5), QRect(1, 1, 4, 3), nullptr);
  EXPECT_EQ(solid.pixel(1, 1), qRgb(0, 255, 0));
  EXPECT_EQ(solid.pixel(4, 3), qRgb(0, 255, 0));
  EXPECT_EQ(solid.pixel(5, 4), kMagenta);

  look.backgroundStyle = pbGradient;
  look.gradientColor1 = 0x000000;
  look.gradientColor2 = 0x000040;
  look.gradientAngle = G_Horz;
  QImage gradient = Paint(look, QSize(16, 2), QRect(0, 0, 16, 2), nullptr);
  EXPECT_EQ(gradient.pixel(0, 1), qRgb(0, 0, 0));
  EXPECT_EQ(gradient.pixel(15, 1), qRgb(60, 0, 0));
}

TEST(Wallpaper, TiledFromTheTopLeftCorner) {
  FakePictures pictures;
  pictures.picture = Numbered(3, 2);
  BackgroundLook look;
  look.backgroundStyle = pbWallpaper;
  look.wallpaperFile = "wall.png";
  look.wallpaperStyle = wsTile;
  const QRect rect(1, 2, 8, 5);
  QImage image = Paint(look, QSize(10, 8), rect, &pictures);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const QRgb expected = rect.contains(x, y) ? pictures.picture.pixel((x - 1) % 3, (y - 2) % 2) : kMagenta;
      ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
    }

  // Printed at twice the width: tiles of 6 x 2.
  QImage scaled = Paint(look, QSize(10, 8), rect, &pictures, true, 1.0, 2.0);
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      ASSERT_EQ(scaled.pixel(x, y), pictures.picture.pixel((x - 1) % 6 / 2, (y - 2) % 2)) << x << "," << y;
}

TEST(Wallpaper, CentredOffsetsTruncateTowardsZero) {
  FakePictures pictures;
  BackgroundLook look;
  look.backgroundStyle = pbWallpaper;
  look.wallpaperFile = "wall.png";
  look.wallpaperStyle = wsCenter;
  look.color = 0x0000FF;
  const QRgb red = qRgb(255, 0, 0);

  // Smaller than the area: at ((8 - 3) / 2, (5 - 2) / 2) = (2, 1), the rest in the colour.
  pictures.picture = Numbered(3, 2);
  QImage small = Paint(look, QSize(8, 5), QRect(0, 0, 8, 5), &pictures);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      ASSERT_EQ(small.pixel(x, y), inside ? pictures.picture.pixel(x - 2, y - 1) : red) << x << "," << y;
    }

  // Larger than the area: (2 - 5) / 2 = -1, so the area shows the picture's pixels 1 and 2,
  // clipped to the area.
  pictures.picture = Numbered(5, 5);
  QImage large = Paint(look, QSize(4, 4), QRect(1, 1, 2, 2), &pictures);
  EXPECT_EQ(large.pixel(1, 1), pictures.picture.pixel(1, 1));
  EXPECT_EQ(large.pixel(2, 2), pictures.picture.pixel(2, 2));
  EXPECT_EQ(large.pixel(0, 0), kMagenta);
  EXPECT_EQ(large.pixel(3, 3), kMagenta);
}

TEST(Wallpaper, StretchedAndMissing) {
  FakePictures pictures;
  pictures.picture = QImage(2, 1, QImage::Format_RGB32);
  pictures.picture.setPixel(0, 0, qRgb(1, 2, 3));
  pictures.picture.setPixel(1, 0, qRgb(4, 5, 6));
  BackgroundLook look;
  look.backgroundStyle = pbWallpaper;
  look.wallpaperFile = "wall.png";
  look.wallpaperStyle = wsStretched;
  look.color = 0x00FF00;
  QImage stretched = Paint(look, QSize(4, 2), QRect(0, 0, 4, 2), &pictures);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(stretched.pixel(0, y), qRgb(1, 2, 3));
    EXPECT_EQ(stretched.pixel(1, y), qRgb(1, 2, 3));
    EXPECT_EQ(stretched.pixel(2, y), qRgb(4, 5, 6));
    EXPECT_EQ(stretched.pixel(3, y), qRgb(4, 5, 6));
  }

  // A picture that does not load leaves the plain colour, in every style.
  look.wallpaperFile = "missing.png";
  for (int style : {wsTile, wsCenter, wsStretched}) {
    look.wallpaperStyle = style;
    QImage missing = Paint(look, QSize(3, 3), QRect(0, 0, 3, 3), &pictures);
    EXPECT_EQ(missing.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(missing.pixel(2, 2), qRgb(0, 255, 0));
  }
  // Without any picture source, the same.
  EXPECT_EQ(Paint(look, QSize(3, 3), QRect(0, 0, 3, 3), nullptr).pixel(1, 1), qRgb(0, 255, 0));
}

TEST(Wallpaper, PictureSourceFindsFilesAndSurvivesDamagedOnes) {
  ludora::test::TempDir dir;
  QImage picture = Numbered(3, 3);
  ASSERT_TRUE(picture.save(QString::fromStdString(dir.file("Tile.png")), "PNG"));
  ludora::test::WriteFileBytes(dir.file("broken.png"), "\x89PNG\r\n\x1a\nnot a picture at all");
  ludora::test::WriteFileBytes(dir.file("half.png"),
                               ludora::test::ReadFileBytes(dir.file("Tile.png")).substr(0, 40));
  PictureCache cache;
  CachedPictureSource source(&cache);
  // Names from a publication are matched without regard to case.
  QImage found = source.Picture(dir.file("TILE.PNG"));
  ASSERT_FALSE(found.isNull());
  EXPECT_EQ(found.pixel(2, 1), picture.pixel(2, 1));
  EXPECT_TRUE(source.Picture(dir.file("nothing.png")).isNull());
  EXPECT_TRUE(source.Picture("").isNull());

  BackgroundLook look;
  look.backgroundStyle = pbWallpaper;
  look.color = 0x0000FF;
  for (const char* name : {"broken.png", "half.png"}) {
    look.wallpaperFile = dir.file(name);
    for (int style : {wsTile, wsCenter, wsStretched}) {
      look.wallpaperStyle = style;
      QImage image = Paint(look, QSize(5, 5), QRect(0, 0, 5, 5), &source);
      EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0)) << name;
    }
  }
}

TEST(Wallpaper, CachedSourceDecodesOnce) {
  ludora::test::EnsureQtApp();
  ludora::test::TempDir dir;
  QImage picture = Numbered(4, 4);
  ASSERT_TRUE(picture.save(QString::fromStdString(dir.file("paper.png")), "PNG"));
  PictureCache cache(3);
  CachedPictureSource source(&cache);
  TLudoraBackground bg;
  bg.resize(8, 8);
  bg.SetPictureSource(&source);
  bg.SetBackgroundStyle(pbWallpaper);
  bg.SetWallpaperFile(dir.file("Paper.PNG"));
  QImage first = bg.grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage second = bg.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(cache.decodeCount(), 1u);
  EXPECT_EQ(first.pixel(5, 6), picture.pixel(1, 2));
  EXPECT_TRUE(first == second);
}

namespace {

// A page object stand-in: a plain widget filled with one colour.
class Block : public QWidget {
 public:
  Block(QWidget* parent, QRect r, QColor c) : QWidget(parent), colour_(c) { setGeometry(r); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

 private:
  QColor colour_;
};

}  // namespace

TEST(BackgroundControl, DefaultsAndPublishedProperties) {
  ludora::test::EnsureQtApp();
  TLudoraBackground bg;
  EXPECT_EQ(bg.Color(), 0xFFFFFFu);
  EXPECT_EQ(bg.GradientColor1(), 0xFF0000u);
  EXPECT_EQ(bg.GradientColor2(), 0x0000FFu);
  EXPECT_EQ(bg.GradientAngle(), G_Vert);
  EXPECT_EQ(bg.BackgroundStyle(), pbSolid);
  EXPECT_EQ(bg.WallpaperStyle(), wsTile);
  EXPECT_TRUE(bg.ShowMasterPage());
  EXPECT_TRUE(bg.ShowBorder());
  EXPECT_TRUE(bg.Effect().empty());
  EXPECT_TRUE(bg.EffectOptions().empty());
  EXPECT_EQ(bg.MasterPage(), nullptr);
  EXPECT_EQ(bg.focusPolicy(), Qt::NoFocus);
}

TEST(BackgroundControl, PaintsItsPublicationArea) {
  ludora::test::EnsureQtApp();
  TLudoraBackground bg;
  bg.resize(6, 16);
  bg.SetBackgroundStyle(pbGradient);
  bg.SetGradientColor1(0x000000);
  bg.SetGradientColor2(0x000040);
  QImage shot = bg.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(6, 16));
  for (int y = 0; y < 16; ++y) EXPECT_EQ(shot.pixel(3, y), qRgb(4 * y, 0, 0)) << y;

  // A smaller publication area: the gradient spans the area, the colour fills the rest.
  bg.SetColor(0x00FF00);
  bg.SetPublicationArea(QRect(0, 0, 6, 8));
  shot = bg.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(0, 7), qRgb(56, 0, 0));
  EXPECT_EQ(shot.pixel(0, 8), qRgb(0, 255, 0));
}

TEST(BackgroundControl, PublicationAreaRealignsOnlyWhenVisible) {
  ludora::test::EnsureQtApp();
  TLudoraBackground bg;
  int realigned = 0;
  QObject::connect(&bg, &TLudoraBackground::Realign, [&] { ++realigned; });
  bg.SetPublicationArea(QRect(0, 0, 10, 10));
  EXPECT_EQ(realigned, 0);
  bg.show();
  bg.SetPublicationArea(QRect(0, 0, 10, 10));
  EXPECT_EQ(realigned, 0);
  bg.SetPublicationArea(QRect(0, 0, 20, 10));
  EXPECT_EQ(realigned, 1);
  EXPECT_EQ(bg.PublicationArea(), QRect(0, 0, 20, 10));
}

TEST(BackgroundControl, PaintPageToDrawsBackgroundMasterObjectsThenOwnObjects) {
  ludora::test::EnsureQtApp();
  TLudoraBackground master;
  master.resize(10, 10);
  new Block(&master, QRect(0, 0, 4, 4), Qt::red);
  TLudoraBackground page;
  page.resize(10, 10);
  page.SetColor(0xFF0000);  // blue
  page.SetMasterPage(&master);
  new Block(&page, QRect(2, 2, 4, 4), Qt::green);
  auto* hidden = new Block(&page, QRect(6, 6, 4, 4), Qt::black);
  hidden->hide();
  new Block(&page, QRect(8, 0, 5, 3), Qt::yellow);  // reaches past the page

  QImage image = Canvas(14, 12);
  page.PaintPageTo(&image, 1, 1);
  EXPECT_EQ(image.pixel(0, 0), kMagenta);                 // before the offset
  EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0));          // master object at (0, 0)
  EXPECT_EQ(image.pixel(3, 3), qRgb(0, 255, 0));          // own object over the master's
  EXPECT_EQ(image.pixel(8, 8), qRgb(0, 0, 255));          // hidden object not drawn
  EXPECT_EQ(image.pixel(10, 1), qRgb(255, 255, 0));       // page column 9
  EXPECT_EQ(image.pixel(11, 1), kMagenta);                // clipped to the page's size

  page.SetShowMasterPage(false);
  image = Canvas(14, 12);
  page.PaintPageTo(&image, 1, 1);
  EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));
}
