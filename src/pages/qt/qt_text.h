// cp1252 text <-> QString, at the edge between the player's texts and Qt.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/core/ansi.h"

namespace ludora {

inline QString ToQString(std::string_view ansi) {
  std::u16string u = AnsiToUtf16(ansi);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

inline std::string FromQString(const QString& s) {
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}

}  // namespace ludora
