// Movie headers as the Flash object checks them before the player sees a movie, and the host
// movie made around them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/core/swf.h"

namespace ludora {
namespace {

// The demo's movie: 320 x 200 at 2 frames a second, 4 frames, white background.
std::string DemoMovie() {
  // Reads the whole file in 4096-byte chunks. If the file cannot be opened, it returns an empty
  // string, which the tests catch with ASSERT_FALSE(movie.empty()).
  std::FILE* f = std::fopen(LUDORA_SOURCE_DIR "/examples/demo/film.swf", "rb");
  std::string bytes;
  if (!f) return bytes;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// Builds the zlib-packed form of a plain movie. The first 8 bytes stay unpacked: the signature
// becomes CWS and bytes 3..7 are copied from the plain movie, so the length still counts the
// unpacked size. Everything after byte 8 goes through compress.
std::string Packed(const std::string& movie) {
  uLongf size = compressBound(static_cast<uLong>(movie.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(movie.data() + 8), movie.size() - 8);
  out.resize(size);
  return "CWS" + movie.substr(3, 5) + out;
}

TEST(Swf, ReadsTheHeaderOfPlainAndPackedMovies) {
  const std::string movie = DemoMovie();
  ASSERT_FALSE(movie.empty());
  // Both forms must give the same header fields, and only compressed differs between them.
  for (const std::string& bytes : {movie, Packed(movie)}) {
    SwfInfo info;
    ASSERT_EQ(ReadSwfInfo(bytes, info), SwfCheck::kOk);
    EXPECT_EQ(info.version, 8);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 200);
    EXPECT_DOUBLE_EQ(info.frameRate, 2.0);
    EXPECT_EQ(info.frameCount, 4);
    EXPECT_FALSE(info.actionScript3);
    EXPECT_TRUE(info.hasBackground);
    EXPECT_EQ(info.background, 0xFFFFFFu);
    // Packed(movie) never equals movie, so compressed must be true only for the packed copy.
    EXPECT_EQ(info.compressed, bytes != movie);
  }
}

// Covers input that is no movie at all (kNotSwf) and input that starts like one but ends early or
// cannot be unpacked (kTruncated).
TEST(Swf, RefusesWhatIsNotAWholeMovie) {
  const std::string movie = DemoMovie();
  const std::string packed = Packed(movie);
  std::string as3 = movie;
  const struct {
    std::string bytes;
    SwfCheck want;
  } cases[] = {
      {"", SwfCheck::kNotSwf},
      {"<html><body>pas un film</body></html>", SwfCheck::kNotSwf},
      {"GIF89a", SwfCheck::kNotSwf},
      {std::string("FWS\0\x10\0\0\0", 8), SwfCheck::kNotSwf},        // version 0
      {std::string("FWS\x08\xff\xff\xff\xff", 8), SwfCheck::kNotSwf},  // announces 4 GB
      {movie.substr(0, movie.size() - 1), SwfCheck::kTruncated},
      {movie.substr(0, 10), SwfCheck::kTruncated},
      {packed.substr(0, packed.size() / 2), SwfCheck::kTruncated},
      {packed.substr(0, 8) + "garbage that is not zlib", SwfCheck::kTruncated},
      {std::string("ZWS\x0d\x40\x00\x00\x00", 8), SwfCheck::kTruncated},
  };
  for (const auto& c : cases) {
    SwfInfo info;
    // The first 12 bytes of the input label any failure.
    EXPECT_EQ(ReadSwfInfo(c.bytes, info), c.want) << c.bytes.substr(0, 12);
  }
}

// A host movie is built from a made-up header and parsed back with the same reader. Its size, rate
// and background must come back unchanged, it must have one frame, and it must contain the movie's
// name and kFlashStateCommand as text.
TEST(Swf, TheHostMovieTakesTheStageRateAndBackgroundOfTheMovie) {
  SwfInfo movie;
  movie.width = 2000;  // beyond 16 bits of twips
  movie.height = 150;
  movie.frameRate = 29.97;
  movie.hasBackground = true;
  movie.background = 0x102030;
  const std::string host = MakeFlashHostMovie(movie, "movie.swf");
  SwfInfo info;
  ASSERT_EQ(ReadSwfInfo(host, info), SwfCheck::kOk);
  EXPECT_EQ(info.width, 2000);
  EXPECT_EQ(info.height, 150);
  // 29.97 need not come back exactly, so a margin of 0.01 is allowed.
  EXPECT_NEAR(info.frameRate, 29.97, 0.01);
  EXPECT_EQ(info.frameCount, 1);
  EXPECT_EQ(info.background, 0x102030u);
  EXPECT_NE(host.find("movie.swf"), std::string::npos);
  EXPECT_NE(host.find(kFlashStateCommand), std::string::npos);
}

}  // namespace
}  // namespace ludora
