// Feeds arbitrary bytes to the cartoon file reader, then decodes its picture as the player does
// for the formats it reads itself (PCX, WMF and EMF, recognised by their first bytes; the others
// go to Qt's decoders, which this build does not link) and splits it into frames.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/cartoon_file.h"
#include "platform/core/metafile.h"
#include "platform/core/pcx.h"

namespace {

// The decoded picture's width and height, or false when it is not one of ours or does not decode.
bool DecodePicture(std::string_view picture, int& width, int& height) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(picture.data());
  const std::size_t n = picture.size();
  if (ludora::LooksLikeEmf(p, n) || ludora::LooksLikeWmf(p, n)) {
    ludora::Metafile mf;
    if (!ludora::ParseMetafile(p, n, mf)) return false;
    width = mf.width;
    height = mf.height;
    return true;
  }
  if (ludora::LooksLikePcx(p, n)) {
    ludora::RgbaImage image;
    if (!ludora::DecodePcx(p, n, image)) return false;
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
      __builtin_trap();
    width = image.width;
    height = image.height;
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ludora::CartoonFile c;
  if (!ludora::ParseCartoonFile(bytes, c)) return 0;
  // The picture lies inside the bytes, after the header, and is never empty.
  if (c.frames <= 0 || c.picture.empty() || c.picture.data() < bytes.data() + ludora::kCartoonHeaderSize ||
      c.picture.data() + c.picture.size() != bytes.data() + bytes.size())
    __builtin_trap();
  int width = 0, height = 0;
  if (!DecodePicture(c.picture, width, height)) return 0;
  if (!ludora::PictureSizeAllowed(width, height)) __builtin_trap();
  // Every frame lies inside the picture, and a picture too narrow for its frames gives none.
  const int frameWidth = ludora::CartoonFrameWidth(width, c.frames);
  if (frameWidth < 0 || static_cast<long long>(frameWidth) * c.frames > width) __builtin_trap();
  if ((frameWidth == 0) != (width < c.frames)) __builtin_trap();
  return 0;
}
