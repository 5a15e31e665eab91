// Picture decoding: formats made by ImageMagick and by hand, metafiles drawn at two sizes,
// transparency regions, the frames of an animated GIF, the cache, and damaged input.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/test_util.h"
#include "platform/core/metafile.h"
#include "platform/core/pcx.h"
#include "platform/qt/picture.h"
#include "platform/qt/picture_cache.h"

using namespace ludora;
using ludora::test::ReadFileBytes;
using ludora::test::RunCommand;
using ludora::test::TempDir;
using ludora::test::WriteFileBytes;

namespace {

// Creates a QGuiApplication at most once and never deletes it, with static argc and argv because
// Qt needs them to stay valid.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "picture_test";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// Colours as 0xAARRGGBB, all of them opaque.
constexpr QRgb kRed = 0xFFFF0000, kLime = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// Colour at (x, y) within tol on each channel (and alpha equal).
::testing::AssertionResult Near(const QImage& img, int x, int y, QRgb want, int tol = 0) {
  // Alpha must match exactly, and only the colour channels get the tolerance.
  const QRgb got = img.pixel(x, y);
  const bool ok = qAlpha(got) == qAlpha(want) && std::abs(qRed(got) - qRed(want)) <= tol &&
                  std::abs(qGreen(got) - qGreen(want)) <= tol && std::abs(qBlue(got) - qBlue(want)) <= tol;
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << got << ", want " << want;
}

// The quadrant picture the ImageMagick files hold: red, lime / blue, white; 16 x 16.
void ExpectQuadrants(const QImage& img, int tol, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(img.size(), QSize(16, 16));
  EXPECT_TRUE(Near(img, 3, 3, kRed, tol));
  EXPECT_TRUE(Near(img, 12, 3, kLime, tol));
  EXPECT_TRUE(Near(img, 3, 12, kBlue, tol));
  EXPECT_TRUE(Near(img, 12, 12, kWhite, tol));
}

// Writes 16 bits little-endian. Put32 writes the low half first, so it is little-endian too.
void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A PCX file: header, then the scan lines (each plane's bytes of one line in turn), run-length
// encoded. lines: height x (planes * bytesPerLine) bytes.
std::string MakePcx(int bits, int planes, int width, int height, int bytesPerLine, const std::string& lines,
                    const std::vector<QRgb>& palette16) {
  // The 128-byte header has its first four bytes fixed, with the bits per pixel at byte 3. It
  // holds width-1 and height-1 little-endian at 8 and 10, up to 16 palette colours as RGB from
  // byte 16, the plane count at 65 and the bytes per line at 66.
  std::string h(128, '\0');
  h[0] = 0x0A; h[1] = 5; h[2] = 1; h[3] = static_cast<char>(bits);
  h[8] = static_cast<char>((width - 1) & 0xFF); h[9] = static_cast<char>((width - 1) >> 8);
  h[10] = static_cast<char>((height - 1) & 0xFF); h[11] = static_cast<char>((height - 1) >> 8);
  // Only 16 colours fit in the header palette, so any more are ignored.
  for (std::size_t i = 0; i < palette16.size() && i < 16; ++i) {
    h[16 + 3 * i] = static_cast<char>(qRed(palette16[i]));
    h[17 + 3 * i] = static_cast<char>(qGreen(palette16[i]));
    h[18 + 3 * i] = static_cast<char>(qBlue(palette16[i]));
  }
  h[65] = static_cast<char>(planes);
  h[66] = static_cast<char>(bytesPerLine & 0xFF); h[67] = static_cast<char>(bytesPerLine >> 8);
  std::string body;
  // A run of up to 63 equal bytes, or a single byte with both top bits set, is written as
  // 0xC0|count and then the byte; any other single byte goes as it is. For example, four 0x00
  // bytes become C4 00, and one 0xC5 becomes C1 C5.
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t n = 1;
    while (i + n < lines.size() && lines[i + n] == lines[i] && n < 63) ++n;
    const auto c = static_cast<unsigned char>(lines[i]);
    if (n > 1 || (c & 0xC0) == 0xC0) body += static_cast<char>(0xC0 | n);
    body += lines[i];
    i += n;
  }
  return h + body;
}

// ---- metafile builders

struct Wmf {
  // records holds every record so far. maxWords is the largest record size in 16-bit words, which
  // the header reports.
  std::string records;
  int maxWords = 0;
  // Appends one record: a 32-bit size in words, the function number, the words, then the tail
  // padded to even length. The size is 3 for itself and the function, plus the words, plus the
  // tail rounded up to whole words. E.g. Rec(0x0103, {8}) is 4 words, 8 bytes.
  void Rec(unsigned func, const std::vector<int>& words, const std::string& tail = {}) {
    std::string r;
    const std::size_t n = 3 + words.size() + (tail.size() + 1) / 2;
    Put32(r, static_cast<std::uint32_t>(n));
    Put16(r, func);
    for (int w : words) Put16(r, static_cast<unsigned>(w) & 0xFFFF);
    r += tail;
    if (tail.size() % 2) r += '\0';
    records += r;
    maxWords = std::max(maxWords, static_cast<int>(n));
  }
  // Adds a closing record with function 0, then builds the header. First comes a 22-byte block
  // that opens with a fixed key and holds the bounds and units per inch. Then comes an 18-byte
  // block holding the total size in words (9 plus the records), the object count and maxWords.
  std::string Bytes(int left, int top, int right, int bottom, int inch, int objects) {
    Rec(0x0000, {});
    std::string h;
    Put32(h, 0x9AC6CDD7u);
    Put16(h, 0);
    Put16(h, left); Put16(h, top); Put16(h, right); Put16(h, bottom);
    Put16(h, inch);
    Put32(h, 0);
    Put16(h, 0);
    Put16(h, 1); Put16(h, 9); Put16(h, 0x0300);
    Put32(h, static_cast<std::uint32_t>(9 + records.size() / 2));
    Put16(h, objects);
    Put32(h, static_cast<std::uint32_t>(maxWords));
    Put16(h, 0);
    return h + records;
  }
};

// The two words of a colour value 0x00BBGGRR.
int Lo(QRgb c) { return qRed(c) | (qGreen(c) << 8); }
int Hi(QRgb c) { return qBlue(c); }

// A 2 x 2 24-bit DIB: red, lime on top, blue, white below (rows stored bottom-up).
std::string Dib2x2() {
  std::string d;
  // The 40-byte info header gives width 2, height 2 (positive, so rows go bottom-up), 1 plane and
  // 24 bits, then an image size of 16.
  Put32(d, 40); Put32(d, 2); Put32(d, 2); Put16(d, 1); Put16(d, 24);
  Put32(d, 0); Put32(d, 16); Put32(d, 0); Put32(d, 0); Put32(d, 0); Put32(d, 0);
  auto bgr = [&](QRgb c) { d += static_cast<char>(qBlue(c)); d += static_cast<char>(qGreen(c)); d += static_cast<char>(qRed(c)); };
  // Each row is 6 bytes of pixels padded by 2 to a multiple of 4, which makes the 16 bytes. The
  // first row stored is the bottom one.
  bgr(kBlue); bgr(kWhite); d += std::string(2, '\0');
  bgr(kRed); bgr(kLime); d += std::string(2, '\0');
  return d;
}

// 100 x 100 frame: a red square (10..50), a blue circle (50..100), a DIB at (0,60) 40 x 40,
// black text at (55, 5), all in window units of 0..1000.
std::string SampleWmf() {
  // The window 0..1000 maps onto the 100-pixel frame given to Bytes, so 10 units make one pixel.
  // The rectangle 100..500 covers pixels 10..50, and the ellipse 500..1000 covers 50..100.
  Wmf w;
  w.Rec(0x0103, {8});                     // SetMapMode anisotropic
  w.Rec(0x020B, {0, 0});                  // SetWindowOrg
  w.Rec(0x020C, {1000, 1000});            // SetWindowExt (y, x)
  w.Rec(0x02FC, {0, Lo(kRed), Hi(kRed), 0});   // brush slot 0
  // Each record that creates an object takes the lowest free slot, and the record after it selects
  // that slot.
  w.Rec(0x012D, {0});
  w.Rec(0x02FA, {5, 0, 0, 0, 0});         // null pen, slot 1
  w.Rec(0x012D, {1});
  w.Rec(0x041B, {500, 500, 100, 100});    // Rectangle (bottom, right, top, left)
  w.Rec(0x01F0, {0});                     // delete the red brush: slot 0 free again
  w.Rec(0x02FC, {0, Lo(kBlue), Hi(kBlue), 0});  // takes slot 0
  w.Rec(0x012D, {0});
  w.Rec(0x0418, {1000, 1000, 500, 500});  // Ellipse
  // StretchDIB: rop SRCCOPY, usage, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX, DIB
  w.Rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 400, 400, 600, 0}, Dib2x2());
  std::string face = "DejaVu Sans";
  // The face name field is 32 bytes, padded with zeros.
  face.resize(32, '\0');
  std::string font;
  // The font height is -200 window units, 20 pixels, matching the text box 5..25 tested below.
  // Eight zero bytes follow before the face name.
  for (int v : {-200, 0, 0, 0, 700}) Put16(font, static_cast<unsigned>(v));
  font += std::string(8, '\0');
  font += face;
  w.Rec(0x02FB, {}, font);                // font slot 2
  w.Rec(0x012D, {2});
  w.Rec(0x0102, {1});                     // transparent text background
  w.Rec(0x0209, {Lo(kBlack), Hi(kBlack)});
  // The string length 2 and the two characters HH come first. Then y=50 and x=550 follow as
  // little-endian words, 0x0032 and 0x0226.
  w.Rec(0x0521, {2}, std::string("HH") + std::string("\x32\x00\x26\x02", 4));  // TextOut y=50, x=550
  // 3 object slots: both brushes used slot 0 in turn, the pen has slot 1 and the font slot 2.
  return w.Bytes(0, 0, 1000, 1000, 960, 3);  // 1000 units at 960 an inch: 100 pixels
}

