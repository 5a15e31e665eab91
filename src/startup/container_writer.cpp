/*
 * Produces the bytes of a publication container: ClassifyPackEntry gives each packed entry a kind
 * and, for pictures, a size read from the file header. BuildContainer then appends each entry's
 * data while recording it in a little-endian directory. After the data come the directory's
 * uncompressed length, the deflated directory, a pointer and the trailer. prefixSize is the count
 * of bytes that will precede the returned string in the final file, so every recorded position is
 * absolute. BuildContainer relies on kind, width, height and imageFlag being set as
 * ClassifyPackEntry sets them.
 */
#include "startup/container_writer.h"

#include <zlib.h>

#include <stdexcept>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "startup/container.h"

namespace ludora {
namespace {

// Writes the low 32 bits, least significant byte first; larger values wrap, so 0x100000005 is
// written as 05 00 00 00.
void PutI32(std::string& out, std::int64_t v) {
  auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// The length prefix is two little-endian bytes, which limits names to 65535 bytes; a 300-byte name
// gets the prefix 2C 01.
void PutShortString(std::string& out, const std::string& s) {
  if (s.size() > 0xFFFF) throw std::runtime_error("name too long: " + s.substr(0, 40));
  out += static_cast<char>(s.size() & 0xFF);
  out += static_cast<char>(s.size() >> 8);
  out += s;
}

// compressBound gives the worst-case output size, and compress2 overwrites bound with the real
// length, which the resize keeps.
std::string Deflate(const std::string& data, int level) {
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  std::string out(bound, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), level) != Z_OK)
    throw std::runtime_error("compression failed");
  out.resize(bound);
  return out;
}

// Neither helper checks bounds; PictureSize checks the data's size before calling them.
std::uint32_t BigEndian32(const std::string& d, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8 |
         static_cast<unsigned char>(d[at + 3]);
}
std::uint32_t Little16(const std::string& d, std::size_t at) {
  return static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8;
}

// Width and height from the header of a PNG, GIF, BMP or JPEG picture.
bool PictureSize(const std::string& d, std::int32_t& w, std::int32_t& h) {
  // The PNG width and height are big-endian words at bytes 16 and 20, inside the IHDR chunk that
  // follows the 8-byte signature.
  if (d.size() >= 24 && d.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    w = static_cast<std::int32_t>(BigEndian32(d, 16));
    h = static_cast<std::int32_t>(BigEndian32(d, 20));
    return true;
  }
  if (d.size() >= 10 && d.compare(0, 3, "GIF") == 0) {
    w = static_cast<std::int32_t>(Little16(d, 6));
    h = static_cast<std::int32_t>(Little16(d, 8));
    return true;
  }
  // A BMP keeps a 32-bit little-endian width at byte 18 and height at byte 22; a negative height
  // marks a top-down bitmap and is stored as positive.
  if (d.size() >= 26 && d.compare(0, 2, "BM") == 0) {
    w = static_cast<std::int32_t>(Little16(d, 18) | Little16(d, 20) << 16);
    std::int32_t hh = static_cast<std::int32_t>(Little16(d, 22) | Little16(d, 24) << 16);
    h = hh < 0 ? -hh : hh;
    return true;
  }
  // Walks JPEG segments after the start marker; each big-endian length counts its own two bytes,
  // so the next marker is at i + 2 + len. The loop test keeps bytes up to i + 8 readable, and a
  // frame marker gives height at i + 5 and width at i + 7.
  if (d.size() >= 4 && static_cast<unsigned char>(d[0]) == 0xFF && static_cast<unsigned char>(d[1]) == 0xD8) {
    std::size_t i = 2;
    while (i + 9 < d.size()) {
      if (static_cast<unsigned char>(d[i]) != 0xFF) return false;
      unsigned char marker = static_cast<unsigned char>(d[i + 1]);
      std::size_t len = static_cast<unsigned char>(d[i + 2]) << 8 | static_cast<unsigned char>(d[i + 3]);
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        h = static_cast<std::int32_t>(static_cast<unsigned char>(d[i + 5]) << 8 | static_cast<unsigned char>(d[i + 6]));
        w = static_cast<std::int32_t>(static_cast<unsigned char>(d[i + 7]) << 8 | static_cast<unsigned char>(d[i + 8]));
        return true;
      }
      i += 2 + len;
    }
  }
  return false;
}

}  // namespace

