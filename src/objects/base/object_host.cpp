/*
 * Supplies ObjectHost's default behaviour, which needs no main window. Cursor ids map to Qt cursor
 * shapes, and pictures and publication files are resolved by name through the shared picture
 * cache. Move, hide and show act on the object itself, errors go to standard error, and waiting
 * keeps the Qt event loop running.
 */
#include "objects/base/object_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QThread>

#include <cstdio>

#include "objects/base/ludora_obj.h"
#include "platform/qt/picture_cache.h"

namespace ludora {

QCursor ObjectHost::ObjectCursor(int id) {
  switch (id) {
    case kCursorHotSpot: return QCursor(Qt::PointingHandCursor);
    case kCursorDrag: return QCursor(Qt::OpenHandCursor);
    // Any other id, kCursorStandard included, gets the arrow.
    default: return QCursor(Qt::ArrowCursor);
  }
}

std::shared_ptr<const Picture> ObjectHost::LoadPicture(const std::string& fileName) {
  // An empty name returns null without asking the cache.
  if (fileName.empty()) return nullptr;
  return SharedPictureCache().LoadByName(fileName);
}

std::string ObjectHost::FindPublicationFile(const std::string& fileName) {
  return fileName.empty() ? std::string() : SharedPictureCache().FindByName(fileName);
}

bool ObjectHost::ReadPublicationFile(const std::string& fileName, std::string& bytes) {
  const std::string path = FindPublicationFile(fileName);
  if (path.empty()) return false;
  QFile f(QString::fromStdString(path));
  // The limit is 64 × 1024 × 1024 = 67,108,864 bytes, so a file of exactly that size is still
  // read.
  if (!f.open(QIODevice::ReadOnly) || f.size() > 64LL * 1024 * 1024) return false;
  QByteArray data = f.readAll();
  bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
  return true;
}

void ObjectHost::MovePageObject(TLudoraObj* obj, int x, int y) {
  if (obj) obj->move(x, y);
}

void ObjectHost::HidePageObject(TLudoraObj* obj) {
  if (obj) obj->SetVisibleState(false);
}

void ObjectHost::ShowPageObject(TLudoraObj* obj) {
  if (obj) obj->SetVisibleState(true);
}

void ObjectHost::ShowErrorBox(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void ObjectHost::WaitMs(int ms) {
  QElapsedTimer clock;
  clock.start();
  // Events are handled for at most 5 ms at a time, with a 1 ms sleep between rounds. A call with
  // ms of 0 or less returns at once, and a wait can overrun ms by a few milliseconds.
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

}  // namespace ludora