// An EMF record: the type, then its size in bytes (8 for type and size, plus 4 per value, plus the
// tail), then the values and the tail as given.
std::string EmfRec(std::uint32_t type, const std::vector<std::int32_t>& values, const std::string& tail = {}) {
  std::string r;
  Put32(r, type);
  Put32(r, static_cast<std::uint32_t>(8 + 4 * values.size() + tail.size()));
  for (std::int32_t v : values) Put32(r, static_cast<std::uint32_t>(v));
  return r + tail;
}

// The frame is in hundredths of a millimetre. bytes and records are written as given, and
// SampleEmf later corrects only the byte count.
std::string EmfHeader(std::int32_t frameRight, std::int32_t frameBottom, std::uint32_t bytes, std::uint32_t records) {
  std::vector<std::int32_t> v = {0, 0, 99, 99,                 // bounds
                                 0, 0, frameRight, frameBottom,  // frame, 0.01 mm
                                 0x464D4520, 0x10000, static_cast<std::int32_t>(bytes), static_cast<std::int32_t>(records),
                                 4,       // handles (low word), reserved
                                 0, 0, 0,  // description, palette
                                 960, 960, 254, 254};           // device pixels, millimetres
  return EmfRec(1, v);
}

// 100 x 100 pixels: logical 0..1000 through an anisotropic mapping; a lime rectangle over the
// top-left quarter, a red triangle (POLYGON16) in the bottom-right quarter.
std::string SampleEmf() {
  std::string body;
  // An anisotropic mapping from a 1000-unit window onto a 100-pixel viewport gives 10 units to a
  // pixel.
  body += EmfRec(17, {8});                        // SetMapMode
  body += EmfRec(9, {1000, 1000});                // SetWindowExtEx
  body += EmfRec(11, {100, 100});                 // SetViewportExtEx
  body += EmfRec(39, {1, 0, static_cast<std::int32_t>(0x00FF00), 0});  // brush 1: lime
  body += EmfRec(37, {1});
  body += EmfRec(37, {static_cast<std::int32_t>(0x80000008)});          // NULL_PEN
  body += EmfRec(43, {0, 0, 500, 500});           // Rectangle
  body += EmfRec(39, {2, 0, static_cast<std::int32_t>(0x0000FF), 0});  // brush 2: red
  body += EmfRec(37, {2});
  std::string pts;
  // After the bounds and the count 3, three 16-bit points follow: (500,500), (1000,1000) and
  // (500,1000). In pixels, that triangle fills the part of the bottom-right quarter below its
  // diagonal.
  for (int v : {500, 500, 1000, 1000, 500, 1000}) Put16(pts, static_cast<unsigned>(v));
  body += EmfRec(86, {500, 500, 1000, 1000, 3}, pts);  // Polygon16
  body += EmfRec(14, {0, 0, 20});                 // EOF
  // 2646 hundredths of a mm at 960 pixels per 254 mm comes to about 100 pixels (26.46 * 960 /
  // 254).
  const std::string head = EmfHeader(2646, 2646, 0, 0);
  std::string all = head + body;
  // Fix the header's byte count.
  for (int i = 0; i < 4; ++i) all[48 + i] = static_cast<char>((all.size() >> (8 * i)) & 0xFF);
  return all;
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApp(); }
  // Runs ImageMagick convert to write name in the temp dir. On failure, the failure is recorded
  // but the path is still returned, so the later load fails in plain view.
  std::string Make(const std::string& name, const std::string& convertArgs) {
    const std::string path = dir_.file(name);
    if (RunCommand("convert " + convertArgs + " '" + path + "' 2>/dev/null") != 0) ADD_FAILURE() << "convert failed: " << name;
    return path;
  }
  // extra goes between the drawing commands and the output name.
  std::string Quadrants(const std::string& name, const std::string& extra = {}) {
    return Make(name, "-size 16x16 xc:red -fill lime -draw 'rectangle 8,0 15,7' -fill blue -draw 'rectangle 0,8 7,15' "
                      "-fill white -draw 'rectangle 8,8 15,15' " + extra);
  }
  // Decodes through Picture::FromFile, which puts its error text into error when one is given.
  static std::shared_ptr<const Picture> Load(const std::string& path, std::string* error = nullptr) {
    return Picture::FromFile(QString::fromStdString(path), error);
  }
  TempDir dir_;
};

}  // namespace

