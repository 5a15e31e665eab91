// Caret markup: the plain text files (".TXT") that articles show, with "^" codes for bold,
// italic, sizes, colours, alignment, tabs, links and bookmarks, converted to RTF.
#pragma once

#include <string>
#include <string_view>

namespace ludora::rtf {

// Converts a caret-markup file (cp1252 bytes, lines ending with CR LF; a line longer than 30 KB
// is cut there) to RTF. With wordWrap the lines of a paragraph run together separated by a
// space; without it every line ends its own line.
std::string CaretToRtf(std::string_view text, bool wordWrap);

}  // namespace ludora::rtf
