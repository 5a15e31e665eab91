/*
 * Turns a publication file name into an image through the given or shared picture cache; an empty
 * name or a failed load gives a null image.
 */
#include "pages/qt/picturesource.h"

#include <QString>

#include "platform/qt/picture_cache.h"

namespace ludora {

QImage CachedPictureSource::Picture(const std::string& fileName) {
  if (fileName.empty()) return {};
  PictureCache& cache = cache_ ? *cache_ : SharedPictureCache();
  std::shared_ptr<const ludora::Picture> picture = cache.LoadByName(fileName);
  if (!picture || picture->isNull()) return {};
  return picture->image();
}

}  // namespace ludora
