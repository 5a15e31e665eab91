// Flash movie files: what their header says (checked before a player sees them), and the small
// host movie that the Flash object plays around a movie to control its timeline and variables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ludora {

struct SwfInfo {
  int version = 0;
  int width = 0, height = 0;  // stage in pixels
  double frameRate = 12;
  int frameCount = 0;
  bool compressed = false;   // "CWS" (zlib) or "ZWS" (LZMA)
  bool actionScript3 = false;
  bool hasBackground = false;
  std::uint32_t background = 0xFFFFFF;  // 0xRRGGBB
};

enum class SwfCheck { kOk, kNotSwf, kTruncated };

// Reads the header of a movie file (and, for the uncompressed and zlib forms, its file attributes
// and background colour). A file that does not start with a movie signature, whose header does
// not hold together, or that is shorter than its header announces is refused.
SwfCheck ReadSwfInfo(std::string_view bytes, SwfInfo& info);

// The host movie (ActionScript 1/2, player version 8) at the movie's stage size, frame rate and
// background: it loads `target` (a URL relative to itself) into level 1 and offers the page, by
// external calls, getVar(name), setVar(name, value), getFrame(), getTotalFrames(),
// gotoAndStop(frame), gotoAndPlay(frame), tlStop(), tlPlay(), setLoop(on). Each frame it tells
// the page by the command "ludora-flash:state" with "playing,frame,total,loaded" when one of
// them changed. Its parameters (flash variables) "autostart" and "loop" ("1" or "0") say whether
// the movie plays once loaded and whether it plays again from its first frame at its end.
std::string MakeFlashHostMovie(const SwfInfo& movie, std::string_view target);

// The command name of those state reports.
inline constexpr std::string_view kFlashStateCommand = "ludora-flash:state";

}  // namespace ludora
