/*
 * Turns cursor files into QCursors. An animated cursor yields its first "icon" chunk, which is
 * then read as a .cur. A .cur goes through Qt's cur reader, else through the icon reader, with its
 * hot spot taken from its first directory entry and clamped into the picture. Any other picture Qt
 * loads becomes a cursor with Qt's default hot spot.
 */
#include "platform/qt/cursors.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace ludora {
namespace {

// Little-endian reads; callers check beforehand that the bytes exist.
quint32 U32(const QByteArray& d, qsizetype at) {
  return static_cast<quint8>(d[at]) | static_cast<quint8>(d[at + 1]) << 8 | static_cast<quint8>(d[at + 2]) << 16 |
         static_cast<quint32>(static_cast<quint8>(d[at + 3])) << 24;
}
quint16 U16(const QByteArray& d, qsizetype at) {
  return static_cast<quint16>(static_cast<quint8>(d[at]) | static_cast<quint8>(d[at + 1]) << 8);
}

// The first "icon" chunk of an animated cursor (RIFF "ACON"), or nothing.
QByteArray FirstAniFrame(const QByteArray& d) {
  if (d.size() < 12 || !d.startsWith("RIFF") || d.mid(8, 4) != "ACON") return {};
  qsizetype pos = 12;
  while (pos + 8 <= d.size()) {
    QByteArray id = d.mid(pos, 4);
    quint32 size = U32(d, pos + 4);
    // A chunk claiming more bytes than remain ends the search with nothing.
    if (size > static_cast<quint32>(d.size() - pos - 8)) return {};
    if (id == "LIST") {
      pos += 12;  // "LIST", size, list type: the chunks inside follow
      continue;
    }
    if (id == "icon") return d.mid(pos + 8, size);
    // Chunks are padded to an even size. Example: a 5-byte chunk at pos is followed by the next
    // one at pos+14.
    pos += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace

std::optional<QCursor> CursorFromCurBytes(const QByteArray& data) {
  // A 6-byte header (reserved 0, type 2, a non-zero count) is followed by 16-byte entries. The
  // first entry's bytes 4 and 6 hold the hot spot.
  if (data.size() < 22 || U16(data, 0) != 0 || U16(data, 2) != 2 || U16(data, 4) == 0) return std::nullopt;
  int hotX = U16(data, 6 + 4), hotY = U16(data, 6 + 6);
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "cur");
  QImage image = reader.read();
  if (image.isNull()) {
    // Read the same bytes as an icon: the directories differ only in their type field.
    QByteArray asIcon = data;
    asIcon[2] = 1;
    image = QImage::fromData(asIcon, "ICO");
  }
  if (image.isNull()) return std::nullopt;
  hotX = std::min(hotX, image.width() - 1);
  hotY = std::min(hotY, image.height() - 1);
  return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

std::optional<QCursor> LoadCursorFile(const std::string& nativePath) {
  QFile file(QString::fromStdString(nativePath));
  // Files over 16 MiB are refused before being read.
  if (!file.open(QIODevice::ReadOnly) || file.size() > (16 << 20)) return std::nullopt;
  QByteArray data = file.readAll();
  // An animated cursor is recognised first; a frame that is not a usable .cur gives nothing.
  if (QByteArray frame = FirstAniFrame(data); !frame.isEmpty()) return CursorFromCurBytes(frame);
  if (auto cursor = CursorFromCurBytes(data)) return cursor;
  QPixmap picture;
  if (!picture.loadFromData(data)) return std::nullopt;
  return QCursor(picture);
}

}  // namespace ludora
