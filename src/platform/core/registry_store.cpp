#include "platform/core/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/ansi.h"
#include "platform/core/replace_file.h"

namespace ludora {
namespace {

constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",      "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS",            "HKEY_CURRENT_CONFIG",    "HKEY_PERFORMANCE_DATA",
                                      "HKEY_DYN_DATA"};

// File format, one line each:
//   [ROOT\key\path]
//   "name"=sz:text          text with \\ \" \r \n escapes, other bytes as they are (cp1252)
//   "name"=dword:-12
//   "name"=hex:01,ff,...
// A key may appear twice and a name twice in a key: the first one counts, every one is kept.
// Lines that are none of these are dropped at the next write.

using CaseIndex = std::unordered_map<std::string, std::size_t, AnsiCaseHasher, AnsiCaseEqual>;

struct Value {
  std::string name;
  RegistryValue value;
  std::string line;         // as written to the file, line end included
  std::size_t offset = 0;   // where the line starts in its key's block
};
struct Key {
  std::string path;  // ROOT\key as first written
  std::vector<Value> values;
  CaseIndex index;    // the first value of each name
  std::string block;  // the key's lines in the file, as they are written
};
struct Hive {
  std::vector<Key> keys;
  CaseIndex index;  // the first key of each path
};

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\0') out += "\\0";
    else out += c;
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == '0' ? '\0' : c;
  }
  return out;
}

// The end of a quoted name that starts after the opening quote.
std::size_t QuotedEnd(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    else if (s[i] == '"') return i;
  }
  return std::string_view::npos;
}

std::string ValueLine(std::string_view name, const RegistryValue& value) {
  std::string out = "\"" + Escape(name) + "\"=";
  char buf[8];
  switch (value.type) {
    case RegistryType::String: out += "sz:" + Escape(value.text); break;
    case RegistryType::Integer: out += "dword:" + std::to_string(value.number); break;
    case RegistryType::Bytes:
      out += "hex:";
      for (std::size_t i = 0; i < value.text.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(value.text[i]));
        out += buf;
      }
      break;
  }
  out += '\n';
  return out;
}

Key& AddKey(Hive& hive, std::string path) {
  hive.index.try_emplace(path, hive.keys.size());
  Key& k = hive.keys.emplace_back();
  k.block = "[" + path + "]\n";
  k.path = std::move(path);
  return k;
}

void AddValue(Key& k, std::string name, RegistryValue value) {
  Value& v = k.values.emplace_back();
  v.line = ValueLine(name, value);
  v.name = std::move(name);
  v.value = std::move(value);
  k.index.try_emplace(v.name, k.values.size() - 1);
  v.offset = k.block.size();
  k.block += v.line;
}

// The line of value i becomes line (nothing removes it), in the block and in the offsets of
// the values after it.
void ReplaceLine(Key& k, std::size_t i, std::string line) {
  Value& v = k.values[i];
  k.block.replace(v.offset, v.line.size(), line);
  std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(line.size()) - static_cast<std::ptrdiff_t>(v.line.size());
  v.line = std::move(line);
  for (std::size_t j = i + 1; j < k.values.size(); ++j)
    k.values[j].offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(k.values[j].offset) + delta);
}

Hive Parse(const std::string& text) {
  Hive hive;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      AddKey(hive, std::string(line.substr(1, line.size() - 2)));
      continue;
    }
    if (hive.keys.empty() || line.empty() || line[0] != '"') continue;
    std::size_t q = QuotedEnd(line, 1);
    if (q == std::string_view::npos || q + 1 >= line.size() || line[q + 1] != '=') continue;
    RegistryValue value;
    std::string_view data = line.substr(q + 2);
    if (data.starts_with("sz:")) {
      value.type = RegistryType::String;
      value.text = Unescape(data.substr(3));
    } else if (data.starts_with("dword:")) {
      value.type = RegistryType::Integer;
      value.number = static_cast<std::int32_t>(std::strtol(std::string(data.substr(6)).c_str(), nullptr, 10));
    } else if (data.starts_with("hex:")) {
      value.type = RegistryType::Bytes;
      std::string_view h = data.substr(4);
      for (std::size_t i = 0; i + 2 <= h.size(); i += 3)
        value.text += static_cast<char>(std::strtol(std::string(h.substr(i, 2)).c_str(), nullptr, 16));
    } else {
      continue;
    }
    AddValue(hive.keys.back(), Unescape(line.substr(1, q - 1)), std::move(value));
  }
  return hive;
}

std::string Serialize(const Hive& hive) {
  std::size_t total = 0;
  for (const auto& k : hive.keys) total += k.block.size();
  std::string out;
  out.reserve(total);
  for (const auto& k : hive.keys) out += k.block;
  return out;
}

std::string FullKey(RegistryRoot root, std::string_view key) {
  std::string k(key);
  while (!k.empty() && k.front() == '\\') k.erase(0, 1);
  while (!k.empty() && k.back() == '\\') k.pop_back();
  std::string out = RegistryRootName(root);
  if (!k.empty()) out += "\\" + k;
  return out;
}

