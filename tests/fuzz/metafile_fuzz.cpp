// Feeds arbitrary bytes to the WMF/EMF record reader (and the DIB reader of its blits), then
// walks every record as a player would.
#include <cstddef>
#include <cstdint>

#include "platform/core/dib.h"
#include "platform/core/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ludora::Metafile mf;
  if (ludora::ParseMetafile(data, size, mf)) {
    if (!ludora::PictureSizeAllowed(mf.width, mf.height)) __builtin_trap();
    std::size_t sum = 0;
    for (const ludora::MetaRecord& r : mf.records) {
      sum += r.points.size() + r.text.size();
      std::size_t counted = 0;
      for (std::int32_t c : r.counts) counted += static_cast<std::size_t>(c);
      if (counted > r.points.size()) __builtin_trap();
      if (r.image && r.image->pixels.size() != static_cast<std::size_t>(r.image->width) * r.image->height) __builtin_trap();
    }
    (void)sum;
  }
  ludora::RgbaImage img;
  ludora::DecodePackedDib(data, size, img);
  return 0;
}
