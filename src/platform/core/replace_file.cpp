/*
 * Writes a file's new contents into a randomly named temporary file beside the target, then
 * renames it over the target (or, with noReplace, links it in only where no target exists).
 * ReplacingWriter is driven as Open, Write, Commit; a failed Commit, Abort or destruction closes
 * and unlinks the temporary file. ReplaceFileContents runs those three steps and reports the stage
 * that failed. LinkTarget resolves a symbolic link so the file behind it, not the link, gets
 * replaced.
 */
#include "platform/core/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace ludora {
namespace {

// "a/b" gives "a", "/x" gives "/", "x" gives ".", so the temporary file stays in the target's
// folder and the rename never crosses filesystems.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  // When getrandom cannot fill all six bytes without blocking, rand() fills them; O_EXCL in Open
  // still catches a name that is taken.
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes))
    for (auto& b : bytes) b = static_cast<unsigned char>(std::rand());
  std::string out;
  for (unsigned char b : bytes) out += kChars[b % (sizeof kChars - 1)];
  return out;
}

// rename() that refuses to replace an existing target. Folders that cannot do that in one step
// get a hard link, which fails the same way, and the temporary name is then removed.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  // Only errors saying the call or its flag is unsupported fall back to link; EEXIST and the rest
  // are returned as they are.
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

std::string LinkTarget(const std::string& native) {
  struct stat st;
  // Only a link is resolved; when realpath fails, as for a dangling link, the name is returned
  // unchanged.
  if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* r = ::realpath(native.c_str(), nullptr)) {
      std::string out(r);
      std::free(r);
      return out;
    }
  }
  return native;
}

ReplacingWriter::~ReplacingWriter() { Abort(); }

int ReplacingWriter::Open(const std::string& target) {
  Abort();
  target_ = target;
  std::string base = FolderOf(target) + "/." + NameOf(target) + ".ludora-";
  // Up to 100 names are tried; only EEXIST retries, and any other open error is returned at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = base + RandomSuffix();
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int ReplacingWriter::Write(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int ReplacingWriter::Commit(std::optional<mode_t> mode, bool noReplace) {
  if (fd_ < 0) return EBADF;
  int err = 0;
  if (mode && ::fchmod(fd_, *mode) != 0) err = errno;
  // The file is closed even when fchmod failed, and the first error is the one kept.
  if (::close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  if (err == 0) {
    if (noReplace) err = RenameNoReplace(temp_, target_);
    else if (::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
  }
  if (err != 0) {
    Abort();
    return err;
  }
  // Clearing temp_ keeps the destructor's Abort from unlinking a name that is now the target.
  temp_.clear();
  return 0;
}

void ReplacingWriter::Abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

int ReplaceFileContents(const std::string& target, std::string_view data, std::optional<mode_t> mode, bool noReplace,
                        ReplaceStage* failedAt) {
  ReplacingWriter w;
  auto fail = [&](ReplaceStage stage, int err) {
    if (failedAt) *failedAt = stage;
    return err;
  };
  if (int err = w.Open(target)) return fail(ReplaceStage::Create, err);
  if (int err = w.Write(data)) return fail(ReplaceStage::Write, err);
  if (int err = w.Commit(mode, noReplace)) return fail(ReplaceStage::Commit, err);
  if (failedAt) *failedAt = ReplaceStage::None;
  return 0;
}

}  // namespace ludora
