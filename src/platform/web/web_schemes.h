// The URL schemes of the publication's browser views. They must be known before the web engine
// makes its first object: the web module declares them when it opens.
#pragma once

namespace ludora {

// "ludora-ie:" (embedded files of the publication) and "ludora:" (script links).
void RegisterWebSchemes();

}  // namespace ludora
