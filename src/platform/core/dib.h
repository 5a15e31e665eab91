// Device-independent bitmaps as metafile records carry them: a BITMAPCOREHEADER or
// BITMAPINFOHEADER (and its later versions), the colour table, then the pixel rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/raster.h"

namespace ludora {

// Decodes a DIB whose header and colour table are at info (infoSize bytes available) and whose
// rows are at bits (bitsSize bytes). 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with
// bit fields; palColors: the colour table holds 16-bit palette indexes (shown as grey levels).
// Fails (false, out null) on anything else or when the rows are not all there.
bool DecodeDib(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits, std::size_t bitsSize,
               RgbaImage& out, bool palColors = false);

// A packed DIB: header, colour table and rows one after the other.
bool DecodePackedDib(const std::uint8_t* data, std::size_t size, RgbaImage& out, bool palColors = false);

// Width and height that the header claims (height positive), or false when it is not a header.
bool DibHeaderSize(const std::uint8_t* info, std::size_t infoSize, int& width, int& height);

}  // namespace ludora
