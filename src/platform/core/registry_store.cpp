#include "platform/core/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/core/ansi.h"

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
struct Value {
  std::string name;
  RegistryValue value;
};
struct Key {
  std::string path;  // ROOT\key as first written
  std::vector<Value> values;
};
using Hive = std::vector<Key>;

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

Hive Parse(const std::string& text) {
  Hive hive;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      hive.push_back({std::string(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    if (hive.empty() || line.empty() || line[0] != '"') continue;
    std::size_t q = QuotedEnd(line, 1);
    if (q == std::string_view::npos || q + 1 >= line.size() || line[q + 1] != '=') continue;
    Value v;
    v.name = Unescape(line.substr(1, q - 1));
    std::string_view data = line.substr(q + 2);
    if (data.starts_with("sz:")) {
      v.value.type = RegistryType::String;
      v.value.text = Unescape(data.substr(3));
    } else if (data.starts_with("dword:")) {
      v.value.type = RegistryType::Integer;
      v.value.number = static_cast<std::int32_t>(std::strtol(std::string(data.substr(6)).c_str(), nullptr, 10));
    } else if (data.starts_with("hex:")) {
      v.value.type = RegistryType::Bytes;
      std::string_view h = data.substr(4);
      for (std::size_t i = 0; i + 1 < h.size() + 1; i += 3) {
        if (i + 2 > h.size()) break;
        v.value.text += static_cast<char>(std::strtol(std::string(h.substr(i, 2)).c_str(), nullptr, 16));
      }
    } else {
      continue;
    }
    hive.back().values.push_back(std::move(v));
  }
  return hive;
}

std::string Serialize(const Hive& hive) {
  std::string out;
  char buf[8];
  for (const auto& k : hive) {
    out += "[" + k.path + "]\n";
    for (const auto& v : k.values) {
      out += "\"" + Escape(v.name) + "\"=";
      switch (v.value.type) {
        case RegistryType::String: out += "sz:" + Escape(v.value.text); break;
        case RegistryType::Integer: out += "dword:" + std::to_string(v.value.number); break;
        case RegistryType::Bytes:
          out += "hex:";
          for (std::size_t i = 0; i < v.value.text.size(); ++i) {
            std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(v.value.text[i]));
            out += buf;
          }
          break;
      }
      out += '\n';
    }
  }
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

// Holds the lock file of the store for one operation.
class Locked {
 public:
  Locked(const std::string& path, bool exclusive) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
  }
  ~Locked() {
    if (fd_ >= 0) ::close(fd_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  int fd_ = -1;
};

Hive Load(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return Parse(text);
}

bool Save(const std::string& path, const Hive& hive) {
  std::string tmp = path + ".tmpXXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  std::string data = Serialize(hive);
  bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ::fchmod(fd, 0600);
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

Key* FindKey(Hive& hive, std::string_view full) {
  for (auto& k : hive)
    if (AnsiSameText(k.path, full)) return &k;
  return nullptr;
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
  Locked lock(path_, false);
  Hive hive = Load(path_);
  return FindKey(hive, FullKey(root, key)) != nullptr;
}

std::optional<RegistryValue> RegistryStore::Read(RegistryRoot root, std::string_view key, std::string_view name) const {
  Locked lock(path_, false);
  Hive hive = Load(path_);
  Key* k = FindKey(hive, FullKey(root, key));
  if (!k) return std::nullopt;
  for (const auto& v : k->values)
    if (AnsiSameText(v.name, name)) return v.value;
  return std::nullopt;
}

bool RegistryStore::Write(RegistryRoot root, std::string_view key, std::string_view name, const RegistryValue& value) {
  Locked lock(path_, true);
  Hive hive = Load(path_);
  std::string full = FullKey(root, key);
  Key* k = FindKey(hive, full);
  if (!k) {
    hive.push_back({full, {}});
    k = &hive.back();
  }
  bool replaced = false;
  for (auto& v : k->values) {
    if (AnsiSameText(v.name, name)) {
      v.value = value;
      replaced = true;
      break;
    }
  }
  if (!replaced) k->values.push_back({std::string(name), value});
  return Save(path_, hive);
}

bool RegistryStore::DeleteValue(RegistryRoot root, std::string_view key, std::string_view name) {
  Locked lock(path_, true);
  Hive hive = Load(path_);
  Key* k = FindKey(hive, FullKey(root, key));
  if (!k) return false;
  for (auto it = k->values.begin(); it != k->values.end(); ++it) {
    if (AnsiSameText(it->name, name)) {
      k->values.erase(it);
      return Save(path_, hive);
    }
  }
  return false;
}

}  // namespace ludora
