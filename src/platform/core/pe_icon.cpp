/*
 * Takes one icon picture out of a Windows PE executable and wraps it as the bytes of a
 * single-picture .ico. PeFile reads little-endian values with pread at absolute offsets, so reads
 * need no order among themselves. Open must succeed first, though, because it fills the section
 * table and resource base that ToOffset, Find and Resource use. ReadFirstSmallIcon takes the first
 * icon-group resource, scores its entries, fetches the chosen icon resource by its id, and puts a
 * header and one directory entry in front of it. The file descriptor is closed on every path that
 * opened it.
 */
#include "platform/core/pe_icon.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace ludora {
namespace {

constexpr std::uint32_t kRtIcon = 3;
constexpr std::uint32_t kRtGroupIcon = 14;
// Resources larger than 16 MiB are refused before any buffer is sized for them.
constexpr std::uint32_t kMaxIconBytes = 16u << 20;

class PeFile {
 public:
  explicit PeFile(int fd) : fd_(fd) {}

  bool Read(std::uint64_t pos, void* buf, std::size_t n) const {
    // A short read counts as a failure, the same as an error.
    return ::pread(fd_, buf, n, static_cast<off_t>(pos)) == static_cast<ssize_t>(n);
  }
  bool U16(std::uint64_t pos, std::uint32_t& v) const {
    unsigned char b[2];
    if (!Read(pos, b, 2)) return false;
    v = b[0] | b[1] << 8;
    return true;
  }
  bool U32(std::uint64_t pos, std::uint32_t& v) const {
    unsigned char b[4];
    if (!Read(pos, b, 4)) return false;
    v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
  }

  bool Open() {
    std::uint32_t mz, peAt, sig, sections, optSize, magic;
    // Checks both signatures, following the header offset stored at 0x3C, then reads the section
    // count, the optional header size and its magic.
    if (!U16(0, mz) || mz != 0x5A4D || !U32(0x3C, peAt) || !U32(peAt, sig) || sig != 0x00004550) return false;
    if (!U16(peAt + 6, sections) || !U16(peAt + 20, optSize) || !U16(peAt + 24, magic)) return false;
    std::uint64_t opt = peAt + 24;
    // The data directories start 16 bytes later in the 64-bit optional header layout; the resource
    // directory is the third 8-byte entry.
    std::uint64_t dirs = magic == 0x20B ? opt + 112 : opt + 96;
    std::uint32_t resRva;
    if (!U32(dirs + 2 * 8, resRva) || resRva == 0) return false;
    // The section table follows the optional header, with 40 bytes per entry; at most 96 entries
    // are read.
    std::uint64_t table = opt + optSize;
    for (std::uint32_t i = 0; i < sections && i < 96; ++i) {
      Section s;
      std::uint64_t at = table + i * 40ull;
      if (!U32(at + 8, s.vsize) || !U32(at + 12, s.va) || !U32(at + 16, s.rawSize) || !U32(at + 20, s.raw)) return false;
      sections_.push_back(s);
    }
    // The resource base is the file offset of the resource RVA; Open fails when no section covers
    // it.
    return ToOffset(resRva, resBase_);
  }

  bool ToOffset(std::uint32_t rva, std::uint64_t& off) const {
    for (const auto& s : sections_) {
      // Uses the larger of the virtual and raw sizes. E.g. for a section at RVA 0x1000 stored at
      // 0x400, RVA 0x1010 maps to offset 0x410.
      std::uint32_t size = s.vsize > s.rawSize ? s.vsize : s.rawSize;
      if (rva >= s.va && rva - s.va < size) {
        off = static_cast<std::uint64_t>(s.raw) + (rva - s.va);
        return true;
      }
    }
    return false;
  }

