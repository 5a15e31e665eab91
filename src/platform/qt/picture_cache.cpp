#include "platform/qt/picture_cache.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/core/paths.h"

namespace ludora {

PictureCache::PictureCache(int capacity) : capacity_(std::clamp(capacity, 1, 100)) {}

void PictureCache::SetCapacity(int capacity) {
  capacity_ = std::clamp(capacity, 1, 100);
  Trim();
}

void PictureCache::Clear() {
  entries_.clear();
  index_.clear();
}

void PictureCache::Trim() {
  while (static_cast<int>(entries_.size()) > capacity_) {
    index_.erase(entries_.back().path);
    entries_.pop_back();
  }
}

std::shared_ptr<const Picture> PictureCache::Load(const std::string& nativePath) {
  struct stat st {};
  if (nativePath.empty() || ::stat(nativePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::make_shared<Picture>();
  const std::int64_t size = st.st_size;
  const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  auto it = index_.find(nativePath);
  if (it != index_.end()) {
    if (it->second->fileSize == size && it->second->mtime == mtime) {
      entries_.splice(entries_.begin(), entries_, it->second);
      return entries_.front().picture;
    }
    entries_.erase(it->second);
    index_.erase(it);
  }
  ++decodes_;
  Entry e{nativePath, size, mtime, Picture::FromFile(QString::fromStdString(nativePath))};
  entries_.push_front(std::move(e));
  index_[nativePath] = entries_.begin();
  Trim();
  return entries_.front().picture;
}

std::shared_ptr<const Picture> PictureCache::LoadByName(const std::string& fileName) {
  if (fileName.empty()) return std::make_shared<Picture>();
  const std::string path = resolve_ ? resolve_(fileName) : fileName;
  if (path.empty()) return std::make_shared<Picture>();
  const auto real = FindPathNoCase(ToNativePath(path));
  if (!real) return std::make_shared<Picture>();
  return Load(*real);
}

std::string PictureCache::FindByName(const std::string& fileName) const {
  if (fileName.empty()) return {};
  const std::string path = resolve_ ? resolve_(fileName) : fileName;
  if (path.empty()) return {};
  return FindPathNoCase(ToNativePath(path)).value_or(std::string());
}

PictureCache& SharedPictureCache() {
  static PictureCache cache;
  return cache;
}

}  // namespace ludora