TEST_F(PictureTest, RecognisesFormatsByExtensionAndContent) {
  struct Case { const char* name; PictureFormat format; };
  const Case cases[] = {
      {"a.JPG", PictureFormat::Jpeg}, {"a.jpeg", PictureFormat::Jpeg}, {"b\\c.Jpe", PictureFormat::Jpeg},
      {"a.pcx", PictureFormat::Pcx},  {"a.png", PictureFormat::Png},   {"a.GIF", PictureFormat::Gif},
      {"a.tif", PictureFormat::Tiff}, {"a.TIFF", PictureFormat::Tiff}, {"a.wmf", PictureFormat::Wmf},
      {"a.Emf", PictureFormat::Emf},  {"a.ico", PictureFormat::Ico},   {"a.bmp", PictureFormat::Bmp},
      {"a.txt", PictureFormat::Unknown}, {"noext", PictureFormat::Unknown}};
  // Extensions match in any case, and so does a name with a backslash before its extension.
  for (const Case& c : cases) EXPECT_EQ(PictureFormatFromName(c.name), c.format) << c.name;

  // A PNG named ".jpg", and a PCX without an extension, decode by their content.
  const std::string png = Quadrants("q.png");
  const std::string misnamed = dir_.file("really_png.jpg");
  std::filesystem::copy_file(png, misnamed);
  // The misnamed PNG must still decode to the quadrants, since its content decides over its name.
  ExpectQuadrants(Load(misnamed)->image(), 0, "misnamed png");
  const std::string pcx = Quadrants("q.pcx");
  const std::string bare = dir_.file("pcx_without_extension");
  std::filesystem::copy_file(pcx, bare);
  auto pic = Load(bare);
  // The format is taken from the content when the name has no extension.
  EXPECT_EQ(pic->format(), PictureFormat::Pcx);
  ExpectQuadrants(pic->image(), 0, "bare pcx");
}

