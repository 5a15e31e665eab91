#include "startup/container.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/core/paths.h"
#include "platform/core/replace_file.h"
#include "platform/core/system_folders.h"

namespace ludora {
namespace {

// deflate cannot shrink data by more than about 1032:1; a size claim beyond that is a lie.
constexpr std::int64_t kMaxInflateRatio = 1032;
constexpr std::size_t kChunk = 1024 * 1024;
// A directory, made of names, sizes and positions of their own, inflates at most about 60:1 (tens
// of thousands of empty files under one long folder name; 4:1 to 15:1 as a rule). Deflate's own
// limit, about 1032:1, is only reached by long runs of the same bytes, as in a directory made to
// be damaged: a directory said to be larger than 256 times the bytes that the file holds for it
// (plus a little, for the smallest files) is refused before anything is inflated.
constexpr std::int64_t kMaxDirectoryRatio = 256;
constexpr std::int64_t kDirectorySlack = 64 * 1024;

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void ReadAt(int fd, std::int64_t pos, void* buf, std::size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    if (pos < 0) throw ReadError("seek before the start of the file");
    ssize_t r = ::pread(fd, p, n, pos);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) throw ReadError("short read");
    p += r;
    pos += r;
    n -= static_cast<std::size_t>(r);
  }
}

std::int32_t ReadI32At(int fd, std::int64_t pos) {
  unsigned char b[4];
  ReadAt(fd, pos, b, 4);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                   static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Inflates a zlib stream that starts at a file position, in chunks.
class Inflater {
 public:
  Inflater(int fd, std::int64_t pos, std::int64_t available) : fd_(fd), pos_(pos), left_(available) {
    std::memset(&z_, 0, sizeof z_);
    if (inflateInit(&z_) != Z_OK) throw ReadError("inflateInit failed");
    in_.resize(kChunk);
  }
  ~Inflater() { inflateEnd(&z_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Up to n bytes of output; 0 once the stream has ended.
  std::size_t Read(char* out, std::size_t n) {
    if (done_ || n == 0) return 0;
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
    while (z_.avail_out > 0 && !done_) {
      if (z_.avail_in == 0) {
        if (left_ <= 0) throw ReadError("compressed data ends early");
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left_, static_cast<std::int64_t>(in_.size())));
        ssize_t r;
        do r = ::pread(fd_, in_.data(), want, pos_);
        while (r < 0 && errno == EINTR);
        if (r <= 0) throw ReadError("short read");
        pos_ += r;
        left_ -= r;
        z_.next_in = reinterpret_cast<Bytef*>(in_.data());
        z_.avail_in = static_cast<uInt>(r);
      }
      int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) done_ = true;
      else if (rc != Z_OK) throw ReadError("corrupt compressed data");
    }
    return static_cast<std::size_t>(reinterpret_cast<char*>(z_.next_out) - out);
  }

 private:
  int fd_;
  std::int64_t pos_;
  std::int64_t left_;
  z_stream z_;
  std::string in_;
  bool done_ = false;
};

// Little-endian reader over the directory, inflated as its records need it (never more than one
// record or one chunk ahead, so a size claim alone never decides an allocation); running past
// the directory's size throws.
class DirectoryParser {
 public:
  DirectoryParser(Inflater& z, std::int64_t size) : z_(z), size_(size) {}
  bool atEnd() const { return consumed_ >= size_; }
  std::uint8_t U8() {
    Need(1);
    return static_cast<std::uint8_t>(Take(1)[0]);
  }
  std::int32_t I32() {
    Need(4);
    const char* p = Take(4);
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(p[i]);
    return static_cast<std::int32_t>(v);
  }
  std::string ShortString() {
    Need(2);
    const char* p = Take(2);
    std::size_t n = static_cast<std::uint8_t>(p[0]) | static_cast<std::uint8_t>(p[1]) << 8;
    Need(n);
    return std::string(Take(n), n);
  }

