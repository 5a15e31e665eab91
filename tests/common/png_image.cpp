/*
 * Reads a PNG file into a PngImage of packed 0xAARRGGBB pixels and formats such pixels as text.
 * ReadPng checks the signature, then walks the chunks to collect the IHDR size and colour type,
 * the palette, its transparency and all IDAT data joined. It inflates that data with zlib, undoes
 * each row's filter, and expands grey, grey-alpha, RGB, RGBA or palette samples to ARGB. Only
 * 8-bit, non-interlaced pictures pass, and each failure returns false with its reason in error
 * when error is given.
 */
#include "common/png_image.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ludora::test {
namespace {

// Big-endian, as PNG stores lengths and sizes; the unsigned char cast keeps bytes above 0x7F from
// sign-extending into the high bits.
std::uint32_t Be32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// Lets each check set the reason and return false in one statement; error may be null.
bool Failed(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Paeth predictor: of left a, above b and upper-left c, picks the one nearest a + b - c, ties
// going to a, then b. Example: a=10, b=20, c=15 gives p=15, pa=5, pb=5, pc=0, so c.
int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

bool ReadPng(const std::string& path, PngImage& image, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failed(error, "cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string data = ss.str();
  if (data.size() < 8 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return Failed(error, path + " is not a PNG file");

  int colorType = -1;
  std::string idat, palette, paletteAlpha;
  // Each chunk takes 12 bytes besides its body (length, type, CRC); the CRC is skipped, not
  // checked.
  for (std::size_t at = 8; at + 12 <= data.size();) {
    std::uint32_t length = Be32(data, at);
    // Compared with the room left rather than at + length, so a huge length cannot wrap around.
    if (length > data.size() - at - 12) return Failed(error, path + ": a chunk runs past the end");
    std::string type = data.substr(at + 4, 4), body = data.substr(at + 8, length);
    at += 12 + length;
    if (type == "IHDR" && length >= 13) {
      image.width = static_cast<int>(Be32(body, 0));
      image.height = static_cast<int>(Be32(body, 4));
      int depth = static_cast<unsigned char>(body[8]);
      colorType = static_cast<unsigned char>(body[9]);
      // body[12] is the interlace method; only 0, none, is read.
      if (depth != 8 || body[12] != 0 || (colorType != 0 && colorType != 2 && colorType != 3 && colorType != 4 && colorType != 6))
        return Failed(error, path + ": only 8-bit, not interlaced pictures are read here");
      if (image.width <= 0 || image.height <= 0 || image.width > 1 << 14 || image.height > 1 << 14)
        return Failed(error, path + ": unusual size");
    } else if (type == "PLTE") {
      palette = body;
    } else if (type == "tRNS") {
      paletteAlpha = body;
    } else if (type == "IDAT") {
      idat += body;
    } else if (type == "IEND") {
      break;
    }
  }
  if (colorType < 0) return Failed(error, path + ": no IHDR chunk");
  const int channels = colorType == 2 ? 3 : colorType == 6 ? 4 : colorType == 4 ? 2 : 1;
  const std::size_t stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
  // Each row starts with one filter byte: a 3 x 2 RGB picture has stride 9 and 20 raw bytes.
  std::string raw((stride + 1) * static_cast<std::size_t>(image.height), '\0');
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // Data that inflates to fewer bytes than the rows need also fails here.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(idat.data()),
                 static_cast<uLong>(idat.size())) != Z_OK ||
      rawSize != raw.size())
    return Failed(error, path + ": damaged picture data");

  // Undo the row filters in place.
  std::vector<unsigned char> rows(stride * static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    const unsigned char* src = reinterpret_cast<const unsigned char*>(raw.data()) + y * (stride + 1);
    unsigned char* row = rows.data() + y * stride;
    // Filters refer to the previous row already unfiltered, which is why rows are decoded in order
    // into rows.
    const unsigned char* up = y > 0 ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // a is the same channel of the pixel to the left, or 0 in the first pixel.
      int a = i >= static_cast<std::size_t>(channels) ? row[i - static_cast<std::size_t>(channels)] : 0;
      int b = up ? up[i] : 0;
      int c = up && i >= static_cast<std::size_t>(channels) ? up[i - static_cast<std::size_t>(channels)] : 0;
      int v = src[1 + i];
      switch (src[0]) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += Paeth(a, b, c); break;
        default: return Failed(error, path + ": unknown row filter");
      }
      // The cast keeps the sum modulo 256, as the filters expect.
      row[i] = static_cast<unsigned char>(v);
    }
  }

  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (std::size_t p = 0; p < image.pixels.size(); ++p) {
    const unsigned char* s = rows.data() + p * static_cast<std::size_t>(channels);
    std::uint32_t r, g, b, alpha = 255;
    switch (colorType) {
      case 0: r = g = b = s[0]; break;
      case 4: r = g = b = s[0]; alpha = s[1]; break;
      case 2: r = s[0]; g = s[1]; b = s[2]; break;
      case 6: r = s[0]; g = s[1]; b = s[2]; alpha = s[3]; break;
      default:
        if (static_cast<std::size_t>(s[0]) * 3 + 2 >= palette.size()) return Failed(error, path + ": colour outside the palette");
        r = static_cast<unsigned char>(palette[s[0] * 3u]);
        g = static_cast<unsigned char>(palette[s[0] * 3u + 1]);
        b = static_cast<unsigned char>(palette[s[0] * 3u + 2]);
        // Palette entries past the end of tRNS stay opaque.
        if (s[0] < paletteAlpha.size()) alpha = static_cast<unsigned char>(paletteAlpha[s[0]]);
    }
    image.pixels[p] = alpha << 24 | r << 16 | g << 8 | b;
  }
  return true;
}

// Gives "#RRGGBB", plus "/AA" when the pixel is not fully opaque: 0x80FF0000 gives "#FF0000/80".
std::string ColorText(std::uint32_t argb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", argb & 0xFFFFFFu);
  std::string out = text;
  if (argb >> 24 != 0xFF) {
    std::snprintf(text, sizeof text, "/%02X", argb >> 24);
    out += text;
  }
  return out;
}

}  // namespace ludora::test
