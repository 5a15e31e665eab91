#include "pages/qt/picturesource.h"

#include <QString>

#include "platform/core/paths.h"
#include "platform/qt/picture_cache.h"
#include "startup/container.h"

namespace ludora {

QImage FilePictureSource::Picture(const std::string& fileName) {
  if (fileName.empty()) return {};
  std::string native;
  if (container_) {
    Container::Resolved r = container_->ResolveFile(fileName);
    if (!r.found) return {};
    native = ToNativePath(r.path);
  } else {
    auto p = FindPathNoCase(ToNativePath(fileName));
    if (!p) return {};
    native = *p;
  }
  QImage image(QString::fromStdString(native));
  return image;
}

QImage CachedPictureSource::Picture(const std::string& fileName) {
  if (fileName.empty()) return {};
  PictureCache& cache = cache_ ? *cache_ : SharedPictureCache();
  std::shared_ptr<const ludora::Picture> picture = cache.LoadByName(fileName, container_);
  if (!picture || picture->isNull()) return {};
  return picture->image();
}

}  // namespace ludora
