// Where backgrounds get their pictures: a publication file name -> picture. The player's is the
// shared picture cache (as for the objects); tests give their own.
#pragma once

#include <string>

#include <QImage>

namespace ludora {

class PictureCache;

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // The picture named by a publication file name (cp1252), or a null image when it cannot be
  // found or decoded.
  virtual QImage Picture(const std::string& fileName) = 0;
};

// Pictures through a picture cache (the player's shared one unless another is given), whose
// resolver finds the files: backgrounds and objects take the same path, and re-entering a page
// does not decode its wallpaper again.
class CachedPictureSource : public PictureSource {
 public:
  explicit CachedPictureSource(PictureCache* cache = nullptr) : cache_(cache) {}
  QImage Picture(const std::string& fileName) override;

 private:
  PictureCache* cache_;
};

}  // namespace ludora