// What tells one version of the file from another. The store keeps the file it read open, so
// that its inode number cannot be given to a later file while it is compared.
struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime = {}, ctime = {};
  bool operator==(const Stamp& o) const {
    if (exists != o.exists) return false;
    if (!exists) return true;
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

Stamp StampOf(const struct stat& st) {
  Stamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

// The store of one file as this process knows it. Every operation takes the lock file (shared
// to read, exclusive to write), compares the file with the version read last and reads it again
// only when another process replaced it; a write rewrites the whole file through a temporary
// file renamed into place, as before, so the file keeps its format and every write is whole.
class StoreState {
 public:
  explicit StoreState(std::string path) : path_(std::move(path)) {}
  ~StoreState() {
    Close(lockFd_);
    Close(heldFd_);
  }

  std::mutex mutex;

  // Takes the lock and brings the hive up to date with the file.
  void Begin(bool exclusive) {
    if (owner_ != ::getpid()) {
      // A child process: the descriptors are shared with the parent, and so would be the lock.
      Close(lockFd_);
      Close(heldFd_);
      loaded_ = false;
      owner_ = ::getpid();
    }
    if (lockFd_ < 0) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
      lockFd_ = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    if (lockFd_ >= 0)
      while (::flock(lockFd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    struct stat st;
    Stamp now;
    if (::stat(path_.c_str(), &st) == 0) now = StampOf(st);
    if (loaded_ && now == stamp_) return;
    Reload();
  }

  void End() {
    if (lockFd_ >= 0) ::flock(lockFd_, LOCK_UN);
  }

  Hive& hive() { return hive_; }

  bool Save() {
    std::string data = Serialize(hive_);
    ReplacingWriter w;
    bool ok = w.Open(path_) == 0 && w.Write(data) == 0;
    int held = ok ? ::dup(w.fd()) : -1;
    ok = ok && held >= 0 && w.Commit(0600) == 0;
    struct stat st;
    if (ok && ::fstat(held, &st) == 0) {
      Close(heldFd_);
      heldFd_ = held;
      stamp_ = StampOf(st);
      return true;
    }
    Close(held);
    loaded_ = false;  // the hive holds a change the file does not have
    return false;
  }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  void Reload() {
    Close(heldFd_);
    stamp_ = Stamp{};
    std::string text;
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
      char buf[65536];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
      heldFd_ = fd;
      stamp_ = StampOf(st);
    } else {
      Close(fd);
    }
    hive_ = Parse(text);
    loaded_ = true;
  }

  std::string path_;
  pid_t owner_ = ::getpid();
  int lockFd_ = -1;
  int heldFd_ = -1;
  bool loaded_ = false;
  Stamp stamp_;
  Hive hive_;
};

StoreState& StateOf(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<StoreState>> states;
  std::lock_guard lock(mutex);
  auto& s = states[path];
  if (!s) s = std::make_unique<StoreState>(path);
  return *s;
}

// One operation on the store: the state's mutex and the file's lock, the hive up to date.
class Session {
 public:
  Session(const std::string& path, bool exclusive) : state_(StateOf(path)), lock_(state_.mutex) {
    state_.Begin(exclusive);
  }
  ~Session() { state_.End(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Hive& hive() { return state_.hive(); }
  bool Save() { return state_.Save(); }

 private:
  StoreState& state_;
  std::lock_guard<std::mutex> lock_;
};

Key* FindKey(Hive& hive, std::string_view full) {
  auto it = hive.index.find(full);
  return it == hive.index.end() ? nullptr : &hive.keys[it->second];
}

}  // namespace

RegistryRoot RegistryRootFromName(std::string_view name) {
  for (int i = 0; i < 7; ++i)
    if (AnsiSameText(name, kRootNames[i])) return static_cast<RegistryRoot>(i);
  return RegistryRoot::CurrentUser;
}

const char* RegistryRootName(RegistryRoot root) { return kRootNames[static_cast<int>(root)]; }

std::string RegistryStore::DefaultPath() {
  if (const char* p = std::getenv("LUDORA_REGISTRY"); p && *p) return p;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
  else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
  else base = "/tmp";
  return base + "/ludora/registry";
}

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

bool RegistryStore::KeyExists(RegistryRoot root, std::string_view key) const {
  Session session(path_, false);
  return FindKey(session.hive(), FullKey(root, key)) != nullptr;
}

std::optional<RegistryValue> RegistryStore::Read(RegistryRoot root, std::string_view key, std::string_view name) const {
  Session session(path_, false);
  Key* k = FindKey(session.hive(), FullKey(root, key));
  if (!k) return std::nullopt;
  auto it = k->index.find(name);
  if (it == k->index.end()) return std::nullopt;
  return k->values[it->second].value;
}

bool RegistryStore::Write(RegistryRoot root, std::string_view key, std::string_view name, const RegistryValue& value) {
  Session session(path_, true);
  Hive& hive = session.hive();
  std::string full = FullKey(root, key);
  Key* k = FindKey(hive, full);
  if (!k) k = &AddKey(hive, std::move(full));
  if (auto it = k->index.find(name); it != k->index.end()) {
    Value& v = k->values[it->second];
    v.value = value;
    ReplaceLine(*k, it->second, ValueLine(v.name, value));
  } else {
    AddValue(*k, std::string(name), value);
  }
  return session.Save();
}

bool RegistryStore::DeleteValue(RegistryRoot root, std::string_view key, std::string_view name) {
  Session session(path_, true);
  Key* k = FindKey(session.hive(), FullKey(root, key));
  if (!k) return false;
  auto it = k->index.find(name);
  if (it == k->index.end()) return false;
  std::size_t i = it->second;
  ReplaceLine(*k, i, std::string());
  k->values.erase(k->values.begin() + static_cast<std::ptrdiff_t>(i));
  // A later value of the same name, if any, is the one found from now on.
  k->index.clear();
  for (std::size_t j = 0; j < k->values.size(); ++j) k->index.try_emplace(k->values[j].name, j);
  return session.Save();
}

}  // namespace ludora
