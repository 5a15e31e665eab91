// A plain decoded picture (no Qt): 32-bit pixels 0xAARRGGBB, not premultiplied, rows top to
// bottom. The bounds below apply to every picture the player decodes, whatever the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ludora {

// Largest picture the decoders accept: each side at most kMaxPictureSide pixels and at most
// kMaxPicturePixels in all (about 256 MB of 32-bit pixels). Headers claiming more fail before
// anything is allocated.
inline constexpr int kMaxPictureSide = 32767;
inline constexpr std::int64_t kMaxPicturePixels = 64LL * 1024 * 1024;

inline bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

struct RgbaImage {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;  // some pixel's alpha is meaningful (not all 0xFF by construction)
  std::vector<std::uint32_t> pixels;  // width * height, 0xAARRGGBB

  bool isNull() const { return width <= 0 || height <= 0; }
  // Allocates width x height opaque black pixels; false (and nothing allocated) beyond the bounds.
  bool Allocate(int w, int h) {
    if (!PictureSizeAllowed(w, h)) return false;
    width = w;
    height = h;
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFF000000u);
    return true;
  }
  std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
};

}  // namespace ludora
