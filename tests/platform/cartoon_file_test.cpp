/*
 * Exercises the cartoon container. Its header, as Header builds it, is 12 little-endian bytes: a
 * two-byte magic, a four-byte picture offset, four reserved bytes and a two-byte frame count,
 * followed by the picture. The tests build a file and parse it back, feed hand-made headers to
 * ParseCartoonFile to check which it accepts and the exact reason for each refusal, and check how
 * CartoonFrameWidth divides a picture strip among the frames.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/cartoon_file.h"

using namespace ludora;

namespace {

// A header with the given fields, then tail.
std::string Header(std::uint16_t magic, std::uint32_t offset, std::uint16_t frames, const std::string& tail) {
  std::string b;
  // Writes the low n bytes of v, lowest first.
  auto put = [&b](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(magic, 2);
  put(offset, 4);
  put(0xDEADBEEF, 4);  // reserved: never read
  put(frames, 2);
  return b + tail;
}

}  // namespace

TEST(CartoonFile, BuiltFileReadsBackWithItsPictureAndFrames) {
  const std::string picture("\x89PNG\r\n\x1a\nrest", 12);
  const std::string file = BuildCartoonFile(4, picture);
  ASSERT_EQ(file.size(), kCartoonHeaderSize + picture.size());
  EXPECT_EQ(file.substr(0, 2), "SN");
  CartoonFile c;
  ASSERT_TRUE(ParseCartoonFile(file, c));
  EXPECT_EQ(c.frames, 4);
  EXPECT_EQ(c.pictureOffset, kCartoonHeaderSize);
  EXPECT_EQ(c.picture, picture);
}

TEST(CartoonFile, PictureFarAfterTheHeaderAndManyFramesAreAccepted) {
  // The offset is honoured as it stands (bytes between header and picture are skipped).
  CartoonFile c;
  // 12 header bytes plus the 8 of "padding!" put offset 20 at the P, so the picture is the 7 bytes
  // from there to the end.
  const std::string bytes = Header(0x4E53, 20, 65535, "padding!PICTURE");  // the picture points into it
  ASSERT_TRUE(ParseCartoonFile(bytes, c));
  EXPECT_EQ(c.frames, 65535);
  EXPECT_EQ(c.picture, "PICTURE");
}

TEST(CartoonFile, DamagedHeadersAreRefusedWithAReason) {
  // An offset equal to the buffer size (12 + 3 = 15) is already past the end, so at least one
  // picture byte is required. The largest offset gets the same reason.
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "shorter than the cartoon header"},
      {"truncated header", Header(0x4E53, 12, 3, "").substr(0, 11), "shorter than the cartoon header"},
      {"other magic", Header(0x5A4D, 12, 3, "PIC"), "not a cartoon file"},
      {"no frames", Header(0x4E53, 12, 0, "PIC"), "no frames"},
      {"offset at the end", Header(0x4E53, 15, 3, "PIC"), "picture offset past the end"},
      {"offset far past the end", Header(0x4E53, 0xFFFFFFFF, 3, "PIC"), "picture offset past the end"},
      {"header only", Header(0x4E53, 12, 3, ""), "picture offset past the end"},
      {"offset in the header", Header(0x4E53, 4, 3, "PIC"), "picture offset inside the header"},
  };
  for (const Case& k : cases) {
    CartoonFile c;
    // A refusal must leave the output alone: frames is preset to -7 and must still read -7, and
    // error must hold the exact reason.
    c.frames = -7;
    std::string error;
    EXPECT_FALSE(ParseCartoonFile(k.bytes, c, &error)) << k.what;
    EXPECT_EQ(error, k.reason) << k.what;
    EXPECT_EQ(c.frames, -7) << k.what;
  }
}

TEST(CartoonFile, FrameWidthIsZeroWhenThePictureIsTooNarrow) {
  // The width is the integer quotient: 121 / 4 gives 30 with one column left over, 100 / 65535
  // gives 0, and a count of 0 gives 0.
  EXPECT_EQ(CartoonFrameWidth(120, 4), 30);
  EXPECT_EQ(CartoonFrameWidth(121, 4), 30);  // the rest of the strip is never shown
  EXPECT_EQ(CartoonFrameWidth(100, 65535), 0);
  EXPECT_EQ(CartoonFrameWidth(0, 1), 0);
  EXPECT_EQ(CartoonFrameWidth(10, 0), 0);
}
