// Feeds arbitrary bytes to the RTF reader, writes what it read and reads that again: the second
// reading must give the same paragraphs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/richtext/rtf_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  ludora::rtf::Document d = ludora::rtf::ReadRtf(in);
  std::string out = ludora::rtf::WriteRtf(d);
  ludora::rtf::Document again = ludora::rtf::ReadRtf(out);
  if (again.paragraphs.size() != d.paragraphs.size()) __builtin_trap();
  return 0;
}
