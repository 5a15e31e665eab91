// The focus rectangle the objects draw when they have the keyboard focus.
#pragma once

class QPainter;
class QRect;

namespace ludora {

// The dotted focus rectangle just inside r; inverting the pixels under it (as the system's focus
// rectangle does, so that it shows over an outline of any colour) or in black.
void DrawFocusRect(QPainter& p, const QRect& r, bool invert);

}  // namespace ludora
