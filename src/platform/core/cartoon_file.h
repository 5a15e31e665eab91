// Cartoon files: a small little-endian header ("SN", the offset of the picture, 4 reserved
// bytes, the number of frames) followed by one picture holding the frames side by side. The
// file may have any extension and may come from disk or from the publication's container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ludora {

inline constexpr std::size_t kCartoonHeaderSize = 12;
inline constexpr std::uint16_t kCartoonMagic = 0x4E53;  // "S", "N"

struct CartoonFile {
  int frames = 0;
  std::uint32_t pictureOffset = 0;
  std::string_view picture;  // from the picture offset to the end (points into the bytes given)
};

// Reads the header of a whole cartoon file. False (out untouched, *error a short English reason)
// when the file is shorter than the header, has another magic, claims no frames, or puts its
// picture past the end or over the header. Whether the picture decodes and is wide enough for
// its frames is the caller's business (it needs a picture decoder).
bool ParseCartoonFile(std::string_view bytes, CartoonFile& out, std::string* error = nullptr);

// A cartoon file of frames frames whose picture (any format) is picture, placed right after the
// header.
std::string BuildCartoonFile(int frames, std::string_view picture);

// The width of one frame of a picture of pictureWidth pixels holding frames frames: 0 when the
// picture is too narrow for them (or either is not positive).
int CartoonFrameWidth(int pictureWidth, int frames);

}  // namespace ludora
