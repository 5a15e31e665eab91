// Fuzzes the publication text reader: any bytes must read without a crash, and a tree of any
// depth must be freed without running out of stack.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pages/pubtext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ludora::Publication pub;
  ludora::ReadOptions opt;
  opt.publicationMode = size > 0 && (data[0] & 1) ? 2 : 0;  // tray menus read in half the runs
  opt.screenSaverMode = size > 1 ? data[1] % 6 : 0;
  opt.originX = 7;
  ludora::ReadPublicationText(std::string_view(reinterpret_cast<const char*>(data), size), pub, opt);
  return 0;
}