// Each ImageMagick variant must decode to the quadrants, JPEG within a tolerance of 8, and none
// may report alpha.
TEST_F(PictureTest, DecodesFilesMadeByImageMagick) {
  struct Case { const char* name; const char* extra; int tol; bool alpha; };
  const Case cases[] = {
      {"q.png", "", 0, false},
      {"q.bmp", "-type truecolor", 0, false},
      {"q8.bmp", "-type palette BMP3:", 0, false},
      {"q.tif", "", 0, false},
      {"q.gif", "", 0, false},
      {"q.ico", "", 0, false},
      {"q.jpg", "-quality 100 -sampling-factor 1x1", 8, false},
      {"q24.pcx", "-type truecolor", 0, false},
      {"q32.pcx", "-type truecoloralpha", 0, false},  // an opaque alpha plane is no alpha
      {"q8.pcx", "-type palette", 0, false},
  };
  for (const Case& c : cases) {
    std::string extra = c.extra;
    std::string name = c.name;
    std::string path;
    // BMP3: is a prefix on the output name, not an option, so it is cut from extra and the palette
    // BMP is made in a second convert run.
    if (extra.ends_with("BMP3:")) {  // format prefix goes on the output name
      extra.resize(extra.size() - 5);
      path = dir_.file(name);
      Quadrants("tmp.bmp", extra);
      ASSERT_EQ(RunCommand("convert '" + dir_.file("tmp.bmp") + "' -type palette 'BMP3:" + path + "'"), 0);
    } else {
      path = Quadrants(name, extra);
    }
    std::string error;
    auto pic = Load(path, &error);
    ASSERT_FALSE(pic->isNull()) << name << ": " << error;
    EXPECT_EQ(pic->size(), QSize(16, 16)) << name;
    EXPECT_EQ(pic->hasAlpha(), c.alpha) << name;
    ExpectQuadrants(pic->image(), c.tol, name);
  }
}

