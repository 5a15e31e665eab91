/*
 * Decodes Windows device-independent bitmaps into 32-bit ARGB images. ReadHeader recognises the
 * 12-byte core header and info headers of 40 bytes or more. DecodeDib builds the palette or
 * channel masks, checks that every row is present and converts the image row by row.
 * DecodePackedDib works out where the colour table ends, so it can split one buffer into header
 * and rows before calling DecodeDib; DibHeaderSize reports the claimed size without decoding.
 */
#include "platform/core/dib.h"

#include <bit>
#include <limits>

namespace ludora {
namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

struct Header {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0, height = 0;
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  bool hasMasks = false;
  std::size_t tableOffset = 0;  // where the colour table begins
};

// The core header holds unsigned 16-bit sizes and has no compression or colour count. Longer
// headers hold signed 32-bit sizes, where a negative height marks rows stored top to bottom.
// Headers of 52 bytes or more carry the red, green and blue masks, and those of 56 bytes or more
// also carry the alpha mask. Sizes from 13 to 39, or sizes larger than the bytes given, are
// refused.
bool ReadHeader(const std::uint8_t* p, std::size_t n, Header& h) {
  if (!p || n < 12) return false;
  h.headerSize = U32(p);
  if (h.headerSize == 12) {
    h.width = U16(p + 4);
    h.height = U16(p + 6);
    h.bitCount = U16(p + 10);
  } else if (h.headerSize >= 40 && h.headerSize <= n) {
    h.width = I32(p + 4);
    const std::int32_t height = I32(p + 8);
    h.topDown = height < 0;
    h.height = height < 0 ? -static_cast<std::int64_t>(height) : height;
    h.bitCount = U16(p + 14);
    h.compression = U32(p + 16);
    h.colorsUsed = U32(p + 32);
    if (h.headerSize >= 52) {
      for (int i = 0; i < 3; ++i) h.masks[i] = U32(p + 40 + 4 * i);
      if (h.headerSize >= 56) h.masks[3] = U32(p + 52);
      h.hasMasks = true;
    }
  } else {
    return false;
  }
  // The colour table, or the three masks that follow a 40-byte bit-field header, starts right
  // after the header.
  h.tableOffset = h.headerSize;
  return true;
}

// Scales the masked field of v to 0..255. Fields of 8 bits or more keep their top 8 bits, and
// narrower ones are stretched with rounding: a 5-bit field of 31 gives (31*255+15)/31 = 255, and
// one of 16 gives 132.
std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t bits = static_cast<std::uint32_t>(std::popcount(mask));
  const std::uint32_t value = (v & mask) >> shift;
  if (bits >= 8) return value >> (bits - 8);
  const std::uint32_t max = (1u << bits) - 1;
  return (value * 255 + max / 2) / max;
}

}  // namespace

bool DibHeaderSize(const std::uint8_t* info, std::size_t infoSize, int& width, int& height) {
  Header h;
  if (!ReadHeader(info, infoSize, h)) return false;
  if (h.width > std::numeric_limits<int>::max() || h.height > std::numeric_limits<int>::max() || h.width < 0)
    return false;
  width = static_cast<int>(h.width);
  height = static_cast<int>(h.height);
  return true;
}