 private:
  void Need(std::size_t n) {
    if (static_cast<std::int64_t>(n) > size_ - consumed_) throw ReadError("directory ends inside a record");
    if (buf_.size() - pos_ >= n) return;
    buf_.erase(0, pos_);
    pos_ = 0;
    char chunk[16384];
    while (buf_.size() < n) {
      std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(size_ - inflated_, sizeof chunk));
      std::size_t got = z_.Read(chunk, want);
      if (got == 0) throw ReadError("directory shorter than its size");
      buf_.append(chunk, got);
      inflated_ += static_cast<std::int64_t>(got);
    }
  }
  const char* Take(std::size_t n) {
    const char* p = buf_.data() + pos_;
    pos_ += n;
    consumed_ += static_cast<std::int64_t>(n);
    return p;
  }
  Inflater& z_;
  std::int64_t size_;
  std::int64_t inflated_ = 0;
  std::int64_t consumed_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
};

class StoredReader : public EntryReader {
 public:
  StoredReader(int fd, std::int64_t pos, std::int64_t size) : fd_(fd), pos_(pos), left_(size), total_(size) {}
  std::size_t Read(char* buf, std::size_t n) override {
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left_, static_cast<std::int64_t>(n)));
    if (want == 0) return 0;
    ReadAt(fd_, pos_, buf, want);
    pos_ += static_cast<std::int64_t>(want);
    left_ -= static_cast<std::int64_t>(want);
    return want;
  }
  std::int64_t total() const override { return total_; }

 private:
  int fd_;
  std::int64_t pos_, left_, total_;
};

class InflatingReader : public EntryReader {
 public:
  InflatingReader(int fd, std::int64_t pos, std::int64_t stored, std::int64_t size)
      : z_(fd, pos, stored), left_(size), total_(size) {}
  std::size_t Read(char* buf, std::size_t n) override {
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left_, static_cast<std::int64_t>(n)));
    if (want == 0) return 0;
    std::size_t got = z_.Read(buf, want);
    left_ -= static_cast<std::int64_t>(got);
    return got;
  }
  std::int64_t total() const override { return total_; }

 private:
  Inflater z_;
  std::int64_t left_, total_;
};

bool IsOwnFileOfSize(const struct stat& st, std::int64_t size) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size == size;
}

bool IsEmbeddedName(std::string_view name) { return AnsiStartsText(kEmbeddedPrefix, name); }

// Depth-first search of a folder for a bare file name: files first, then the subfolders in the
// order the file system lists them; folders whose name begins with "." are skipped.
bool SearchFolder(const std::string& folder, const std::string& bareAnsi, int depth, std::string& hit) {
  if (depth > 64) return false;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return false;
  std::vector<std::string> subfolders;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string full = folder + (folder.back() == '/' ? "" : "/") + n;
    if (DirectoryExistsNative(full)) {
      if (n[0] != '.') subfolders.push_back(full);
    } else if (!found && AnsiSameText(FromNativePath(n), bareAnsi)) {
      hit = full;
      found = true;
    }
  }
  ::closedir(d);
  if (found) return true;
  for (const auto& sub : subfolders)
    if (SearchFolder(sub, bareAnsi, depth + 1, hit)) return true;
  return false;
}

}  // namespace

std::int64_t FindTrailerDistance(int fd, std::int64_t fileSize) {
  if (fileSize < 7) return 0;
  std::int64_t d = 7;
  char buf[7];
  for (;;) {
    if (d > fileSize) return d;  // ran off the start: the directory read fails later
    ReadAt(fd, fileSize - d, buf, 7);
    if (std::memcmp(buf, kTrailer.data(), 7) == 0 || d >= 10000) return d;
    std::size_t k = kTrailer.find(buf[0]);
    k = k == std::string_view::npos ? 0 : k + 1;
    d += k < 2 ? 7 : static_cast<std::int64_t>(k) - 1;
  }
}

Container::Container() = default;

Container::~Container() {
  if (fd_ >= 0) ::close(fd_);
}

