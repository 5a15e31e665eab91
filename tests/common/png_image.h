// A small PNG reader for tests: 8-bit grey, grey + alpha, RGB, RGBA and palette pictures,
// not interlaced (what Qt and ImageMagick's PNG24/PNG32 write). Qt-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ludora::test {

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top first
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

// False, with the reason in *error, for a file that is not such a PNG picture.
bool ReadPng(const std::string& path, PngImage& image, std::string* error = nullptr);

// "#RRGGBB" (and "/AA" when not opaque), for messages.
std::string ColorText(std::uint32_t argb);

}  // namespace ludora::test