// Builds a 4 x 2 PCX for each bits and planes pair and checks every pixel against the header
// palette.
TEST_F(PictureTest, DecodesHandMadePcxDepths) {
  // 4 x 2 pixels, colours 0..7 of a 16-colour header palette.
  std::vector<QRgb> pal;
  // Sixteen different colours, so that a wrong index shows.
  for (int i = 0; i < 16; ++i) pal.push_back(qRgb(i * 16, 255 - i * 16, (i * 37) & 0xFF));
  const int idx[2][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}};
  struct Case { int bits, planes; const char* what; };
  for (const Case& c : {Case{4, 1, "4 bits"}, Case{1, 4, "EGA planes"}, Case{1, 3, "8 colour planes"},
                        Case{2, 1, "2 bits"}, Case{1, 1, "1 bit"}}) {
    SCOPED_TRACE(c.what);
    // colours is 2^(bits*planes), and indices are reduced modulo it. E.g. 1 bit in 1 plane gives 2
    // colours, so index 5 becomes 1.
    const int colours = 1 << (c.bits * c.planes);
    const int bpl = 2;  // even, as writers make it
    std::string lines;
    for (int y = 0; y < 2; ++y)
      for (int p = 0; p < c.planes; ++p) {
        std::string plane(bpl, '\0');
        for (int x = 0; x < 4; ++x) {
          // Plane p holds the bits of the index from p*bits upward, and pixels fill each byte from
          // its top bit down. E.g. with 2 bits, index 1 at x=1 sits at bit offset 2 and is shifted
          // by 8-2-2 = 4, giving 0x10.
          const int v = (idx[y][x] % colours >> (p * c.bits)) & ((1 << c.bits) - 1);
          const int bit = x * c.bits;
          plane[bit / 8] = static_cast<char>(plane[bit / 8] | (v << (8 - c.bits - bit % 8)));
        }
        lines += plane;
      }
    RgbaImage out;
    std::string data = MakePcx(c.bits, c.planes, 4, 2, bpl, lines, pal);
    std::string error;
    ASSERT_TRUE(DecodePcx(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), out, &error)) << error;
    ASSERT_EQ(out.width, 4);
    ASSERT_EQ(out.height, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(out.row(y)[x], pal[static_cast<std::size_t>(idx[y][x] % colours)]) << x << "," << y;
  }
  // A monochrome file with an empty header palette is black and white.
  std::string data = MakePcx(1, 1, 8, 1, 2, std::string("\x0F\x00", 2), {});
  RgbaImage out;
  ASSERT_TRUE(DecodePcx(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), out));
  // The bits 0x0F make the first four pixels 0, which is black, and the last four 1, which is
  // white.
  EXPECT_EQ(out.row(0)[0], kBlack);
  EXPECT_EQ(out.row(0)[7], kWhite);
}

// Each metafile must decode to 100 x 100 with alpha, then be drawn at 1x and 3x. The sample points
// are in 100-pixel units and multiplied by the scale.
TEST_F(PictureTest, MetafilesAreRedrawnAtEverySize) {
  for (const auto& [name, data] : {std::pair{std::string("s.wmf"), SampleWmf()}, std::pair{std::string("s.emf"), SampleEmf()}}) {
    SCOPED_TRACE(name);
    WriteFileBytes(dir_.file(name), data);
    std::string error;
    auto pic = Load(dir_.file(name), &error);
    ASSERT_FALSE(pic->isNull()) << error;
    ASSERT_TRUE(pic->isMetafile());
    EXPECT_EQ(pic->size(), QSize(100, 100));
    // Where nothing is drawn, the pixels keep alpha 0, as the expect(..., 0) checks show.
    EXPECT_TRUE(pic->hasAlpha());
    for (int scale : {1, 3}) {
      SCOPED_TRACE(scale);
      const QImage img = pic->Scaled(QSize(100 * scale, 100 * scale));
      auto at = [&](int x, int y) { return QPoint(x * scale, y * scale); };
      auto expect = [&](int x, int y, QRgb c) { EXPECT_TRUE(Near(img, at(x, y).x(), at(x, y).y(), c)); };
      if (name == "s.wmf") {
        expect(30, 30, kRed);
        expect(12, 48, kRed);
        expect(75, 75, kBlue);
        expect(55, 95, 0);  // outside the circle: nothing drawn
        expect(95, 55, 0);
        expect(5, 5, 0);
        expect(10, 70, kRed);  // the bitmap's four pixels, top row first
        expect(30, 70, kLime);
        expect(10, 90, kBlue);
        expect(30, 90, kWhite);
        // The text: dark pixels inside its box (55..95, 5..25), none above it.
        int dark = 0, above = 0;
        // Counts opaque, dark pixels in the text columns of the top 30 rows. Rows above 4 count as
        // above the text.
        for (int y = 0; y < 30 * scale; ++y)
          for (int x = 55 * scale; x < 95 * scale; ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) > 128 && qRed(p) < 64) (y < 4 * scale ? above : dark)++;
          }
        // At least 20 dark pixels per square unit of scale.
        EXPECT_GT(dark, 20 * scale * scale);
        EXPECT_EQ(above, 0);
      } else {
        // The lime rectangle covers 0..50 in both directions, and (48,2) tests close to its edge.
        expect(25, 25, kLime);
        expect(48, 2, kLime);
        expect(75, 25, 0);
        expect(90, 60, 0);   // above the triangle's diagonal
        expect(60, 90, kRed);
        expect(25, 75, 0);
      }
    }
  }
}