int Container::OpenContainer(const std::string& fileName, bool replacing) {
  if (fd_ >= 0) CloseContainer(false);
  header_ = ContainerHeader{};
  entries_.clear();
  index_.clear();
  pubTextHidden_ = false;
  fileName_ = fileName;
  int fd = ::open(ToNativePath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kContainerReadError;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kContainerReadError;
  }
  fd_ = fd;
  fileSize_ = st.st_size;
  try {
    std::int64_t d = FindTrailerDistance(fd_, fileSize_);
    if (d == 0) throw ReadError("file too short");
    std::int64_t p = ReadI32At(fd_, fileSize_ - d - 4);
    std::int64_t l = ReadI32At(fd_, p + 213);
    std::int64_t start = p + 217;
    // What the file holds for the directory bounds both its size and its number of entries.
    std::int64_t held = fileSize_ - start;
    if (l < 0 || held < 0 || l > held * kMaxDirectoryRatio + kDirectorySlack) throw ReadError("bad directory size");
    Inflater z(fd_, start, held);
    DirectoryParser in(z, l);
    header_.stamp = in.I32();
    header_.runKind = in.U8();
    if (header_.runKind == 3) {
      header_.runKind = 2;
      header_.startPage = in.I32();
    }
    if (header_.runKind != 0) {
      header_.debugLink = in.ShortString();
      header_.sourceFolder = in.ShortString();
      header_.thirdString = in.ShortString();
      header_.iconFile = in.ShortString();
      if (!header_.iconFile.empty()) services_->SetApplicationIcon(header_.iconFile);
    }
    if (replacing && AnsiSameText(ExtractFileExt(fileName), ".pkg")) {
      header_.pubMode = 3;
    } else {
      header_.pubMode = in.U8();
      header_.singleInstance = in.U8() == 1;
      if (header_.singleInstance && services_->IsSecondInstance()) {
        CloseContainer(false);
        return kContainerSecondInstance;
      }
      if (header_.pubMode == 0) {
        header_.displayChange = in.U8() == 1;
        if (header_.displayChange) {
          header_.displayWidth = in.I32();
          header_.displayHeight = in.I32();
          header_.displayBits = in.U8();
          services_->ChangeDisplayMode(header_.displayWidth, header_.displayHeight, header_.displayBits);
          displayChanged_ = true;
        }
      }
      header_.splashName = in.ShortString();
      if (header_.pubMode == 1) header_.previewName = in.ShortString();
    }
    while (!in.atEnd()) {
      // An entry's record costs at least a byte of the compressed directory (2.5 at the very
      // least in practice): a directory that lists more entries is damaged, and is refused as
      // soon as the count is passed.
      if (static_cast<std::int64_t>(entries_.size()) >= held) throw ReadError("more entries than the file can hold");
      ContainerEntry e;
      e.name = in.ShortString();
      e.kind = in.U8();
      e.unpackedSize = in.I32();
      e.dataPos = in.I32();
      e.storedSize = in.I32();
      if (e.kind == kEntryPicture) {
        e.width = in.I32();
        e.height = in.I32();
        e.imageFlag = in.U8() == 1;
      }
      entries_.push_back(std::move(e));
    }
    RebuildIndex();
  } catch (const std::bad_alloc&) {
    CloseContainer(false);
    return kContainerNoMemory;
  } catch (const std::exception&) {
    CloseContainer(false);
    return kContainerReadError;
  }
  return kContainerOk;
}

void Container::RebuildIndex() {
  index_.clear();
  index_.reserve(entries_.size());
  // Later entries overwrite earlier ones of the same name: the later one wins.
  for (std::size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].name] = i;
}

void Container::CloseContainer(bool deleteExtracted) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  bool fontRemoved = false;
  for (auto& e : entries_) {
    if (!e.extracted) continue;
    if (e.kind == kEntryFont) {
      services_->UnregisterFont(e.extractedPath);
      ::unlink(ToNativePath(e.extractedPath).c_str());
      fontRemoved = true;
    } else if (deleteExtracted && (extractOptions_ & kExtractDeleteAtEnd)) {
      ::unlink(ToNativePath(e.extractedPath).c_str());
    }
  }
  if (fontRemoved) services_->FontsChanged();
  // The run's private folder goes when nothing was left in it.
  if (IsPrivateTempFolder(extractionFolder_)) RemovePrivateTempFolderIfEmpty();
  entries_.clear();
  index_.clear();
  if (displayChanged_) {
    services_->RestoreDisplayMode();
    displayChanged_ = false;
  }
}

