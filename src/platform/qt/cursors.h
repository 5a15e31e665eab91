// Cursor files of publications: Windows cursors (.cur), animated cursors (.ani, their first
// frame) and plain pictures (hot spot in the middle).
#pragma once

#include <QCursor>
#include <optional>
#include <string>

namespace ludora {

// nativePath: a UTF-8 file name. Nothing when the file is not a usable cursor.
std::optional<QCursor> LoadCursorFile(const std::string& nativePath);
// The same from the bytes of a .cur file.
std::optional<QCursor> CursorFromCurBytes(const QByteArray& data);

}  // namespace ludora
