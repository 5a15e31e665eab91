#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/debugger.h"

namespace ludora {

namespace {

constexpr std::string_view kMask = "********";

// Control characters of texts written on one line are shown as [#nn].
std::string OneLine(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 32) out += "[#" + std::to_string(static_cast<unsigned char>(c)) + "]";
    else out += c;
  }
  return out;
}

// The passwords of the Internet and mail commands never reach the trace: their values wherever
// they appear, and the rest of a script line that names them, are masked.
constexpr std::string_view kSecretNames[] = {"HTTPUserPassword", "MailUserPassword"};

std::size_t FindSecretName(std::string_view text, std::size_t* length) {
  std::size_t best = std::string_view::npos;
  for (std::string_view name : kSecretNames) {
    for (std::size_t i = 0; i + name.size() <= text.size(); ++i) {
      bool same = true;
      for (std::size_t k = 0; k < name.size() && same; ++k)
        same = std::tolower(static_cast<unsigned char>(text[i + k])) == std::tolower(static_cast<unsigned char>(name[k]));
      if (same) {
        if (i < best) {
          best = i;
          *length = name.size();
        }
        break;
      }
    }
  }
  return best;
}

// A script line that names a password variable is cut after the name.
std::string MaskAfterSecretName(std::string_view text) {
  std::size_t length = 0;
  std::size_t at = FindSecretName(text, &length);
  if (at == std::string_view::npos) return std::string(text);
  std::size_t end = at + length;
  if (end < text.size() && text[end] == ']') ++end;
  return std::string(text.substr(0, end)) + " " + std::string(kMask);
}

bool IsSecret(std::string_view name) {
  std::size_t length = 0;
  return FindSecretName(name, &length) != std::string_view::npos;
}

// Where the host part of a URL ends.
bool EndsAuthority(char c) {
  return static_cast<unsigned char>(c) <= ' ' || std::strchr("/?#\"'<>\\|", c) != nullptr;
}

// "scheme://user:password@host" keeps the user and masks the password.
void MaskUrlPasswords(std::string& s) {
  std::size_t pos = 0;
  while ((pos = s.find("://", pos)) != std::string::npos) {
    std::size_t start = pos + 3, end = start;
    while (end < s.size() && !EndsAuthority(s[end])) ++end;
    std::string_view authority(s.data() + start, end - start);
    std::size_t at = authority.rfind('@');
    std::size_t colon = authority.find(':');
    if (at != std::string_view::npos && colon < at && colon + 1 < at) {
      s.replace(start + colon + 1, at - colon - 1, kMask);
      end = start + colon + 1 + kMask.size();
    }
    pos = end;
  }
}

void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
  for (std::size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
    s.replace(pos, what.size(), with);
}

class TraceFile : public ScriptDebugger {
 public:
  TraceFile(std::FILE* f, VariableLookup lookup) : f_(f), lookup_(std::move(lookup)) {}
  ~TraceFile() override { std::fclose(f_); }

  void OutermostRun() override { Write("---\n"); }
  void RunStarted(int run, std::string_view source, int objectType, int eventKind) override {
    ReadSecrets();
    Write("run " + std::to_string(run) + " start kind=" + std::to_string(eventKind) + " type=" +
          std::to_string(objectType) + " sender=" + Shown(source) + "\n");
  }
  void LineDone(int run, int eventKind, std::string_view source, int lineNumber, std::string_view text,
                int code) override {
    ReadSecrets();
    const char* what = code == kLineExecuted ? "exec" : code == kLineSkipped ? "skip" : "note";
    Write("run " + std::to_string(run) + " kind=" + std::to_string(eventKind) + " sender=" + Shown(source) +
          " line " + std::to_string(lineNumber) + " " + what + ": " + Shown(MaskAfterSecretName(text)) + "\n");
  }
  void VariableChanged(int op, std::string_view name, std::string_view value, bool local, char typeLetter) override {
    static const char* ops[] = {"created", "deleted", "changed", "cleared"};
    ReadSecrets();
    std::string s = "var ";
    s += ops[op & 3];
    if (op != kVarCleared) {
      s += local ? " local " : " ";
      s += Shown(name);
      s += ':';
      s += typeLetter;
      s += " = ";
      s += IsSecret(name) && !value.empty() ? std::string(kMask) : Shown(value);
    }
    Write(s + "\n");
  }
  void ErrorText(std::string_view text, int runsAlive) override {
    ReadSecrets();
    Write("error (runs " + std::to_string(runsAlive) + "): " + Shown(text) + "\n");
  }

 private:
  // The current values of the password variables, longest first (one may hold another).
  void ReadSecrets() {
    secrets_.clear();
    if (!lookup_) return;
    for (std::string_view name : kSecretNames) {
      std::string value;
      if (lookup_(name, value) && !value.empty()) secrets_.push_back(std::move(value));
    }
    std::sort(secrets_.begin(), secrets_.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  }
  // A text of the script (a line, a name, a value, a message) as written: passwords masked, on one line.
  std::string Shown(std::string_view text) const {
    std::string s(text);
    for (const std::string& secret : secrets_) ReplaceAll(s, secret, kMask);
    MaskUrlPasswords(s);
    return OneLine(s);
  }
  void Write(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), f_);
    std::fflush(f_);
  }
  std::FILE* f_;
  VariableLookup lookup_;
  std::vector<std::string> secrets_;
};

}  // namespace

std::unique_ptr<ScriptDebugger> OpenTraceFile(const std::string& path, VariableLookup lookup, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<ScriptDebugger> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return fail(std::strerror(errno));
  // A file (not a terminal or a pipe) is the user's alone: one open to others is closed to
  // them, one of another user is not written.
  struct stat st {};
  std::string refused;
  if (::fstat(fd, &st) != 0) refused = std::strerror(errno);
  else if (S_ISREG(st.st_mode) && st.st_uid != ::geteuid()) refused = "the file belongs to another user";
  else if (S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) refused = std::strerror(errno);
  std::FILE* f = refused.empty() ? ::fdopen(fd, "ab") : nullptr;
  if (!f) {
    if (refused.empty()) refused = std::strerror(errno);
    ::close(fd);
    return fail(refused);
  }
  return std::make_unique<TraceFile>(f, std::move(lookup));
}

}  // namespace ludora
