// Feeds arbitrary bytes to the RTF reader, writes what it read and reads that again: the second
// reading must give the same paragraphs (as many, ending cells and rows alike) and the same text.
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
  for (std::size_t i = 0; i < d.paragraphs.size(); ++i)
    if (again.paragraphs[i].cellEnd != d.paragraphs[i].cellEnd || again.paragraphs[i].rowEnd != d.paragraphs[i].rowEnd)
      __builtin_trap();
  if (ludora::rtf::PlainText(again) != ludora::rtf::PlainText(d)) __builtin_trap();
  return 0;
}
