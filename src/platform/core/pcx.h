// PCX pictures: 1, 2 and 4 bits per pixel in 1 to 4 planes (header palette), 8 bits with the
// 256-colour palette at the end of the file, and 24/32-bit pictures of 3 or 4 planes of 8 bits;
// run-length encoded or stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/raster.h"

namespace ludora {

// True when the bytes begin like a PCX header (used to recognise a picture by its content).
bool LooksLikePcx(const std::uint8_t* data, std::size_t size);

// Decodes a whole PCX file. On failure returns false, leaves out null and puts a short English
// reason in *error when given. Sizes are checked before anything is allocated; a file that ends
// before its last scan line fails.
bool DecodePcx(const std::uint8_t* data, std::size_t size, RgbaImage& out, std::string* error = nullptr);

}  // namespace ludora
