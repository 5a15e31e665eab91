// The URL schemes of the publication's browser views. They must be known before the web engine
// makes its first object: the web module declares them when it opens.
#pragma once

#include <string>

namespace ludora {

// "ludora-ie:" (embedded files of the publication) and "ludora:" (script links).
void RegisterWebSchemes();

// Links that begin with the publication's title (spaces removed) and ":" are script links too: the
// scheme they name, in lower case, or "" when that is not a scheme name or is one of the web's.
std::string TitleScheme(const std::string& title);
// Declares it as "ludora:" is, so that the browser views see every way of following such a link
// (a script or a form too, not only a click). Only the first publication's title can be declared.
void RegisterTitleScheme(const std::string& title);

}  // namespace ludora
