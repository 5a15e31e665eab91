#include <cctype>
#include <cstdio>
#include <string>

#include "script/debugger.h"

namespace ludora {

namespace {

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

// The passwords of the Internet and mail commands never reach the trace: their values, and
// the rest of a script line that names them, are masked.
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

std::string MaskSecrets(std::string_view text) {
  std::size_t length = 0;
  std::size_t at = FindSecretName(text, &length);
  if (at == std::string_view::npos) return std::string(text);
  std::size_t end = at + length;
  if (end < text.size() && text[end] == ']') ++end;
  return std::string(text.substr(0, end)) + " ********";
}

bool IsSecret(std::string_view name) {
  std::size_t length = 0;
  return FindSecretName(name, &length) != std::string_view::npos;
}

class TraceFile : public ScriptDebugger {
 public:
  explicit TraceFile(std::FILE* f) : f_(f) {}
  ~TraceFile() override { std::fclose(f_); }

  void OutermostRun() override { Write("---\n"); }
  void RunStarted(int run, std::string_view source, int objectType, int eventKind) override {
    Write("run " + std::to_string(run) + " start kind=" + std::to_string(eventKind) + " type=" +
          std::to_string(objectType) + " sender=" + OneLine(source) + "\n");
  }
  void LineDone(int run, int eventKind, std::string_view source, int lineNumber, std::string_view text,
                int code) override {
    const char* what = code == kLineExecuted ? "exec" : code == kLineSkipped ? "skip" : "note";
    Write("run " + std::to_string(run) + " kind=" + std::to_string(eventKind) + " sender=" + OneLine(source) +
          " line " + std::to_string(lineNumber) + " " + what + ": " + OneLine(MaskSecrets(text)) + "\n");
  }
  void VariableChanged(int op, std::string_view name, std::string_view value, bool local, char typeLetter) override {
    static const char* ops[] = {"created", "deleted", "changed", "cleared"};
    std::string s = "var ";
    s += ops[op & 3];
    if (op != kVarCleared) {
      s += local ? " local " : " ";
      s += OneLine(name);
      s += ':';
      s += typeLetter;
      s += " = ";
      s += IsSecret(name) && !value.empty() ? std::string("********") : OneLine(value);
    }
    Write(s + "\n");
  }
  void ErrorText(std::string_view text, int runsAlive) override {
    Write("error (runs " + std::to_string(runsAlive) + "): " + OneLine(text) + "\n");
  }

 private:
  void Write(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), f_);
    std::fflush(f_);
  }
  std::FILE* f_;
};

}  // namespace

std::unique_ptr<ScriptDebugger> OpenTraceFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return nullptr;
  return std::make_unique<TraceFile>(f);
}

}  // namespace ludora
