#include "pages/qt/picturesource.h"

#include <QString>

#include "platform/core/paths.h"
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

}  // namespace ludora
