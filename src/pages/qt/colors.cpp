#include "pages/qt/colors.h"

#include <array>

namespace ludora {

namespace {

// The classic standard scheme, 0x00BBGGRR, by system colour index.
constexpr std::array<std::uint32_t, 31> kSystemColors = {
    0xC0C0C0,  // 0 scroll bar
    0x808000,  // 1 desktop (teal)
    0x800000,  // 2 active caption (navy)
    0x808080,  // 3 inactive caption
    0xC0C0C0,  // 4 menu
    0xFFFFFF,  // 5 window
    0x000000,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0xFFFFFF,  // 9 caption text
    0xC0C0C0,  // 10 active border
    0xC0C0C0,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x800000,  // 13 highlight (navy)
    0xFFFFFF,  // 14 highlight text
    0xC0C0C0,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC0C0C0,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x000000,  // 21 3D dark shadow
    0xDFDFDF,  // 22 3D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background (pale yellow)
    0x000000,  // 25 (no colour)
    0xFF0000,  // 26 hot-tracked item (blue)
    0xD08410,  // 27 active caption gradient
    0xB5B5B5,  // 28 inactive caption gradient
    0x800000,  // 29 menu highlight
    0xC0C0C0,  // 30 menu bar
};

}  // namespace

std::uint32_t SystemColorValue(int index) {
  if (index < 0 || index >= static_cast<int>(kSystemColors.size())) return 0;
  return kSystemColors[static_cast<std::size_t>(index)];
}

std::uint32_t ResolveColor(std::uint32_t value) {
  if (IsSystemColor(value)) return SystemColorValue(static_cast<int>(value & 0xFFu));
  return value & 0x00FFFFFFu;
}

QRgb ColorToRgb(std::uint32_t value) {
  const std::uint32_t v = ResolveColor(value);
  return qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

QColor ColorToQColor(std::uint32_t value) { return QColor(ColorToRgb(value)); }

}  // namespace ludora
