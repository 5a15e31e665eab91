// Feeds arbitrary bytes to the container reader as a publication file, then reads every entry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/bytes_file.h"
#include "startup/container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ludora::fuzz::BytesFile file(data, size);
  if (!file.ok()) return 0;
  ludora::Container c;
  if (c.OpenContainer(file.path()) == ludora::kContainerOk) {
    std::string out;
    char buf[64];
    for (const auto& e : c.entries()) {
      c.ReadEntryToMemory(e.name, out);
      c.ReadEntryBytes(e.name, 3, buf, sizeof buf);
    }
  }
  c.CloseContainer(false);
  return 0;
}
