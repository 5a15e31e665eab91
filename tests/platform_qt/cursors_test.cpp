/*
 * Checks LoadCursorFile on a .cur made by patching an ImageMagick icon, on an .ani that wraps that
 * cursor in RIFF chunks, on junk, on a missing file, and on an .ani whose chunk sizes run past its
 * end.
 */
#include <gtest/gtest.h>

#include <QPixmap>

#include "common/qt_app.h"
#include "common/test_util.h"
#include "platform/qt/cursors.h"

using namespace ludora;

namespace {

// Writes a 32-bit value as four little-endian bytes, used for the RIFF chunk sizes.
std::string Le32(quint32 v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

}  // namespace

TEST(Cursors, CurAniAndJunk) {
  test::EnsureQtApp();
  test::TempDir dir;
  ASSERT_EQ(test::RunCommand("convert -size 16x16 xc:red " + dir.file("red.ico")), 0);
  std::string cur = test::ReadFileBytes(dir.file("red.ico"));
  cur[2] = 2;                 // a cursor directory
  cur[10] = 3, cur[11] = 0;   // hot spot x
  cur[12] = 5, cur[13] = 0;   // hot spot y
  test::WriteFileBytes(dir.file("red.cur"), cur);
  // Each chunk is a tag, a size and its data. The LIST and RIFF sizes add 4 for their form tags,
  // fram and ACON.
  std::string frame = "icon" + Le32(static_cast<quint32>(cur.size())) + cur;
  std::string list = "LIST" + Le32(static_cast<quint32>(4 + frame.size())) + "fram" + frame;
  test::WriteFileBytes(dir.file("red.ani"), "RIFF" + Le32(static_cast<quint32>(4 + list.size())) + "ACON" + list);

  // Both files must give the patched hot spot and the red 16 x 16 picture.
  for (const char* name : {"red.cur", "red.ani"}) {
    SCOPED_TRACE(name);
    auto c = LoadCursorFile(dir.file(name));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->hotSpot(), QPoint(3, 5));
    EXPECT_EQ(c->pixmap().size(), QSize(16, 16));
    EXPECT_EQ(c->pixmap().toImage().pixelColor(8, 8), QColor(Qt::red));
  }
  test::WriteFileBytes(dir.file("junk.cur"), std::string("\0\0\2\0\1\0garbage", 13));
  EXPECT_FALSE(LoadCursorFile(dir.file("junk.cur")));
  EXPECT_FALSE(LoadCursorFile(dir.file("missing.cur")));
  test::WriteFileBytes(dir.file("cut.ani"), "RIFF\xff\xff\xff\x0f" "ACONLIST\xff\xff\xff\x0f");
  EXPECT_FALSE(LoadCursorFile(dir.file("cut.ani")));
}