  // The subdirectory or data entry (offsets relative to the resource section) for an id, or the
  // first entry when id is 0. Bit 31 of the result marks a subdirectory.
  bool Find(std::uint32_t dirOffset, std::uint32_t id, std::uint32_t& target) const {
    std::uint32_t named, ids;
    // Bit 31 is masked off, so a subdirectory value taken from a parent entry can be passed in as
    // it is.
    std::uint64_t dir = resBase_ + (dirOffset & 0x7FFFFFFF);
    // The named and numeric entry counts sit at 12 and 14 of the directory header; the 8-byte
    // entries start at 16.
    if (!U16(dir + 12, named) || !U16(dir + 14, ids)) return false;
    for (std::uint32_t i = 0; i < named + ids && i < 4096; ++i) {
      std::uint32_t name, data;
      if (!U32(dir + 16 + i * 8ull, name) || !U32(dir + 20 + i * 8ull, data)) return false;
      // Named entries have bit 31 set and never match an id. An id of 0 takes the first entry of
      // any kind, and at most 4096 entries are scanned.
      if (id == 0 || (!(name & 0x80000000) && name == id)) {
        target = data;
        return true;
      }
    }
    return false;
  }

  // Follows type -> name (id or first) -> first language to the resource's bytes.
  bool Resource(std::uint32_t type, std::uint32_t id, std::string& out) const {
    std::uint32_t names, langs, entry;
    // The type and name levels must each lead to a subdirectory, and the language level must lead
    // to a data entry.
    if (!Find(0, type, names) || !(names & 0x80000000)) return false;
    if (!Find(names, id, langs) || !(langs & 0x80000000)) return false;
    if (!Find(langs, 0, entry) || (entry & 0x80000000)) return false;
    std::uint32_t rva, size;
    std::uint64_t off;
    // The data entry holds an RVA and a size; the RVA goes through the section table, not the
    // resource base.
    if (!U32(resBase_ + entry, rva) || !U32(resBase_ + entry + 4, size) || size > kMaxIconBytes ||
        !ToOffset(rva, off))
      return false;
    out.resize(size);
    return Read(off, out.data(), size);
  }

 private:
  struct Section {
    std::uint32_t vsize = 0, va = 0, rawSize = 0, raw = 0;
  };
  int fd_;
  std::vector<Section> sections_;
  std::uint64_t resBase_ = 0;
};

}  // namespace

std::optional<std::string> ReadFirstSmallIcon(const std::string& nativePath) {
  int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> result;
  PeFile pe(fd);
  std::string group;
  if (pe.Open() && pe.Resource(kRtGroupIcon, 0, group) && group.size() >= 6) {
    auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(group[i]); };
    // The group starts with a 6-byte header whose count is at byte 4; the 14-byte entries follow
    // it.
    std::size_t count = u8(4) | u8(5) << 8;
    int best = -1, bestScore = -1;
    for (std::size_t i = 0; i < count && 6 + (i + 1) * 14 <= group.size(); ++i) {
      std::size_t e = 6 + i * 14;
      // A width or height byte of 0 stands for 256.
      int w = u8(e) ? u8(e) : 256, h = u8(e + 1) ? u8(e + 1) : 256;
      int bits = u8(e + 6) | u8(e + 7) << 8;
      // 16 x 16 first, the deepest colours among them; else the smallest picture.
      int score = (w == 16 && h == 16) ? 100000 + bits : 100000 - w * h;
      if (score > bestScore) {
        bestScore = score;
        best = static_cast<int>(i);
      }
    }
    std::string image;
    if (best >= 0) {
      std::size_t e = 6 + static_cast<std::size_t>(best) * 14;
      // The last two bytes of the group entry hold the icon's resource id; an id of 0 is not
      // looked up.
      std::uint32_t id = u8(e + 12) | u8(e + 13) << 8;
      if (id != 0 && pe.Resource(kRtIcon, id, image)) {
        std::string ico("\0\0\1\0\1\0", 6);
        // These 12 bytes match the start of an .ico directory entry; the byte count at 14 to 17 is
        // then overwritten with the resource's real length.
        ico.append(group, e, 12);  // width ... bytes in resource
        std::uint32_t size = static_cast<std::uint32_t>(image.size());
        for (int k = 0; k < 4; ++k) ico[6 + 8 + k] = static_cast<char>((size >> (8 * k)) & 0xFF);
        // The offset 22 is the 6 header bytes plus the 16-byte directory entry.
        ico += std::string("\x16\0\0\0", 4);  // the picture follows at offset 22
        ico += image;
        result = std::move(ico);
      }
    }
  }
  ::close(fd);
  return result;
}

}  // namespace ludora
