// Feeds arbitrary bytes to the container reader as a publication file, then reads every entry.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "startup/container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int fd = ::memfd_create("container", 0);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  ludora::Container c;
  if (c.OpenContainer("/proc/self/fd/" + std::to_string(fd)) == ludora::kContainerOk) {
    std::string out;
    char buf[64];
    for (const auto& e : c.entries()) {
      c.ReadEntryToMemory(e.name, out);
      c.ReadEntryBytes(e.name, 3, buf, sizeof buf);
    }
  }
  c.CloseContainer(false);
  ::close(fd);
  return 0;
}
