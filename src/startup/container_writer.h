// Writes containers the way the authoring tool does: entry data, the publication text stored
// last, the directory length, the compressed directory, the directory pointer and the trailer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ludora {

struct PackEntry {
  std::string name;  // as scripts refer to it, e.g. "pics\\cat.bmp"
  int kind = 0;
  std::string data;
  bool compress = true;  // the publication text is always stored
  std::int32_t width = 0, height = 0;  // kind 3
  bool imageFlag = false;
};

struct PackOptions {
  std::int32_t stamp = 0;
  int pubMode = 0;  // 0 application, 1 screen saver, 2 tray
  bool singleInstance = false;
  std::string splashName;
  std::string previewName;
  // A display mode to ask for (pubMode 0 only): width, height and bits per pixel; none when 0.
  std::int32_t displayWidth = 0, displayHeight = 0;
  int displayBits = 0;
  int zlibLevel = 6;
};

// Builds the appended part. prefixSize is the number of bytes that will stand before it (the
// player's executable), so that the positions are absolute. Throws std::runtime_error when zlib
// fails.
std::string BuildContainer(const std::vector<PackEntry>& entries, const PackOptions& options,
                           std::int64_t prefixSize = 0);

// Kind and picture size the authoring tool would give a file, judged by its name and contents.
void ClassifyPackEntry(PackEntry& entry);

}  // namespace ludora
