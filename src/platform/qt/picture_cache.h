// The picture cache: at most CACHESIZE decoded pictures, the least recently used dropped first.
// Used from the interface thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/qt/picture.h"

namespace ludora {

class PictureCache {
 public:
  static constexpr int kDefaultCapacity = 30;

  explicit PictureCache(int capacity = kDefaultCapacity);

  // Values below 1 become 1, above 100 become 100; the oldest pictures go when it shrinks.
  void SetCapacity(int capacity);
  int capacity() const { return capacity_; }
  int size() const { return static_cast<int>(entries_.size()); }
  void Clear();

  // A picture file given by its real path (UTF-8, as the operating system names it). Kept by
  // path; a file changed on disk since (size or modification time) is decoded again. A missing
  // file gives a null picture and is not kept; a damaged one is kept as null so that it is not
  // decoded at every paint.
  std::shared_ptr<const Picture> Load(const std::string& nativePath);

  // Turns a file name of the publication (cp1252) into the real path of the file (cp1252), or
  // empty when there is none. The player resolves through its container (entries extracted on
  // demand, then the publication folder); by default a name is a path on disk.
  using Resolver = std::function<std::string(const std::string& fileName)>;
  void SetResolver(Resolver resolve) { resolve_ = std::move(resolve); }
  // The real path (native) of a file named by the publication, or empty (also used for the
  // text files that articles show).
  std::string FindByName(const std::string& fileName) const;

  // A picture named by the publication (cp1252), through the resolver; the path is then matched
  // on disk without regard to case, so names that differ only in case share one entry.
  std::shared_ptr<const Picture> LoadByName(const std::string& fileName);

  // How many files have been decoded (for benchmarks and tests).
  std::uint64_t decodeCount() const { return decodes_; }
  bool Contains(const std::string& nativePath) const { return index_.count(nativePath) != 0; }

 private:
  struct Entry {
    std::string path;
    std::int64_t fileSize = 0;
    std::int64_t mtime = 0;
    std::shared_ptr<const Picture> picture;
  };
  void Trim();

  int capacity_;
  Resolver resolve_;
  std::list<Entry> entries_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::uint64_t decodes_ = 0;
};

// The player's one cache (sized from CACHESIZE at start-up).
PictureCache& SharedPictureCache();

}  // namespace ludora