// Checks Region and WithTransparency for a bottom-left key colour, an explicit colour, no key at
// all, and a PNG whose own alpha decides.
TEST_F(PictureTest, TransparencyRegionsForTheThreeKindsOfTransparentColour) {
  // 4 x 3: W marks white, R red; the bottom-left pixel is white.
  const char* rows[] = {"RRWW", "RWWR", "WRRR"};
  QImage img(4, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) img.setPixel(x, y, rows[y][x] == 'W' ? kWhite : kRed);
  const std::string opaque = dir_.file("o.png");
  ASSERT_TRUE(img.save(QString::fromStdString(opaque)));
  QImage alpha = img.convertToFormat(QImage::Format_ARGB32);
  alpha.setPixel(0, 0, 0x00FF0000);  // one see-through red pixel, one half-transparent white
  alpha.setPixel(3, 0, 0x80FFFFFF);
  const std::string withAlpha = dir_.file("a.png");
  ASSERT_TRUE(alpha.save(QString::fromStdString(withAlpha)));

  struct Case { const char* what; std::string file; std::uint32_t trans; const char* inside[3]; };
  // X marks the pixels that must be in the region and opaque in the keyed image. The bottom-left
  // pixel is white, so the first case drops white. Colours here are 0x00BBGGRR, so 0x000000FF is
  // red.
  const Case cases[] = {
      {"bottom-left colour", opaque, kTransparentBottomLeft, {"XX..", "X..X", ".XXX"}},
      {"red (0x000000FF)", opaque, 0x000000FF, {"..XX", ".XX.", "X..."}},
      {"none", opaque, kNoTransparentColor, {"XXXX", "XXXX", "XXXX"}},
      {"alpha decides", withAlpha, kTransparentBottomLeft, {".XXX", "XXXX", "XXXX"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pic = Load(c.file);
    ASSERT_FALSE(pic->isNull());
    const QRegion natural = pic->Region(c.trans);
    // At 8 x 6, each pixel becomes a 2 x 2 block, which the four values of d check.
    const QRegion doubled = pic->Region(c.trans, QSize(8, 6));
    const QImage keyed = pic->WithTransparency(c.trans);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool in = c.inside[y][x] == 'X';
        EXPECT_EQ(natural.contains(QPoint(x, y)), in) << x << "," << y;
        EXPECT_EQ(qAlpha(keyed.pixel(x, y)) != 0, in) << x << "," << y;
        for (int d = 0; d < 4; ++d) EXPECT_EQ(doubled.contains(QPoint(2 * x + d % 2, 2 * y + d / 2)), in);
      }
    // Nothing past the image's width is in the region.
    EXPECT_FALSE(natural.contains(QPoint(4, 0)));
  }
}

TEST_F(PictureTest, AnimatedGifFramesComposeAndPlayWithTheirTiming) {
  // Frame 1: red 4 x 4; frame 2: a blue 2 x 2 patch at the top left kept over frame 1
  // (disposal "none"); frame 3: lime all over. Delays 20, 30, 40 ms.
  const std::string path = Make("anim.gif",
      "-dispose none -delay 2 -size 4x4 xc:red -delay 3 -page 4x4+0+0 -size 2x2 xc:blue "
      "-delay 4 -page 4x4+0+0 -size 4x4 xc:lime -loop 0");
  auto pic = Load(path);
  ASSERT_FALSE(pic->isNull());
  ASSERT_TRUE(pic->isAnimated());
  ASSERT_EQ(pic->frameCount(), 3);
  // ImageMagick's -delay counts hundredths of a second, so 2 becomes 20 ms.
  EXPECT_EQ(pic->frameDelay(0), 20);
  EXPECT_EQ(pic->frameDelay(1), 30);
  EXPECT_EQ(pic->frameDelay(2), 40);
  EXPECT_TRUE(Near(pic->frame(1), 0, 0, kBlue));
  EXPECT_TRUE(Near(pic->frame(1), 3, 3, kRed));  // what frame 1 left there
  EXPECT_TRUE(Near(pic->frame(2), 0, 0, kLime));

  // Two loops from frame 0. The start frame is already showing, so frameChanged reports 1, 2, 0,
  // 1, 2, and then finished fires.
  PictureAnimation anim(pic);
  anim.SetLoops(2);
  std::vector<int> shown;
  bool done = false;
  QObject::connect(&anim, &PictureAnimation::frameChanged, [&](int f) { shown.push_back(f); });
  QObject::connect(&anim, &PictureAnimation::finished, [&] { done = true; });
  anim.Start();
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  ASSERT_TRUE(done);
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1, 2}));
  EXPECT_FALSE(anim.isRunning());
  EXPECT_EQ(anim.currentFrame(), 2);  // stays on the last frame
  shown.clear();
  done = false;
  // Starting from the finished state goes back to frame 0 and reports it, hence the leading 0. The
  // same timer is reused, so the limit is 10 s in all.
  anim.Start();  // a finished run starts over
  while (!done && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  anim.Rewind();
  EXPECT_EQ(anim.currentFrame(), 0);
  // Rewind returns to frame 0, which is red all over.
  EXPECT_TRUE(Near(anim.currentImage(), 3, 3, kRed));
}