ContainerEntry* Container::FindEntry(std::string_view name) {
  auto it = index_.find(name);
  if (it == index_.end() && name.find('/') != std::string_view::npos) {
    std::string back(name);
    std::replace(back.begin(), back.end(), '/', '\\');
    it = index_.find(std::string_view(back));
  }
  if (it == index_.end()) return nullptr;
  ContainerEntry& e = entries_[it->second];
  if (pubTextHidden_ && AnsiSameText(e.name, kPublicationTextName)) return nullptr;
  return &e;
}

std::unique_ptr<EntryReader> Container::OpenEntry(const ContainerEntry& e) {
  if (fd_ < 0 || e.dataPos < 0 || e.storedSize < 0 || e.dataPos > fileSize_ ||
      e.storedSize > fileSize_ - e.dataPos)
    return nullptr;
  if (!e.compressed()) return std::make_unique<StoredReader>(fd_, e.dataPos, e.storedSize);
  if (e.unpackedSize > static_cast<std::int64_t>(e.storedSize) * kMaxInflateRatio + 64) return nullptr;
  return std::make_unique<InflatingReader>(fd_, e.dataPos, e.storedSize, e.unpackedSize);
}

bool Container::CopyEntry(const ContainerEntry& entry, int outFd, std::int64_t& copied) {
  copied = 0;
  auto reader = OpenEntry(entry);
  if (!reader) throw ReadError("entry lies outside the file");
  std::string buf(kChunk, '\0');
  for (;;) {
    std::size_t n = reader->Read(buf.data(), buf.size());
    if (n == 0) break;
    if (!WriteAll(outFd, buf.data(), n)) return false;
    copied += static_cast<std::int64_t>(n);
  }
  return copied == entry.size();
}

Container::Extraction Container::ExtractEntry(ContainerEntry& entry, bool uniqueName) {
  Extraction x;
  // Without a folder (no private temporary folder could be made) nothing is written: never
  // into the current folder.
  if (extractionFolder_.empty()) return x;
  std::string ext = ExtractFileExt(entry.name);
  ext.erase(std::remove(ext.begin(), ext.end(), '.'), ext.end());
  std::string folder = ToNativePath(extractionFolder_);
  if (uniqueName) {
    // mkstemps creates the file exclusively: a link of that name is never followed.
    std::string tmpl = JoinPath(folder, "ld") + "XXXXXX" + (ext.empty() ? "" : "." + AnsiToUtf8(ext));
    int fd = ::mkstemps(tmpl.data(), ext.empty() ? 0 : static_cast<int>(AnsiToUtf8(ext).size()) + 1);
    if (fd >= 0) {
      x.path = FromNativePath(tmpl);
      try {
        std::int64_t copied = 0;
        bool ok = CopyEntry(entry, fd, copied);
        ::close(fd);
        if (ok) {
          x.result = kExtractDone;
          entry.extracted = true;
          entry.extractedPath = x.path;
        } else {
          ::unlink(tmpl.c_str());
        }
      } catch (const std::exception&) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        x.result = kExtractException;
      }
      return x;
    }
  }
  std::string target = JoinPath(folder, ToNativePath(ExtractFileName(entry.name)));
  x.path = FromNativePath(target);
  // A file already there is used as it is only when it is a plain file of the player's user with
  // the entry's size: in a folder that others can write to (a shared publication folder), a file
  // put there under an entry's name, or a link, is replaced by the entry.
  struct stat st;
  bool exists = ::lstat(target.c_str(), &st) == 0;
  if (exists && IsOwnFileOfSize(st, entry.size())) {
    x.result = kExtractAlreadyThere;
    return x;
  }
  // Written beside under a temporary name and then given its name: a link is replaced, never
  // written through, a file is never truncated, and a file cut short by a kill is never taken
  // for a good one. A name that was free is only taken while nothing has it (a file, a folder, a
  // link). Linux has no hidden attribute (kExtractHidden): a leading "." would change the name
  // the scripts know, so the files stay visible.
  ReplacingWriter w;
  if (w.Open(target) != 0) return x;
  try {
    std::int64_t copied = 0;
    if (!CopyEntry(entry, w.fd(), copied)) return x;
  } catch (const std::exception&) {
    x.result = kExtractException;
    return x;
  }
  int err = w.Commit(std::nullopt, !exists);
  if (err == EEXIST && ::lstat(target.c_str(), &st) == 0 && IsOwnFileOfSize(st, entry.size())) {
    x.result = kExtractAlreadyThere;  // another copy of the player extracted it meanwhile
    return x;
  }
  if (err != 0) return x;
  x.result = kExtractDone;
  entry.extracted = true;
  entry.extractedPath = x.path;
  return x;
}

