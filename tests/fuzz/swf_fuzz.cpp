// Feeds arbitrary bytes to the movie header reader, and builds the host movie of what it read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/swf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ludora::SwfInfo info;
  if (ludora::ReadSwfInfo(std::string_view(reinterpret_cast<const char*>(data), size), info) == ludora::SwfCheck::kOk) {
    ludora::SwfInfo host;
    if (ludora::ReadSwfInfo(ludora::MakeFlashHostMovie(info, "movie.swf"), host) != ludora::SwfCheck::kOk) __builtin_trap();
  }
  return 0;
}
