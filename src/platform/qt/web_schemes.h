// The URL schemes of the publication's browser views. They must be known before the
// application object exists: main() calls this first.
#pragma once

namespace ludora {

// "ludora-ie:" (embedded files of the publication) and "ludora:" (script links).
void RegisterWebSchemes();

}  // namespace ludora
