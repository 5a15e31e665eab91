// The readable source form of a publication text: UTF-8, one key=value line each, a value
// continuing on the following indented lines (the indentation of the first continuation line is
// removed from each of them). Blank lines are skipped.
#pragma once

#include <string>
#include <string_view>

namespace ludora {

// -> the publication text: cp1252, continuation lines joined by the byte 0xB6, CR LF line ends.
std::string SourceToPublicationText(std::string_view source);

}  // namespace ludora
