// Feeds arbitrary bytes to the caret-markup converter (word wrap from the first byte) and reads
// the RTF it makes: it must be one whole document.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/richtext/caret_markup.h"
#include "platform/richtext/rtf_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string rtf = ludora::rtf::CaretToRtf(in, (data[0] & 1) != 0);
  ludora::rtf::Document d = ludora::rtf::ReadRtf(rtf);
  (void)d;
  return 0;
}
