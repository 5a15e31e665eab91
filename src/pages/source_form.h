// The readable source form of a publication text: UTF-8, one key=value line each, a value
// continuing on the following indented lines (the indentation of the first continuation line is
// removed from each of them). Blank lines are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ludora {

// The file of a folder that holds the source form.
inline constexpr std::string_view kSourceFormName = "RUNTIME.SRC";

// Where a line of the publication text comes from in the source form (lines counted from 1).
struct SourceLines {
  int keyLine = 0;               // the line with the key
  std::vector<int> valueLines;   // the line of each line of the value (one for a one-line value)
};

// -> the publication text: cp1252, continuation lines joined by the byte 0xB6, CR LF line ends.
// lines (when given) gets one entry per line of the text.
std::string SourceToPublicationText(std::string_view source, std::vector<SourceLines>* lines = nullptr);

}  // namespace ludora
