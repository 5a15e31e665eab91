/*
 * Reads and writes the 12-byte cartoon header. ParseCartoonFile checks the header and hands back a
 * view of the picture bytes that follow it. BuildCartoonFile writes the same layout with the
 * picture placed right after the header, and CartoonFrameWidth splits the picture's width among
 * the frames.
 */
#include "platform/core/cartoon_file.h"

#include "platform/core/le_bytes.h"

namespace ludora {

namespace {

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool ParseCartoonFile(std::string_view bytes, CartoonFile& out, std::string* error) {
  if (bytes.size() < kCartoonHeaderSize) return Fail(error, "shorter than the cartoon header");
  if (ReadLe16(bytes, 0) != kCartoonMagic) return Fail(error, "not a cartoon file");
  const std::uint32_t offset = ReadLe32(bytes, 2);
  const int frames = static_cast<int>(ReadLe16(bytes, 10));
  if (frames == 0) return Fail(error, "no frames");
  if (offset < kCartoonHeaderSize) return Fail(error, "picture offset inside the header");
  if (offset >= bytes.size()) return Fail(error, "picture offset past the end");
  out.frames = frames;
  out.pictureOffset = offset;
  out.picture = bytes.substr(offset);
  return true;
}

std::string BuildCartoonFile(int frames, std::string_view picture) {
  std::string b;
  b.reserve(kCartoonHeaderSize + picture.size());
  AppendLe16(b, kCartoonMagic);
  AppendLe32(b, static_cast<std::uint32_t>(kCartoonHeaderSize));
  // The four reserved bytes are written as zeros.
  AppendLe32(b, 0);
  AppendLe16(b, static_cast<std::uint32_t>(frames));
  b.append(picture);
  return b;
}

int CartoonFrameWidth(int pictureWidth, int frames) {
  if (pictureWidth <= 0 || frames <= 0) return 0;
  // Integer division: a 100-pixel picture of 3 frames gives frames 33 pixels wide, and a 2-pixel
  // picture of 3 frames gives 0.
  return pictureWidth / frames;
}

}  // namespace ludora
