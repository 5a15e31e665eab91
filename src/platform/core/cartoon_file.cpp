#include "platform/core/cartoon_file.h"

namespace ludora {

namespace {

std::uint32_t ReadLe(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

void WriteLe(std::string& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool ParseCartoonFile(std::string_view bytes, CartoonFile& out, std::string* error) {
  if (bytes.size() < kCartoonHeaderSize) return Fail(error, "shorter than the cartoon header");
  if (ReadLe(bytes, 0, 2) != kCartoonMagic) return Fail(error, "not a cartoon file");
  const std::uint32_t offset = ReadLe(bytes, 2, 4);
  const int frames = static_cast<int>(ReadLe(bytes, 10, 2));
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
  WriteLe(b, kCartoonMagic, 2);
  WriteLe(b, static_cast<std::uint32_t>(kCartoonHeaderSize), 4);
  WriteLe(b, 0, 4);
  WriteLe(b, static_cast<std::uint32_t>(frames), 2);
  b.append(picture);
  return b;
}

int CartoonFrameWidth(int pictureWidth, int frames) {
  if (pictureWidth <= 0 || frames <= 0) return 0;
  return pictureWidth / frames;
}

}  // namespace ludora
