// Error numbers of file and system operations as scripts see them: the classic numbers of the
// original platform (2 file not found, 3 path not found, 5 access denied, ... and the text file
// layer's 100 and up) and their French messages. Our POSIX failures are mapped onto them.
#pragma once

#include <string>
#include <string_view>

namespace ludora {

// The message of a classic error number: "" for 0, "Erreur inconnue n°<code>" when not known.
std::string ErrorCodeText(int code);

// Our own failures that have no errno.
inline constexpr int kCodeTempFile = 10001;  // a temporary file could not be created

enum class IoDirection { Read, Write };
// The classic number for a POSIX errno value (see the table in errorcodes.cpp). path, when
// given, tells "file not found" (2) from "path not found" (3) for ENOENT.
int ClassicErrorCode(int err, IoDirection dir = IoDirection::Read, std::string_view nativePath = {});

// Texts of the data commands by resource id: 253, 300, 301, 316. Empty for another id.
const char* DataResourceText(int id);

}  // namespace ludora
