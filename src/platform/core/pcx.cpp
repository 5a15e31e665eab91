/*
 * Decodes PCX pictures into RgbaImage pixels of the form 0xAARRGGBB. DecodePcx checks the header
 * with LooksLikePcx and derives the size and bit layout from it. It then picks a palette: the
 * header palette for up to 16 colours, the trailing 256-entry palette for 8-bit indexed pictures,
 * or a grey ramp as the fallback. It checks that the file can hold the decoded data, allocates the
 * picture, and pulls each scan line, with all planes one after another, from LineReader. Every
 * failure goes through Fail, which also resets the output.
 */
#include "platform/core/pcx.h"

#include <algorithm>
#include <vector>

namespace ludora {
namespace {

constexpr std::size_t kHeaderSize = 128;

// Little-endian 16-bit value.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Three bytes in red, green, blue order become an opaque 0xFFRRGGBB pixel.
std::uint32_t Rgb(const std::uint8_t* p) {
  return 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// Always returns false so callers can return its result directly; it also clears out, so a failed
// call never leaves a partial picture.
bool Fail(std::string* error, const char* why, RgbaImage& out) {
  out = RgbaImage{};
  if (error) *error = why;
  return false;
}

// Reads the run-length (or stored) stream one scan line at a time; a run may go on into the
// next line, as some writers do.
class LineReader {
 public:
  LineReader(const std::uint8_t* p, const std::uint8_t* end, bool rle) : p_(p), end_(end), rle_(rle) {}
  // Fills exactly n bytes, or returns false when the stream ends first. runLeft_ and runValue_
  // survive between calls, which lets a run started on one line finish on the next.
  bool Read(std::uint8_t* line, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
      if (runLeft_ > 0) {
        std::size_t k = std::min<std::size_t>(runLeft_, n - i);
        std::fill(line + i, line + i + k, runValue_);
        i += k;
        runLeft_ -= k;
        continue;
      }
      if (p_ >= end_) return false;
      std::uint8_t c = *p_++;
      // In encoded mode, a byte with its top two bits set gives a run count in its low six bits (0
      // to 63), and the following byte is the value; e.g. 0xC5 0x07 gives five 7s, and a count of
      // 0 writes nothing. In stored mode every byte is a literal.
      if (rle_ && (c & 0xC0) == 0xC0) {
        if (p_ >= end_) return false;
        runLeft_ = c & 0x3F;
        runValue_ = *p_++;
      } else {
        line[i++] = c;
      }
    }
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool rle_;
  std::size_t runLeft_ = 0;
  std::uint8_t runValue_ = 0;
};

}  // namespace

bool LooksLikePcx(const std::uint8_t* data, std::size_t size) {
  // A full 128-byte header is required before any field is read.
  if (size < kHeaderSize || data[0] != 0x0A) return false;
  const std::uint8_t version = data[1], encoding = data[2], bits = data[3];
  // Accepts versions 0 and 2 to 5, and encoding 0 (stored) or 1 (run-length).
  if (version > 5 || version == 1 || encoding > 1) return false;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return false;
  // The header byte at 65 is the plane count, accepted from 1 to 4.
  return data[65] >= 1 && data[65] <= 4;
}

bool DecodePcx(const std::uint8_t* data, std::size_t size, RgbaImage& out, std::string* error) {
  out = RgbaImage{};
  if (!data || !LooksLikePcx(data, size)) return Fail(error, "not a PCX file", out);
  const std::uint8_t* h = data;
  const int bits = h[3];
  const int planes = h[65];
  // The window is inclusive, so xmin 0 and xmax 319 give a width of 320.
  const int xmin = U16(h + 4), ymin = U16(h + 6), xmax = U16(h + 8), ymax = U16(h + 10);
  // The byte count of each plane's part of a scan line; it may exceed what the width needs.
  const std::size_t bytesPerLine = U16(h + 66);
  if (xmax < xmin || ymax < ymin) return Fail(error, "bad picture window", out);
  const int width = xmax - xmin + 1, height = ymax - ymin + 1;
  if (!PictureSizeAllowed(width, height)) return Fail(error, "picture too large", out);

  const bool truecolor = bits == 8 && (planes == 3 || planes == 4);
  const bool indexed8 = bits == 8 && planes == 1;
  // E.g. 1 bit in 4 planes or 2 bits in 2 planes both give 16 colours; 2 bits in 3 planes (6 bits)
  // is refused.
  const bool small = bits < 8 && bits * planes <= 4;  // up to 16 colours, header palette
  if (!truecolor && !indexed8 && !small) return Fail(error, "unsupported bit depth", out);
  // Each plane's part of a line must hold width times bits; e.g. width 320 at 1 bit needs at least
  // 40 bytes.
  if (bytesPerLine * 8 < static_cast<std::size_t>(width) * static_cast<std::size_t>(bits))
    return Fail(error, "scan line too short", out);

  // Palette.
  std::uint32_t palette[256];
  // The grey ramp 0xFF000000, 0xFF010101 and so on stays in use when no palette replaces it.
  for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (static_cast<std::uint32_t>(i) * 0x010101u);
  if (small) {
    for (int i = 0; i < 16; ++i) palette[i] = Rgb(h + 16 + 3 * i);
    // Monochrome files often leave the header palette empty: black and white then.
    if (bits == 1 && planes == 1 && palette[0] == palette[1]) {
      palette[0] = 0xFF000000u;
      palette[1] = 0xFFFFFFFFu;
    }
  } else if (indexed8) {
    // The palette is the last 769 bytes: 0x0C and 256 RGB triples. Without it, grey levels.
    if (size >= kHeaderSize + 769 && data[size - 769] == 0x0C)
      for (int i = 0; i < 256; ++i) palette[i] = Rgb(data + size - 768 + 3 * i);
  }
  const std::uint8_t* end = data + size;
  // The trailing palette is cut off the pixel stream so that the decoder never reads it as pixels.
  if (indexed8 && size >= kHeaderSize + 769 && data[size - 769] == 0x0C) end = data + size - 769;

  // Two bytes of a run give at most 63: a file too short for the picture it claims fails before
  // the picture is allocated.
  const std::uint64_t decoded = static_cast<std::uint64_t>(bytesPerLine) * static_cast<std::uint64_t>(planes) *
                                static_cast<std::uint64_t>(height);
  const std::uint64_t available = static_cast<std::uint64_t>(end - data) - kHeaderSize;
  // In encoded mode every two bytes yield at most 63 pixels, so 1000 bytes can give at most 1000 *
  // 63 / 2 + 63 = 31563 bytes; stored data must be at least as long as the decoded size.
  if ((h[2] == 1 ? available * 63 / 2 + 63 : available) < decoded) return Fail(error, "file truncated", out);
  if (!out.Allocate(width, height)) return Fail(error, "picture too large", out);
  out.hasAlpha = truecolor && planes == 4;
  // Holds one scan line with every plane, each plane bytesPerLine bytes long, one after another.
  std::vector<std::uint8_t> line(bytesPerLine * static_cast<std::size_t>(planes));
  LineReader reader(data + kHeaderSize, end, h[2] == 1);
  for (int y = 0; y < height; ++y) {
    if (!reader.Read(line.data(), line.size())) return Fail(error, "file truncated", out);
    std::uint32_t* row = out.row(y);
    if (truecolor) {
      const std::uint8_t* r = line.data();
      const std::uint8_t* g = r + bytesPerLine;
      const std::uint8_t* b = g + bytesPerLine;
      // Three planes have no alpha plane, so every pixel's alpha becomes 0xFF.
      const std::uint8_t* a = planes == 4 ? b + bytesPerLine : nullptr;
      for (int x = 0; x < width; ++x)
        row[x] = (std::uint32_t{a ? a[x] : std::uint8_t{0xFF}} << 24) | (std::uint32_t{r[x]} << 16) |
                 (std::uint32_t{g[x]} << 8) | b[x];
    } else if (indexed8) {
      for (int x = 0; x < width; ++x) row[x] = palette[line[static_cast<std::size_t>(x)]];
    } else {
      const int mask = (1 << bits) - 1;
      for (int x = 0; x < width; ++x) {
        const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
        // Pixels are packed from the high bits first; e.g. bits 2 and x 5 give bit 10, so byte 1
        // is read with a shift of 8 - 2 - 2 = 4.
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        int index = 0;
        for (int p = 0; p < planes; ++p)
          index |= ((line[static_cast<std::size_t>(p) * bytesPerLine + bit / 8] >> shift) & mask) << (p * bits);
        // The mask keeps the index inside the 16 entries of the header palette.
        row[x] = palette[index & 15];
      }
    }
  }
  return true;
}

}  // namespace ludora
