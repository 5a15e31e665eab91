// Icons inside Windows executables: publications made for the original runtime are Windows
// programs whose resources carry the application icon.
#pragma once

#include <optional>
#include <string>

namespace ludora {

// The small (16 x 16) picture of the first icon group of a Windows executable, as the bytes of
// an .ico file; the smallest picture of that group when it has no 16 x 16 one. Nothing when
// the file is not an executable with icons. nativePath is a UTF-8 file name.
std::optional<std::string> ReadFirstSmallIcon(const std::string& nativePath);

}  // namespace ludora