void ClassifyPackEntry(PackEntry& e) {
  std::string ext = AnsiLowerCase(ExtractFileExt(e.name));
  // The publication text is matched on the bare file name, case-insensitively, before any
  // extension test, so its folder does not matter.
  if (AnsiSameText(ExtractFileName(e.name), kPublicationTextName)) {
    e.kind = kEntryPublicationText;
  } else if (ext == ".bmp" || ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".png" || ext == ".gif" ||
             ext == ".pcx" || ext == ".tif" || ext == ".tiff" || ext == ".wmf" || ext == ".emf" || ext == ".ico") {
    e.kind = kEntryPicture;
    // imageFlag records whether a size could be read; for .tif, .wmf and the like it is false and
    // width and height keep their values.
    e.imageFlag = PictureSize(e.data, e.width, e.height);
  } else if (ext == ".wav" || ext == ".mid" || ext == ".midi" || ext == ".mp3" || ext == ".ogg") {
    e.kind = kEntrySound;
  } else if (ext == ".ttf" || ext == ".otf" || ext == ".fon") {
    e.kind = kEntryFont;
  } else if (ext == ".so" || ext == ".dll") {
    e.kind = kEntryPlugin;
  } else {
    e.kind = 0;
  }
}

std::string BuildContainer(const std::vector<PackEntry>& entries, const PackOptions& o, std::int64_t prefixSize) {
  std::string out;
  std::string dir;
  PutI32(dir, o.stamp);
  dir += '\0';  // run kind: published
  dir += static_cast<char>(o.pubMode);
  dir += static_cast<char>(o.singleInstance ? 1 : 0);
  // The display fields are written only for pubMode 0; a change byte of 1 is followed by width,
  // height and a one-byte colour depth.
  if (o.pubMode == 0) {
    const bool change = o.displayWidth > 0 && o.displayHeight > 0;
    dir += static_cast<char>(change ? 1 : 0);
    if (change) {
      PutI32(dir, o.displayWidth);
      PutI32(dir, o.displayHeight);
      dir += static_cast<char>(o.displayBits);
    }
  }
  PutShortString(dir, o.splashName);
  if (o.pubMode == 1) PutShortString(dir, o.previewName);

  auto add = [&](const PackEntry& e) {
    bool isText = e.kind == kEntryPublicationText;
    // The publication text is never deflated, and a stored entry's unpacked size is written as 0,
    // which the reader treats as stored.
    std::string packed = (!isText && e.compress) ? Deflate(e.data, o.zlibLevel) : std::string();
    bool stored = isText || !e.compress;
    // With prefixSize 500000 and 1200 bytes already appended, the entry's recorded position is
    // 501200.
    std::int64_t pos = prefixSize + static_cast<std::int64_t>(out.size());
    out += stored ? e.data : packed;
    PutShortString(dir, e.name);
    dir += static_cast<char>(e.kind);
    PutI32(dir, stored ? 0 : static_cast<std::int64_t>(e.data.size()));
    PutI32(dir, pos);
    PutI32(dir, static_cast<std::int64_t>(stored ? e.data.size() : packed.size()));
    if (e.kind == kEntryPicture) {
      PutI32(dir, e.width);
      PutI32(dir, e.height);
      dir += static_cast<char>(e.imageFlag ? 1 : 0);
    }
  };
  // The publication text comes last before the directory.
  for (const auto& e : entries)
    if (e.kind != kEntryPublicationText) add(e);
  for (const auto& e : entries)
    if (e.kind == kEntryPublicationText) add(e);

  std::int64_t lengthPos = prefixSize + static_cast<std::int64_t>(out.size());
  PutI32(out, static_cast<std::int64_t>(dir.size()));
  out += Deflate(dir, o.zlibLevel);
  // The pointer is the absolute offset of the length word less 213, so a length word at 501500
  // stores 501287.
  PutI32(out, lengthPos - 213);
  out += kTrailer;
  return out;
}

}  // namespace ludora
