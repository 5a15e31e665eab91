// Feeds arbitrary bytes to the PCX reader.
#include <cstddef>
#include <cstdint>

#include "platform/core/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ludora::RgbaImage out;
  if (ludora::DecodePcx(data, size, out) && out.pixels.size() != static_cast<std::size_t>(out.width) * out.height)
    __builtin_trap();
  return 0;
}
