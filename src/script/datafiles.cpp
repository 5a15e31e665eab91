#include "script/datafiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/core/replace_file.h"
#include "script/errorcodes.h"

namespace ludora {

namespace {

int WriteCode(int err, const std::string& native) { return ClassicErrorCode(err, IoDirection::Write, native); }
int ReadCode(int err, const std::string& native) { return ClassicErrorCode(err, IoDirection::Read, native); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    Close();
    fd_ = fd;
  }
  int Close() {
    int r = 0;
    if (fd_ >= 0) r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

int ReadAllFrom(int fd, std::string& out, const std::string& native) {
  out.clear();
  char buf[65536];
  off_t pos = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, pos);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadCode(errno, native);
    }
    if (n == 0) return 0;
    try {
      out.append(buf, static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      out.clear();
      return 8;
    }
    pos += n;
  }
}

int WriteAll(int fd, std::string_view data, off_t at, const std::string& native) {
  while (!data.empty()) {
    ssize_t n = ::pwrite(fd, data.data(), data.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteCode(errno, native);
    }
    if (n == 0) return 101;
    data.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The journal of an append
//
// An append writes in place, after its journal beside the file (".NAME.ludora-append", a file
// of the player's user, mode 0600) has noted the file (device and inode), its length and the
// bytes to come; the journal goes once they are written. A player killed in the middle leaves
// the journal behind, and the next update or read of the file through this file's functions
// acts on it while no other player holds the file: a file that holds only a part of those bytes
// after its old length is cut back to it; a file that got them all, or that changed in any other
// way meanwhile, stays as it is. A journal that is not the user's own is never acted on.

constexpr std::string_view kJournalMark = "ludora-append";

std::string JournalName(const std::string& target) {
  std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return "." + target + ".ludora-append";
  return target.substr(0, slash) + "/." + target.substr(slash + 1) + ".ludora-append";
}

bool ReadAt(int fd, char* buf, std::size_t n, off_t at) {
  while (n > 0) {
    ssize_t r = ::pread(fd, buf, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    buf += r;
    n -= static_cast<std::size_t>(r);
    at += r;
  }
  return true;
}

// Notes an append of data at the file's end; false when no journal could be made (a folder the
// player cannot write to, another user's file of that name, a full disk): the append then goes
// on without one.
bool WriteJournal(const std::string& journal, const struct stat& file, std::string_view data) {
  Fd j(::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (j.get() < 0) return false;
  std::string head = std::string(kJournalMark) + " " + std::to_string(file.st_dev) + " " + std::to_string(file.st_ino) +
                     " " + std::to_string(file.st_size) + " " + std::to_string(data.size()) + "\n";
  bool ok = WriteAll(j.get(), head, 0, journal) == 0 &&
            WriteAll(j.get(), data, static_cast<off_t>(head.size()), journal) == 0 && j.Close() == 0;
  if (!ok) ::unlink(journal.c_str());
  return ok;
}

// Acts on a journal left beside target (see above), then removes it. fd: the file, open for
// writing, with the update lock held. False when there was no journal.
bool RecoverAppend(int fd, const std::string& target) {
  std::string journal = JournalName(target);
  Fd j(::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (j.get() < 0) return false;
  struct stat js;
  if (::fstat(j.get(), &js) != 0 || !S_ISREG(js.st_mode) || js.st_uid != ::geteuid()) return false;
  char head[160] = {};
  ssize_t got = ::pread(j.get(), head, sizeof head - 1, 0);
  const char* end = got > 0 ? static_cast<const char*>(std::memchr(head, '\n', static_cast<std::size_t>(got))) : nullptr;
  unsigned long long dev = 0, ino = 0;
  long long oldSize = -1, count = -1;
  std::string format = std::string(kJournalMark) + " %llu %llu %lld %lld";
  // A journal cut short by the kill was written before the file was touched: it only goes.
  bool whole = end && std::sscanf(head, format.c_str(), &dev, &ino, &oldSize, &count) == 4 && oldSize >= 0 &&
               count >= 0 && js.st_size == (end - head) + 1 + count;
  struct stat st;
  if (whole && ::fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino && st.st_size > oldSize &&
      st.st_size < oldSize + count) {
    // Only a part of the bytes came: cut back when the file holds nothing else after its old length.
    off_t part = st.st_size - oldSize;
    off_t from = (end - head) + 1;
    std::string a(64 * 1024, '\0'), b(64 * 1024, '\0');
    bool same = true;
    for (off_t done = 0; same && done < part;) {
      std::size_t n = static_cast<std::size_t>(std::min<off_t>(part - done, static_cast<off_t>(a.size())));
      same = ReadAt(fd, a.data(), n, oldSize + done) && ReadAt(j.get(), b.data(), n, from + done) &&
             std::memcmp(a.data(), b.data(), n) == 0;
      done += static_cast<off_t>(n);
    }
    if (same && ::ftruncate(fd, oldSize) != 0) {
    }
  }
  ::unlink(journal.c_str());
  return true;
}

// A read first acts on a journal that a killed append left, when no other player holds the file.
// True when there was one.
bool RecoverBeforeReading(const std::string& native) {
  std::string target = LinkTarget(native);
  struct stat js;
  if (::lstat(JournalName(target).c_str(), &js) != 0) return false;
  Fd fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return false;
  return RecoverAppend(fd.get(), target);
}

// Opens a file for reading; folders and anything but plain files (devices, pipes) give 5.
int OpenForReading(const std::string& native, Fd& fd, struct stat& st) {
  if (native.empty()) return 3;
  RecoverBeforeReading(native);
  fd.reset(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return ReadCode(errno, native);
  if (::fstat(fd.get(), &st) != 0) return ReadCode(errno, native);
  if (!S_ISREG(st.st_mode)) return 5;
  return 0;
}

bool Retryable(int err) {
  return err == EACCES || err == EPERM || err == EBUSY || err == ETXTBSY || err == EAGAIN || err == EWOULDBLOCK;
}

// Opens an existing file for an update with other writers excluded, with the retries; existed
// is false (and fd closed) when the file does not exist yet.
int OpenForUpdate(const std::string& native, const WaitFunction& wait, Fd& fd, bool& existed) {
  existed = false;
  if (native.empty()) return 3;
  constexpr int kTries = 11;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0 && wait) wait(250);
    fd.reset(::open(native.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
      int err = errno;
      if (err == ENOENT) {
        int code = WriteCode(err, native);
        return code == 2 ? 0 : code;  // missing file: created by the caller
      }
      if (Retryable(err)) continue;
      return WriteCode(err, native);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return WriteCode(errno, native);
    if (!S_ISREG(st.st_mode)) return 5;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      fd.Close();
      continue;
    }
    RecoverAppend(fd.get(), LinkTarget(native));
    existed = true;
    return 0;
  }
  fd.Close();
  return 5;
}

// Writes data to a new temporary file beside target and renames it over target; a new file
// (noReplace) is only created when nobody created one of that name meanwhile, so that such a
// file is not taken over.
int ReplaceThroughTemp(const std::string& target, std::string_view data, std::optional<mode_t> mode,
                       bool noReplace = false) {
  ReplaceStage stage;
  int err = ReplaceFileContents(target, data, mode, noReplace, &stage);
  if (err == 0) return 0;
  if (stage == ReplaceStage::Create && !(err == EACCES || err == EPERM || err == EROFS || err == ENOSPC ||
                                         err == EDQUOT || err == ENOENT || err == ENOTDIR))
    return kCodeTempFile;
  return WriteCode(err, target);
}

}  // namespace

bool IsEmbeddedFileName(std::string_view name) { return AnsiStartsText(kEmbeddedFilePrefix, TrimView(name)); }

bool HasDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z')) return true;
  return name.size() >= 2 && name[0] == '\\' && name[1] == '\\';
}

std::string ExtractFileDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z'))
    return std::string(name.substr(0, 2));
  if (name.size() >= 2 && IsPathSep(name[0]) && IsPathSep(name[1])) {
    // "\\server\share": up to the separator after the share name.
    std::size_t server = name.find_first_of("\\/", 2);
    if (server == std::string_view::npos) return std::string(name);
    std::size_t share = name.find_first_of("\\/", server + 1);
    return std::string(name.substr(0, share == std::string_view::npos ? name.size() : share));
  }
  return {};
}

std::string ResolveDataPath(std::string_view name, std::string_view pubDir, std::string_view pubDrive) {
  if (HasDrive(name)) return std::string(name);
  if (name.find_first_of("\\/") != std::string_view::npos) {
    std::string out(pubDrive);
    if (!IsPathSep(name.front())) out += '/';
    out += name;
    return out;
  }
  return JoinPath(pubDir, name);
}

std::string NativeFileName(std::string_view ansiPath) {
  std::string native = ToNativePath(ansiPath);
  if (native.empty()) return native;
  if (auto found = FindPathNoCase(native)) return *found;
  std::string dir = ExtractFileDir(native);
  if (dir.empty() || dir == native) return native;
  if (auto found = FindPathNoCase(dir)) return JoinPath(*found, ExtractFileName(native));
  return native;
}

int ReadWholeFile(const std::string& native, std::string& out) {
  Fd fd;
  struct stat st;
  if (int code = OpenForReading(native, fd, st)) return code;
  return ReadAllFrom(fd.get(), out, native);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Line reads

namespace {

struct LineCache {
  bool valid = false;
  std::string name;  // the resolved name, compared without regard to case
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime = {};
  off_t size = 0;
  long long nextLine = 1;
  off_t pos = 0;        // where line nextLine starts
  std::string buffer;   // file bytes from bufferStart on
  off_t bufferStart = 0;
};

// Script runs happen on one thread; each thread keeps its own cache all the same.
thread_local LineCache g_cache;

bool SameFile(const LineCache& c, const struct stat& st) {
  return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size && c.mtime.tv_sec == st.st_mtim.tv_sec &&
         c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// Reads more of the file into the cache's buffer; false at end of file. Bytes before pos are
// dropped first so that skipping lines keeps the buffer small.
int Refill(LineCache& c, const std::string& native, Fd& fd, bool& more) {
  more = false;
  if (c.pos > c.bufferStart) {
    std::size_t drop = static_cast<std::size_t>(c.pos - c.bufferStart);
    c.buffer.erase(0, std::min(drop, c.buffer.size()));
    c.bufferStart = c.pos;
  }
  off_t at = c.bufferStart + static_cast<off_t>(c.buffer.size());
  if (at >= c.size) return 0;
  if (fd.get() < 0) {
    fd.reset(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return ReadCode(errno, native);
  }
  char buf[65536];
  std::size_t want = static_cast<std::size_t>(std::min<off_t>(sizeof buf, c.size - at));
  ssize_t n;
  do n = ::pread(fd.get(), buf, want, at);
  while (n < 0 && errno == EINTR);
  if (n < 0) return ReadCode(errno, native);
  if (n == 0) return 0;
  try {
    c.buffer.append(buf, static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return 8;
  }
  more = true;
  return 0;
}

// The line at c.pos (into *line when given); found false at end of file.
int NextLine(LineCache& c, const std::string& native, Fd& fd, std::string* line, bool& found) {
  found = false;
  std::size_t scanFrom = 0;
  for (;;) {
    std::size_t off = static_cast<std::size_t>(c.pos - c.bufferStart);
    std::size_t avail = c.buffer.size() - off;
    std::size_t end = c.buffer.find_first_of("\r\n", off + scanFrom);
    // A CR at the end of the buffer needs the next byte to tell CR LF from a lone CR.
    bool needMore = end == std::string::npos || (c.buffer[end] == '\r' && end + 1 == c.buffer.size() &&
                                                 c.bufferStart + static_cast<off_t>(c.buffer.size()) < c.size);
    if (needMore) {
      bool more;
      scanFrom = end == std::string::npos ? avail : end - off;
      if (int code = Refill(c, native, fd, more)) return code;
      if (more) continue;
      // End of file: the rest is the last line (when there is one).
      off = static_cast<std::size_t>(c.pos - c.bufferStart);
      if (off >= c.buffer.size()) return 0;
      if (line) line->assign(c.buffer, off, std::string::npos);
      c.pos = c.bufferStart + static_cast<off_t>(c.buffer.size());
      found = true;
      return 0;
    }
    if (line) line->assign(c.buffer, off, end - off);
    std::size_t next = end + 1;
    if (c.buffer[end] == '\r' && next < c.buffer.size() && c.buffer[next] == '\n') ++next;
    c.pos = c.bufferStart + static_cast<off_t>(next);
    found = true;
    return 0;
  }
}

}  // namespace

void ClearLineReadCache() { g_cache = LineCache{}; }

int ReadFileLine(std::string_view ansiName, const std::string& native, long long n, std::string& line, bool& found) {
  line.clear();
  found = false;
  if (native.empty()) return 3;
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return ReadCode(errno, native);
  if (!S_ISREG(st.st_mode)) return 5;
  LineCache& c = g_cache;
  if (!(c.valid && AnsiSameText(c.name, ansiName) && SameFile(c, st) && n >= c.nextLine)) {
    // A read from the start acts on what a killed append left first.
    if (RecoverBeforeReading(native) && ::stat(native.c_str(), &st) != 0) return ReadCode(errno, native);
    c = LineCache{};
    c.valid = true;
    c.name.assign(ansiName);
    c.dev = st.st_dev;
    c.ino = st.st_ino;
    c.mtime = st.st_mtim;
    c.size = st.st_size;
  }
  Fd fd;
  while (c.nextLine <= n) {
    bool got;
    int code = NextLine(c, native, fd, c.nextLine == n ? &line : nullptr, got);
    if (code != 0) {
      ClearLineReadCache();
      line.clear();
      return code;
    }
    if (!got) {
      ClearLineReadCache();
      line.clear();
      return 0;
    }
    ++c.nextLine;
  }
  found = true;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Updates

int RewriteFile(const std::string& native, const WaitFunction& wait,
                const std::function<int(const std::string* current, std::string& out)>& change) {
  Fd fd;
  bool existed;
  if (int code = OpenForUpdate(native, wait, fd, existed)) return code;
  std::string current, out;
  if (existed) {
    if (int code = ReadAllFrom(fd.get(), current, native)) return code;
    if (int code = change(&current, out)) return code;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return WriteCode(errno, native);
    current.clear();
    current.shrink_to_fit();
    return ReplaceThroughTemp(LinkTarget(native), out, st.st_mode & 07777);
  }
  if (int code = change(nullptr, out)) return code;
  // A new file appears whole or not at all: written beside and renamed into place.
  return ReplaceThroughTemp(native, out, std::nullopt, true);
}

int AppendToFile(const std::string& native, const WaitFunction& wait, std::string_view text) {
  Fd fd;
  bool existed;
  if (int code = OpenForUpdate(native, wait, fd, existed)) return code;
  if (!existed) return ReplaceThroughTemp(native, text, std::nullopt, true);  // a new file appears whole
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return WriteCode(errno, native);
  off_t size = st.st_size;
  std::string data;
  if (size > 0) {
    char tail[2] = {0, 0};
    off_t from = size >= 2 ? size - 2 : 0;
    ssize_t n = ::pread(fd.get(), tail, static_cast<std::size_t>(size - from), from);
    if (n < 0) return ReadCode(errno, native);
    if (!(size >= 2 && tail[0] == '\r' && tail[1] == '\n')) data = "\r\n";
  }
  data += text;
  // Noted in the journal first, so that a kill in the middle of the write leaves nothing of it
  // once the file is next opened (see RecoverAppend).
  std::string journal = JournalName(LinkTarget(native));
  bool journaled = WriteJournal(journal, st, data);
  int code = WriteAll(fd.get(), data, size, native);
  if (code != 0) {
    // Back to the old length: no half-written text stays behind.
    if (::ftruncate(fd.get(), size) != 0) {
    }
  }
  if (journaled) ::unlink(journal.c_str());
  if (code != 0) return code;
  if (fd.Close() != 0) return WriteCode(errno, native);
  return 0;
}

int CopyFileReplacing(const std::string& source, const std::string& dest) {
  Fd in;
  struct stat st;
  if (int code = OpenForReading(source, in, st)) return code;
  if (dest.empty()) return 3;
  struct stat dt;
  if (::stat(dest.c_str(), &dt) == 0) {
    if (dt.st_dev == st.st_dev && dt.st_ino == st.st_ino) return 300;
    // A folder or a read-only file is not replaced (the platform refuses both).
    if (S_ISDIR(dt.st_mode) || ::access(dest.c_str(), W_OK) != 0) return 5;
  }
  std::string data;
  if (int code = ReadAllFrom(in.get(), data, source)) return code;
  in.Close();
  return ReplaceThroughTemp(LinkTarget(dest), data, (st.st_mode & 0777) | S_IWUSR);
}

std::string DevicePath(std::string_view name) {
  std::string_view n = TrimView(name);
  if (n.size() != 4 || n[3] < '1' || n[3] > '4') return {};
  int unit = n[3] - '1';
  if (AnsiStartsText("LPT", n)) return "/dev/lp" + std::to_string(unit);
  if (AnsiStartsText("COM", n)) return "/dev/ttyS" + std::to_string(unit);
  return {};
}

int WriteToDevice(const std::string& device, std::string_view text) {
  Fd fd(::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return WriteCode(errno, device);
  std::string data(text);
  data += "\r\n";
  std::string_view rest = data;
  while (!rest.empty()) {
    ssize_t n = ::write(fd.get(), rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteCode(errno, device);
    }
    if (n == 0) return 160;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace ludora
