// Where backgrounds (and later objects) get their pictures: a publication file name -> picture.
// The picture cache plugs in here; the plain source below loads every time.
#pragma once

#include <string>

#include <QImage>

namespace ludora {

class Container;
class PictureCache;

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // The picture named by a publication file name (cp1252), or a null image when it cannot be
  // found or decoded.
  virtual QImage Picture(const std::string& fileName) = 0;
};

// Resolves the name through the container (entries extracted on demand, then the publication
// folder) or, without a container, as a path on disk matched without regard to case, and
// decodes it with the Qt image readers (format recognised by content).
class FilePictureSource : public PictureSource {
 public:
  explicit FilePictureSource(Container* container = nullptr) : container_(container) {}
  void SetContainer(Container* container) { container_ = container; }
  QImage Picture(const std::string& fileName) override;

 private:
  Container* container_;
};

// The same through a picture cache (the player's shared one unless another is given), so that
// re-entering a page does not decode its wallpaper again.
class CachedPictureSource : public PictureSource {
 public:
  explicit CachedPictureSource(Container* container = nullptr, PictureCache* cache = nullptr)
      : container_(container), cache_(cache) {}
  void SetContainer(Container* container) { container_ = container; }
  QImage Picture(const std::string& fileName) override;

 private:
  Container* container_;
  PictureCache* cache_;
};

}  // namespace ludora
