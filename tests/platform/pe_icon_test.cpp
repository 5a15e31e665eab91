/*
 * Checks ReadFirstSmallIcon, which reads an executable and returns a one-picture .ico image taken
 * from its first icon group. TinyExecutable builds a minimal PE32 image by hand: a DOS header
 * pointing at the PE header and one section at RVA 0x1000, whose raw data at file offset 0x200
 * holds a type, name and language resource tree, two icon pictures and one group directory. The
 * tests expect the 16 x 16 picture behind a 22-byte header, and no result for other, truncated or
 * broken files or a missing one.
 */
#include <gtest/gtest.h>

#include "common/test_util.h"
#include "platform/core/pe_icon.h"

using namespace ludora;

namespace {

// Writes v low byte first. The caller must leave room up to at + 1, since operator[] does no
// bounds check.
void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  // Low half first, so the four bytes are little-endian.
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

// A minimal PE32 file with one resource section holding two icons (32 x 32 first, then
// 16 x 16) in one icon group.
std::string TinyExecutable() {
  // 0x200 bytes of headers, then 0x700 of section data, all zero until filled.
  std::string f(0x200 + 0x700, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  // At 0x3C the DOS header gives the offset of the PE header, 0x40 here.
  Put32(f, 0x3C, 0x40);
  f.replace(0x40, 4, std::string("PE\0\0", 4));
  Put16(f, 0x46, 1);            // one section
  Put16(f, 0x54, 224);          // optional header size
  Put16(f, 0x58, 0x10B);        // PE32
  Put32(f, 0x58 + 96 + 16, 0x1000);  // resource directory RVA
  // The section table follows the 4-byte signature, the 20-byte file header and the 224-byte
  // optional header: 0x40 + 24 + 224. Virtual size, RVA, raw size and raw offset sit at +8, +12,
  // +16 and +20.
  std::size_t sec = 0x58 + 224;
  Put32(f, sec + 8, 0x700);
  Put32(f, sec + 12, 0x1000);
  Put32(f, sec + 16, 0x700);
  Put32(f, sec + 20, 0x200);
  const std::size_t r = 0x200;
  // Fills a resource directory: the count of ID entries at +14, then 8-byte entries of ID and
  // target. A target with the top bit set points to another directory, otherwise to a data entry.
  auto dir = [&](std::size_t at, std::vector<std::pair<std::uint32_t, std::uint32_t>> entries) {
    Put16(f, r + at + 14, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Put32(f, r + at + 16 + i * 8, entries[i].first);
      Put32(f, r + at + 20 + i * 8, entries[i].second);
    }
  };
  // Root entries are type 3, icons, and type 14, icon groups; the levels below lead through ID and
  // language to data entries.
  dir(0x000, {{3, 0x80000100}, {14, 0x80000200}});
  dir(0x100, {{1, 0x80000140}, {2, 0x80000180}});
  dir(0x140, {{1033, 0x300}});
  dir(0x180, {{1033, 0x310}});
  dir(0x200, {{101, 0x80000240}});
  dir(0x240, {{1033, 0x320}});
  auto data = [&](std::size_t at, std::uint32_t off, std::uint32_t size) {
    // A data entry holds the RVA of its bytes, the section's 0x1000 plus their offset in it, then
    // their size.
    Put32(f, r + at, 0x1000 + off);
    Put32(f, r + at + 4, size);
  };
  data(0x300, 0x400, 8);
  data(0x310, 0x500, 8);
  // A group is a 6-byte header plus one 14-byte entry per icon: 34 bytes for two.
  data(0x320, 0x600, 6 + 2 * 14);
  f.replace(r + 0x400, 8, "ICON32xx");
  f.replace(r + 0x500, 8, "ICON16yy");
  std::size_t g = r + 0x600;
  Put16(f, g + 2, 1);
  Put16(f, g + 4, 2);
  // Each entry gives width and height, planes at +4, bit count at +6, byte size at +8 and the icon
  // ID at +12, so the 32 x 32 picture is ID 1 and the 16 x 16 one ID 2.
  const std::uint32_t sizes[2][2] = {{32, 1}, {16, 2}};
  for (int i = 0; i < 2; ++i) {
    std::size_t e = g + 6 + i * 14;
    f[e] = f[e + 1] = static_cast<char>(sizes[i][0]);
    Put16(f, e + 4, 1);
    Put16(f, e + 6, 32);
    Put32(f, e + 8, 8);
    Put16(f, e + 12, sizes[i][1]);
  }
  return f;
}

}  // namespace

TEST(PeIcon, TakesTheSmallPictureOfTheFirstGroup) {
  test::TempDir dir;
  // Bytes after the image must not disturb reading its resources.
  test::WriteFileBytes(dir.file("app.exe"), TinyExecutable() + "appended publication data");
  auto ico = ReadFirstSmallIcon(dir.file("app.exe"));
  ASSERT_TRUE(ico);
  // A 6-byte .ico header and one 16-byte directory entry make 22 bytes, then the 8 bytes of the
  // chosen picture.
  ASSERT_EQ(ico->size(), 22u + 8u);
  EXPECT_EQ(ico->substr(0, 6), std::string("\0\0\1\0\1\0", 6));
  EXPECT_EQ((*ico)[6], 16);                  // width
  EXPECT_EQ((*ico)[18], 22);                 // picture offset
  EXPECT_EQ(ico->substr(22), "ICON16yy");
}

TEST(PeIcon, NothingFromOtherOrDamagedFiles) {
  test::TempDir dir;
  std::string pe = TinyExecutable();
  // Cutting at 0x300 keeps only the first 0x100 bytes of the section. The offset case points the
  // root's first entry at a directory far outside the section.
  const std::pair<const char*, std::string> cases[] = {
      {"not an executable", "BUILD=1\r\n#n%B&e)"},
      {"cut short", pe.substr(0, 0x300)},
      {"bad resource offsets", [&] { std::string s = pe; Put32(s, 0x200 + 0x14, 0x8FFFFFF0); return s; }()},
      {"MZ only", "MZ"},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    test::WriteFileBytes(dir.file("f"), bytes);
    EXPECT_FALSE(ReadFirstSmallIcon(dir.file("f")));
  }
  // A file that cannot be opened gives no result either.
  EXPECT_FALSE(ReadFirstSmallIcon(dir.file("missing")));
}
