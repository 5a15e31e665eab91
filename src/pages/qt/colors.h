// Colour values of the publication -> Qt colours.
//
// A colour value is 0x00BBGGRR for a plain colour and 0xFF0000nn for the system colour nn (the
// classic system colour indexes: 5 window, 15 button face, 8 window text, ...). Every widget of
// the player turns colour values into Qt colours here, so that system colours look the same
// everywhere.
#pragma once

#include <cstdint>

#include <QColor>
#include <QRgb>

namespace ludora {

inline constexpr std::uint32_t kSystemColorFlag = 0xFF000000u;

inline bool IsSystemColor(std::uint32_t value) { return (value & 0xFF000000u) == kSystemColorFlag; }

// The 0x00BBGGRR value of system colour nn (the classic standard scheme); black for an index
// that names no system colour.
std::uint32_t SystemColorValue(int index);

// Any colour value -> 0x00BBGGRR: system colours resolved; other high bytes are ignored.
std::uint32_t ResolveColor(std::uint32_t value);

// Any colour value -> opaque Qt colour.
QRgb ColorToRgb(std::uint32_t value);
QColor ColorToQColor(std::uint32_t value);

}  // namespace ludora
