// Feeds arbitrary bytes to the cartoon file reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/cartoon_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ludora::CartoonFile c;
  if (!ludora::ParseCartoonFile(bytes, c)) return 0;
  // The picture lies inside the bytes, after the header, and is never empty.
  if (c.frames <= 0 || c.picture.empty() || c.picture.data() < bytes.data() + ludora::kCartoonHeaderSize ||
      c.picture.data() + c.picture.size() != bytes.data() + bytes.size())
    __builtin_trap();
  if (ludora::CartoonFrameWidth(static_cast<int>(c.picture.size()), c.frames) < 0) __builtin_trap();
  return 0;
}