Container::Resolved Container::ResolveFile(std::string_view name) {
  Resolved r;
  if (ContainerEntry* e = FindEntry(name)) {
    Extraction x = ExtractEntry(*e, false);
    r.path = JoinPath(extractionFolder_, ExtractFileName(e->name));
    r.found = x.result == kExtractDone || x.result == kExtractAlreadyThere;
    if (!r.found) r.errorCode = 2;
    return r;
  }
  return LocateFile(name);
}

Container::Resolved Container::LocateFile(std::string_view name) {
  Resolved r;
  if (ContainerEntry* e = FindEntry(name)) {
    r.path = e->name;
    r.found = true;
    return r;
  }
  std::string nameStr(name);
  std::string native = ToNativePath(nameStr);
  if (!pubFolder_.empty() && AnsiStartsText(ForwardSlashes(pubFolder_), ForwardSlashes(ExtractFilePath(nameStr)))) {
    if (auto p = FindPathNoCase(native); p && FileExistsNative(*p)) {
      r.path = FromNativePath(*p);
      r.found = true;
      return r;
    }
  }
  std::string bare = ExtractFileName(nameStr);
  std::string hit;
  if (!pubFolder_.empty() && !bare.empty() && SearchFolder(ToNativePath(pubFolder_), bare, 0, hit)) {
    r.path = FromNativePath(hit);
    r.found = true;
    return r;
  }
  if (!native.empty()) {
    if (auto p = FindPathNoCase(native); p && FileExistsNative(*p)) {
      r.path = FromNativePath(*p);
      r.found = true;
      return r;
    }
  }
  r.path = nameStr;
  r.errorCode = 2;
  return r;
}

void Container::ReleaseFile(std::string_view name) {
  ContainerEntry* e = FindEntry(name);
  if (!e || !e->extracted) return;
  ::unlink(ToNativePath(e->extractedPath).c_str());
  e->extracted = false;
  e->extractedPath.clear();
}

int Container::ReadEntryToMemory(std::string_view name, std::string& out) {
  out.clear();
  ContainerEntry* e = FindEntry(name);
  if (!e) return 1;
  try {
    auto reader = OpenEntry(*e);
    if (!reader) return 2;
    // Grow with the data: a size claim alone never decides an allocation.
    out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(e->size(), 1 << 20)));
    char buf[65536];
    while (std::size_t n = reader->Read(buf, sizeof buf)) out.append(buf, n);
    if (static_cast<std::int64_t>(out.size()) != e->size()) {
      out.clear();
      return 2;
    }
  } catch (const std::exception&) {
    out.clear();
    return 2;
  }
  return 0;
}

int Container::ReadEntryBytes(std::string_view name, std::int64_t offset, char* buffer, std::int64_t count) {
  ContainerEntry* e = FindEntry(name);
  if (!e) return -2;
  if (offset < 0 || offset > e->storedSize) return 0;
  std::int64_t n = std::min<std::int64_t>(count, e->storedSize - offset);
  if (n <= 0) return 0;
  try {
    ReadAt(fd_, static_cast<std::int64_t>(e->dataPos) + offset, buffer, static_cast<std::size_t>(n));
  } catch (const std::exception&) {
    return -100;
  }
  return static_cast<int>(n);
}

