// Whether the Escape key is held down now, asked of the window system without handling any
// event (X11 only; false elsewhere).
#pragma once

namespace ludora {

bool EscapeKeyDown();

}  // namespace ludora