bool DecodeDib(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits, std::size_t bitsSize,
               RgbaImage& out, bool palColors) {
  out = RgbaImage{};
  Header h;
  if (!ReadHeader(info, infoSize, h)) return false;
  const int bpp = h.bitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // Compression 3 (bit fields) is accepted only for 16 and 32 bits per pixel; every other
  // compression is refused.
  if (h.compression != 0 && !(h.compression == 3 && (bpp == 16 || bpp == 32))) return false;
  if (!PictureSizeAllowed(h.width, h.height)) return false;

  std::size_t offset = h.tableOffset;
  if (h.compression == 3 && !h.hasMasks) {  // masks follow a 40-byte header
    if (infoSize < offset + 12) return false;
    for (int i = 0; i < 3; ++i) h.masks[i] = U32(info + offset + 4 * i);
    offset += 12;
  } else if (h.compression != 3) {
    h.masks[0] = h.masks[1] = h.masks[2] = h.masks[3] = 0;
    // Without bit fields, 16-bit pixels are 5-5-5, and 32-bit pixels are blue, green and red
    // bytes. 24-bit pixels are unpacked directly below, so their masks are not read.
    if (bpp == 16) {
      h.masks[0] = 0x7C00;
      h.masks[1] = 0x03E0;
      h.masks[2] = 0x001F;
    } else if (bpp == 32 || bpp == 24) {
      h.masks[0] = 0xFF0000;
      h.masks[1] = 0xFF00;
      h.masks[2] = 0xFF;
    }
  }

  std::uint32_t palette[256];
  if (bpp <= 8) {
    const std::size_t maxColors = std::size_t{1} << bpp;
    std::size_t colors = h.colorsUsed ? h.colorsUsed : maxColors;
    // A core header has no colour count, so its table always has all 2^bpp entries; a larger count
    // is cut down to that.
    if (h.headerSize == 12) colors = maxColors;
    if (colors > maxColors) colors = maxColors;
    // Entries are 2-byte palette indexes, 3-byte blue-green-red triples after a core header, or
    // 4-byte quads otherwise; indexes past the table read as opaque black.
    const std::size_t entry = palColors ? 2 : (h.headerSize == 12 ? 3 : 4);
    if (infoSize < offset || (infoSize - offset) / entry < colors) return false;
    for (std::size_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u;
    for (std::size_t i = 0; i < colors; ++i) {
      const std::uint8_t* e = info + offset + i * entry;
      if (palColors) {
        const std::uint32_t g = U16(e) & 0xFF;
        palette[i] = 0xFF000000u | g * 0x010101u;
      } else {
        palette[i] = 0xFF000000u | (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
      }
    }
  }

  // Rows are padded to a multiple of 4 bytes: 10 pixels at 4 bits need 40 bits, which rounds up to
  // 64, so each row takes 8 bytes.
  const std::size_t stride = ((static_cast<std::size_t>(h.width) * static_cast<std::size_t>(bpp) + 31) / 32) * 4;
  if (!bits || bitsSize / stride < static_cast<std::size_t>(h.height)) return false;
  if (!out.Allocate(static_cast<int>(h.width), static_cast<int>(h.height))) return false;
  const bool alphaMask = h.compression == 3 && h.masks[3] != 0;
  out.hasAlpha = alphaMask;
  for (int y = 0; y < out.height; ++y) {
    // Bottom-up bitmaps store the last row first, so output row 0 reads source row height-1.
    const int srcRow = h.topDown ? y : out.height - 1 - y;
    const std::uint8_t* s = bits + static_cast<std::size_t>(srcRow) * stride;
    std::uint32_t* d = out.row(y);
    for (int x = 0; x < out.width; ++x) {
      const std::size_t ux = static_cast<std::size_t>(x);
      switch (bpp) {
        // The leftmost pixel sits in the most significant bits: bit 7 of the byte at 1 bit per
        // pixel, and the high nibble at 4.
        case 1: d[x] = palette[(s[ux / 8] >> (7 - ux % 8)) & 1]; break;
        case 4: d[x] = palette[(s[ux / 2] >> (ux % 2 ? 0 : 4)) & 15]; break;
        case 8: d[x] = palette[s[ux]]; break;
        case 24: d[x] = 0xFF000000u | (std::uint32_t{s[3 * ux + 2]} << 16) | (std::uint32_t{s[3 * ux + 1]} << 8) | s[3 * ux]; break;
        default: {
          const std::uint32_t v = bpp == 16 ? U16(s + 2 * ux) : U32(s + 4 * ux);
          // Alpha comes only from a bit-field header with a non-zero alpha mask; every other pixel
          // is opaque.
          const std::uint32_t a = alphaMask ? Channel(v, h.masks[3]) : 0xFF;
          d[x] = (a << 24) | (Channel(v, h.masks[0]) << 16) | (Channel(v, h.masks[1]) << 8) | Channel(v, h.masks[2]);
        }
      }
    }
  }
  return true;
}

bool DecodePackedDib(const std::uint8_t* data, std::size_t size, RgbaImage& out, bool palColors) {
  out = RgbaImage{};
  Header h;
  if (!ReadHeader(data, size, h)) return false;
  std::size_t offset = h.headerSize;
  // A 40-byte header with bit fields is followed by three 4-byte masks, which come before any
  // colour table.
  if (h.compression == 3 && h.headerSize == 40) offset += 12;
  if (h.bitCount <= 8 && h.bitCount > 0) {
    std::size_t colors = h.colorsUsed && h.headerSize != 12 ? h.colorsUsed : std::size_t{1} << h.bitCount;
    if (colors > 256) return false;
    offset += colors * (palColors ? 2 : (h.headerSize == 12 ? 3 : 4));
  } else if (h.colorsUsed && h.headerSize != 12) {
    if (h.colorsUsed > 256) return false;
    offset += h.colorsUsed * 4;
  }
  if (offset > size) return false;
  // info is cut at offset, so the colour-table bounds check in DecodeDib sees only the bytes that
  // come before the rows.
  return DecodeDib(data, offset, data + offset, size - offset, out, palColors);
}

}  // namespace ludora