std::string Container::ExtractToFile(std::string_view name, const std::string& destination, bool createIfMissing) {
  ContainerEntry* e = FindEntry(name);
  if (!e && !createIfMissing) return "Le fichier n'existe pas.";
  const std::string cannotWrite = "Impossible d'\xE9" "crire le fichier " + destination;
  // Written beside the destination and renamed into place: a failure never truncates an
  // existing file. A link is followed as FileWrite follows it: the file it points to gets the
  // contents and the link stays; a link that points nowhere is refused. An existing file keeps
  // its permissions.
  std::string dest = LinkTarget(ToNativePath(destination));
  struct stat st;
  if (::lstat(dest.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return cannotWrite;
  std::optional<mode_t> mode;
  if (::stat(dest.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  ReplacingWriter w;
  if (w.Open(dest) != 0) return cannotWrite;
  try {
    std::int64_t copied = 0;
    if (e && !CopyEntry(*e, w.fd(), copied)) return cannotWrite;
  } catch (const std::exception&) {
    return std::string(kReadErrorText);
  }
  if (w.Commit(mode) != 0) return cannotWrite;
  return {};
}

void Container::SetEmbeddedFiles(std::string_view pairs) {
  embedded_.clear();
  std::size_t pos = 0;
  while (pos <= pairs.size()) {
    std::size_t end = pairs.find('\xB6', pos);
    if (end == std::string_view::npos) end = pairs.size();
    std::string_view pair = pairs.substr(pos, end - pos);
    std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && eq > 0)
      embedded_.emplace(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));  // first one stays
    pos = end + 1;
  }
}

std::string Container::MapEmbeddedName(std::string_view name) const {
  if (!header_.debugging() || !IsEmbeddedName(name)) return std::string(name);
  if (auto it = embedded_.find(name); it != embedded_.end()) return it->second;
  if (auto it = embedded_.find(name.substr(kEmbeddedPrefix.size())); it != embedded_.end()) return it->second;
  return std::string(name);
}

std::string Container::FindEmbeddedName(std::string_view name) {
  std::string_view bare = name;
  if (AnsiStartsText(kEmbeddedPrefix, bare)) bare.remove_prefix(kEmbeddedPrefix.size());
  if (ContainerEntry* e = FindEntry(name)) return e->name;
  if (ContainerEntry* e = FindEntry(bare)) return e->name;
  std::string wanted(kEmbeddedPrefix);
  wanted += bare;
  if (ContainerEntry* e = FindEntry(wanted)) return e->name;
  // A bare name also finds an entry stored with a folder (as a rule the author's full path); of
  // several such entries the later one wins, as for equal names.
  if (bare.empty() || ExtractFileName(bare).size() != bare.size()) return {};
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (pubTextHidden_ && AnsiSameText(it->name, kPublicationTextName)) continue;
    if (AnsiSameText(ExtractFileName(it->name), bare)) return it->name;
  }
  return {};
}

bool Container::ReadEmbeddedFile(std::string_view name, std::string& contents) {
  if (header_.debugging()) {
    std::string mapped = MapEmbeddedName(name);
    if (mapped != name) {
      FILE* f = std::fopen(ToNativePath(mapped).c_str(), "rb");
      if (!f) return false;
      contents.clear();
      char buf[65536];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) contents.append(buf, n);
      std::fclose(f);
      return true;
    }
  }
  std::string stored = FindEmbeddedName(name);
  return !stored.empty() && ReadEntryToMemory(stored, contents) == 0;
}

int Container::RegisterFonts() {
  int registered = 0;
  for (auto& e : entries_) {
    if (e.kind != kEntryFont) continue;
    Extraction x = ExtractEntry(e, true);
    if (x.result != kExtractDone) continue;
    e.name = x.path;
    if (services_->RegisterFont(x.path)) ++registered;
  }
  RebuildIndex();
  if (registered > 0) services_->FontsChanged();
  return registered;
}

void Container::LoadPlugins(const std::function<int(const std::string&, const std::string&)>& load,
                            const std::function<void(const std::string&, int)>& report) {
  for (auto& e : entries_)
    if (e.kind == kEntryPluginSupport && e.storedSize > 0) ExtractEntry(e, false);
  for (auto& e : entries_) {
    if (e.kind != kEntryPlugin && e.kind != kEntryPlugin2) continue;
    const std::string name = ExtractFileName(e.name);
    std::string path;
    if (header_.debugging()) {
      path = e.name;
    } else if (e.storedSize != 0) {
      Extraction x = ExtractEntry(e, true);
      e.name = x.path;
      path = x.path;
    } else {
      path = JoinPath(pubFolder_, ExtractFileName(e.name));
    }
    if (int err = load(path, name); err != 0) report(name, err);
  }
  RebuildIndex();
}

}  // namespace ludora