TEST_F(PictureTest, CacheKeepsTheMostRecentPicturesAndCountsDecodes) {
  for (const char* n : {"a.png", "b.png", "c.png"}) Quadrants(n);
  // The cache holds at most 2 pictures, keyed by path, and drops the one used least recently.
  PictureCache cache(2);
  cache.Load(dir_.file("a.png"));
  cache.Load(dir_.file("b.png"));
  cache.Load(dir_.file("a.png"));  // a is now the most recent
  cache.Load(dir_.file("c.png"));  // b goes
  // Three decodes for a, b and c, because the second load of a came from the cache.
  EXPECT_EQ(cache.decodeCount(), 3u);
  EXPECT_TRUE(cache.Contains(dir_.file("a.png")));
  EXPECT_FALSE(cache.Contains(dir_.file("b.png")));
  EXPECT_TRUE(cache.Contains(dir_.file("c.png")));
  auto a = cache.Load(dir_.file("a.png"));
  EXPECT_EQ(cache.decodeCount(), 3u);
  ExpectQuadrants(a->image(), 0, "cached");

  // Names from the publication, in any case, meet at one entry (no container: paths on disk).
  auto byName = cache.LoadByName(dir_.file("A.PNG"));
  // A name in another case resolves to the same shared picture, without a new decode.
  EXPECT_EQ(byName, a);
  EXPECT_EQ(cache.decodeCount(), 3u);
  // A missing name or an empty one gives a null picture, not a null pointer.
  EXPECT_TRUE(cache.LoadByName(dir_.file("missing.png"))->isNull());
  EXPECT_TRUE(cache.LoadByName("")->isNull());

  // A damaged file is decoded once, not at every call; a file changed on disk is decoded again.
  WriteFileBytes(dir_.file("bad.png"), "\x89PNG\r\n\x1a\n garbage");
  EXPECT_TRUE(cache.Load(dir_.file("bad.png"))->isNull());
  EXPECT_TRUE(cache.Load(dir_.file("bad.png"))->isNull());
  // The bad file costs one decode, and the second load reuses the null result.
  EXPECT_EQ(cache.decodeCount(), 4u);
  std::filesystem::copy_file(dir_.file("b.png"), dir_.file("bad.png"), std::filesystem::copy_options::overwrite_existing);
  // The modification time moves 5 s later, so the cache takes the file as changed.
  std::filesystem::last_write_time(dir_.file("bad.png"),
                                   std::filesystem::last_write_time(dir_.file("bad.png")) + std::chrono::seconds(5));
  EXPECT_FALSE(cache.Load(dir_.file("bad.png"))->isNull());
  EXPECT_EQ(cache.decodeCount(), 5u);

  // The capacity is kept within 1..100. 0 becomes 1, which leaves only one entry, and 500 becomes
  // 100.
  cache.SetCapacity(0);
  EXPECT_EQ(cache.capacity(), 1);
  EXPECT_EQ(cache.size(), 1);
  cache.SetCapacity(500);
  EXPECT_EQ(cache.capacity(), 100);
}

