// cartoon: a picture of frames side by side -> a cartoon file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "platform/core/cartoon_file.h"
#include "tools/core/tool.h"

namespace ludora::tool {
namespace {

// The width of a PNG picture (from its header), or -1 for another format.
int PngWidth(const std::string& bytes) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  // A PNG header has 24 bytes or more: the signature, then the first chunk's length and its type,
  // which must be IHDR. Any other file counts as another format.
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) return -1;
  unsigned w = 0;
  // The width is read big-endian from bytes 16 to 19. For example, 00 00 01 40 gives 320.
  for (int i = 16; i < 20; ++i) w = (w << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  // A width beyond the int range also gives -1, so the caller skips the frame check instead of
  // seeing a negative width.
  return w > 0x7FFFFFFF ? -1 : static_cast<int>(w);
}

}  // namespace

int Cartoon(const Args& args) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: ludora-tool %s\n", kCartoonUsage);
    return 2;
  }
  char* end = nullptr;
  const long frames = std::strtol(args[1].c_str(), &end, 10);
  // The test on end refuses trailing text such as "12x". The range check also refuses zero,
  // negatives and overflowed values.
  if (args[1].empty() || *end != '\0' || frames < 1 || frames > 65535) {
    std::fprintf(stderr, "cartoon: FRAMES must be a whole number from 1 to 65535, not '%s'\n", args[1].c_str());
    return 2;
  }
  std::string picture;
  try {
    picture = ReadWhole(args[0]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cartoon: %s\n", e.what());
    return 1;
  }
  if (picture.empty()) {
    std::fprintf(stderr, "cartoon: %s is empty\n", args[0].c_str());
    return 1;
  }
  const int width = PngWidth(picture);
  // Only a PNG's width can be checked. Other formats go to BuildCartoonFile unchecked, and a zero
  // frame width is refused.
  if (width >= 0 && CartoonFrameWidth(width, static_cast<int>(frames)) == 0) {
    std::fprintf(stderr, "cartoon: a picture %d pixels wide cannot hold %ld frames\n", width, frames);
    return 1;
  }
  const std::string file = BuildCartoonFile(static_cast<int>(frames), picture);
  std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
  // The flush is checked so that a buffered write that fails is still reported, with exit status
  // 1.
  if (!out.write(file.data(), static_cast<std::streamsize>(file.size())) || !out.flush()) {
    std::fprintf(stderr, "cartoon: cannot write %s\n", args[2].c_str());
    return 1;
  }
  if (width > 0) std::printf("%s: %ld frames of %d pixels\n", args[2].c_str(), frames, CartoonFrameWidth(width, static_cast<int>(frames)));
  else std::printf("%s: %ld frames\n", args[2].c_str(), frames);
  return 0;
}

}  // namespace ludora::tool