TEST_F(PictureTest, DamagedTruncatedAndHugePicturesAreNull) {
  // Each format is written four ways: cut in half, cut to 20 bytes, empty, and overwritten with
  // 0x5A bytes. Every one of them must load as null.
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  for (const char* n : {"q.png", "q.jpg", "q.gif", "q.bmp", "q.tif", "q.pcx", "q.ico"})
    files.emplace_back(n, ReadFileBytes(Quadrants(n)));
  files.emplace_back("s.wmf", SampleWmf());
  files.emplace_back("s.emf", SampleEmf());
  int n = 0;
  for (const auto& [name, bytes] : files) {
    // Each damaged copy keeps its format's extension.
    const std::string ext = name.substr(name.find('.'));
    struct Cut { const char* what; std::string data; };
    const Cut cuts[] = {{"half", bytes.substr(0, bytes.size() / 2)},
                        {"header only", bytes.substr(0, std::min<std::size_t>(bytes.size(), 20))},
                        {"empty", ""},
                        {"garbage", std::string(bytes.size(), '\x5A')}};
    for (const Cut& c : cuts) {
      // n numbers the files, so no file overwrites another.
      const std::string path = dir_.file("cut" + std::to_string(n++) + ext);
      WriteFileBytes(path, c.data);
      EXPECT_TRUE(Load(path)->isNull()) << name << ", " << c.what;
    }
  }

  // Headers that claim 100000 x 100000 pixels (or the format's largest) fail before any
  // allocation.
  auto patched = [&](const std::string& name, auto patch) {
    // Makes a quadrant file, patches its bytes, writes it as huge_<name> and returns its path.
    std::string b = ReadFileBytes(Quadrants(name));
    patch(b);
    const std::string path = dir_.file("huge_" + name);
    WriteFileBytes(path, b);
    return path;
  };
  auto put32be = [](std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  auto put32le = [](std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  std::vector<std::string> huge = {
      patched("q.png", [&](std::string& b) {  // IHDR width and height, CRC made right again
        // The PNG width and height sit at 16 and 20. The CRC at 29 covers the chunk type and data,
        // 17 bytes from offset 12.
        put32be(b, 16, 100000);
        put32be(b, 20, 100000);
        put32be(b, 29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data() + 12), 17)));
      }),
      patched("q.bmp", [&](std::string& b) { put32le(b, 18, 100000); put32le(b, 22, 100000); }),
      patched("q.gif", [&](std::string& b) { b[6] = b[7] = b[8] = b[9] = '\xFF'; }),
      patched("q.pcx", [&](std::string& b) { b[8] = b[9] = b[10] = b[11] = '\xFF'; }),
  };
  {
    std::string w = Wmf{}.Bytes(0, 0, 32000, 32000, 1, 0);  // 32000 inches at 96 pixels each
    huge.push_back(dir_.file("huge.wmf"));
    WriteFileBytes(huge.back(), w);
    // A frame of 254000000 hundredths of a mm is 2540 m, about 9.6 million pixels each way at the
    // header's 960 pixels per 254 mm. It is followed only by an EOF record.
    std::string e = EmfHeader(254000000, 254000000, 0, 0) + EmfRec(14, {0, 0, 20});
    huge.push_back(dir_.file("huge.emf"));
    WriteFileBytes(huge.back(), e);
  }
  for (const std::string& path : huge) {
    std::string error;
    EXPECT_TRUE(Load(path, &error)->isNull()) << path;
  }

  // Records whose counts run past their end.
  Wmf poly;
  poly.Rec(0x0324, {30000, 0, 0, 10, 10});  // a polygon of 30000 points with two given
  WriteFileBytes(dir_.file("poly.wmf"), poly.Bytes(0, 0, 100, 100, 96, 0));
  EXPECT_TRUE(Load(dir_.file("poly.wmf"))->isNull());
  std::string emf = SampleEmf();
  const std::string bad = EmfRec(3, {0, 0, 10, 10, 0x7FFFFFFF, 1, 1});  // Polygon of 2^31 points
  // Inserted before the last 20 bytes, the EOF record, so it is read before the end.
  emf.insert(emf.size() - 20, bad);
  WriteFileBytes(dir_.file("poly.emf"), emf);
  EXPECT_TRUE(Load(dir_.file("poly.emf"))->isNull());
}
