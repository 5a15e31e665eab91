#include "script/vars.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "platform/core/paths.h"
#include "platform/core/replace_file.h"
#include "script/debugger.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/mathparser.h"
#include "script/messages.h"

namespace ludora {

// ---------------------------------------------------------------------------------------------
// Types and boolean words

namespace {

const char* const kTypeNames[] = {"Undefined", "String", "Integer", "Currency", "Decimal", "Boolean", "Date"};
const char kTypeLetters[] = "USICPBD";
const char* const kTrueWords[] = {"True", "T", "Yes", "Checked", "OK", "1"};
const char* const kFalseWords[] = {"False", "F", "No", "UnChecked", "Cancel", "0"};

const BuiltinVariable kBuiltins[kBuiltinCount] = {
    {"PageTitle", false},      {"PageNumber", false},     {"P", false},
    {"Time", false},           {"Time24", false},         {"Hour", false},
    {"Minute", false},         {"Second", false},         {"DateShort", false},
    {"DateLong", false},       {"Month", false},          {"MonthNum", false},
    {"Day", false},            {"DayNum", false},         {"Year", false},
    {"Clipboard", true},       {"WindowLeft", true},      {"WindowTop", true},
    {"WindowWidth", true},     {"WindowHeight", true},    {"WindowState", true},
    {"PubWidth", true},        {"PubHeight", true},       {"PubTitle", true},
    {"MailServer", true},      {"CDRomDrive", false},     {"CommandLine", false},
    {"CurrentDir", true},      {"NetworkDrive", false},   {"PubAuthor", false},
    {"PubColors", false},      {"PubDir", false},         {"PubDrive", false},
    {"ScreenColors", false},   {"ScreenHeight", false},   {"ScreenWidth", false},
    {"SystemDir", false},      {"TempDir", false},        {"UserName", false},
    {"WinHandle", false},      {"WindowsDir", false},     {"WindowsPlatform", false},
    {"WindowsVer", false},     {"ClientWidth", true},     {"ClientHeight", true},
    {"LDMode", false},         {"Self", false},           {"SystemLanguage", false},
    {"HDSerialNum", false},    {"LudoraVersion", false},  {"Embedded", false},
    {"MyDocuments", false},    {"ProgramFiles", false},   {"LDType", false},
    {"WindowOrder", true},     {"FocusedObject", false},  {"AppTitle", true},
    {"SystemLanguageExt", false}, {"PubVersion", false},  {"PageNumberLeft", false},
    {"PageNumberRight", false}, {"PageNumberOffset", true}, {"PageCount", false},
    {"DecimalSymbol", true},   {"PubLeft", false},        {"PubTop", false},
};

const std::unordered_map<std::string_view, int, AnsiCaseHasher, AnsiCaseEqual>& BuiltinIndex() {
  static const auto* index = [] {
    auto* m = new std::unordered_map<std::string_view, int, AnsiCaseHasher, AnsiCaseEqual>;
    for (int i = 0; i < kBuiltinCount; ++i) m->emplace(kBuiltins[i].name, i);
    return m;
  }();
  return *index;
}

// Position of the first "[" or "]" from i on, or npos (texts are short: a plain loop beats a
// search for either of two characters).
std::size_t FindBracket(std::string_view t, std::size_t i = 0) {
  for (; i < t.size(); ++i)
    if (t[i] == '[' || t[i] == ']') return i;
  return std::string_view::npos;
}

constexpr std::string_view kEmbeddedPrefixText = "embedded:\\\\\\";

std::string Escape(std::string_view v) {
  std::string s;
  s.reserve(v.size());
  for (char c : v) {
    if (c == '\r') s += "[#13]";
    else if (c == '\n') s += "[#10]";
    else s += c;
  }
  return s;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    p += to.size();
  }
}

int DecimalPlaces(std::string_view format) {
  int n;
  return TextToInt(format, n) ? std::max(0, std::min(n, 18)) : 2;
}

std::string_view DateFormatFor(std::string_view format, const ScriptLocale& loc) {
  if (format.empty() || AnsiSameText(TrimView(format), "Default")) return loc.shortDateFormat;
  return format;
}

}  // namespace

const char* VarTypeName(int type) { return type >= 0 && type <= 6 ? kTypeNames[type] : ""; }
char VarTypeLetter(int type) { return type >= 0 && type <= 6 ? kTypeLetters[type] : 'U'; }
int VarTypeFromName(std::string_view name) {
  name = TrimView(name);
  for (int i = 0; i <= 6; ++i)
    if (AnsiSameText(name, kTypeNames[i])) return i;
  return -1;
}

bool IsTrueWord(std::string_view s) {
  for (const char* w : kTrueWords)
    if (AnsiSameText(s, w)) return true;
  return false;
}
bool IsFalseWord(std::string_view s) {
  for (const char* w : kFalseWords)
    if (AnsiSameText(s, w)) return true;
  return false;
}
bool IsTrueText(std::string_view s) { return IsTrueWord(s.substr(0, s.find('+'))); }

const BuiltinVariable* BuiltinVariables() { return kBuiltins; }
int FindBuiltinVariable(std::string_view name) {
  const auto& idx = BuiltinIndex();
  auto it = idx.find(name);
  return it == idx.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------------------------
// TVarStringList

const VarEntry& TVarStringList::Add(std::string_view name, std::string value) {
  VarEntry e;
  e.name = std::string(name);
  e.value = std::move(value);
  e.seq = nextSeq_++;
  return *set_.insert(std::move(e)).first;
}

void TVarStringList::Remove(std::string_view name) {
  auto it = set_.find(name);
  if (it != set_.end()) set_.erase(it);
}

std::vector<const VarEntry*> TVarStringList::InOrder() const {
  std::vector<const VarEntry*> v;
  v.reserve(set_.size());
  for (const auto& e : set_) v.push_back(&e);
  std::sort(v.begin(), v.end(), [](const VarEntry* a, const VarEntry* b) { return a->seq < b->seq; });
  return v;
}

// ---------------------------------------------------------------------------------------------
// Vars

struct Vars::Pass {
  bool haveNow = false;
  ScriptDateTime now;
  std::vector<std::string> names;  // collectors of open references, one per depth
};

Vars::Vars(ScriptEngine& engine) : engine_(engine) {}
Vars::~Vars() = default;

std::string Vars::ReadBuiltin(int index) {
  Pass pass;
  std::string out;
  Resolve(kBuiltins[index].name, false, pass, out);
  return out;
}

bool Vars::Lookup(std::string_view name, std::string& out) {
  Pass pass;
  out.clear();
  Resolve(name, false, pass, out);
  return !out.empty();
}

void Vars::Resolve(std::string_view name, bool emptyAsZero, Pass& pass, std::string& out) {
  std::size_t start = out.size();
  const VarEntry* e = nullptr;
  if (local_) e = local_->Find(name);
  if (!e) e = global_.Find(name);
  if (e) {
    out += e->value;
  } else if (int b = FindBuiltinVariable(name); b >= 0) {
    ScriptHost& host = engine_.host();
    if (b >= kBiTime && b <= kBiYear) {
      if (!pass.haveNow) {
        pass.now = host.Now();
        pass.haveNow = true;
      }
      static const char* const kFormats[] = {"h:nn:ss ampm", "h:nn:ss", "h",    "nn",   "ss", "ddddd",
                                             "dddddd",       "mmmm",    "m",    "dddd", "d",  "yyyy"};
      out += FormatDateTime(kFormats[b - kBiTime], pass.now, host.Locale());
    } else if (b == kBiSelf) {
      out += engine_.self();
    } else if (b == kBiLudoraVersion) {
      out += "571.0";
    } else if (b == kBiEmbedded) {
      out += kEmbeddedPrefixText;
    } else if (b == kBiDecimalSymbol) {
      out += DecimalSeparator();
    } else if (b == kBiLDMode) {
      out += host.RunKind() != 0 ? "D" : "R";
    } else {
      std::string v;
      if (host.ReadBuiltin(b, v)) out += v;
    }
  } else if (!name.empty() && name[0] == '#') {
    int code = TextToIntDef(name.substr(1), 0);
    out += static_cast<char>(std::clamp(code, 0, 255));
  }
  if (emptyAsZero && out.size() == start) out += '0';
}

void Vars::ExpandInto(std::string& out, std::string_view text, bool emptyAsZero, bool keepOuterName, Pass& pass) {
  std::size_t depth = 0;
  auto& names = pass.names;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    if (depth == 0) {
      // Copy the plain run up to the next bracket at once.
      std::size_t j = FindBracket(text, i);
      if (j == std::string_view::npos) {
        out.append(text.substr(i));
        return;
      }
      out.append(text.substr(i, j - i));
      i = j;
      // A reference without one inside is resolved straight from the text.
      if (text[j] == '[') {
        std::size_t k = FindBracket(text, j + 1);
        if (k != std::string_view::npos && text[k] == ']' && k > j + 1) {
          std::string_view name = text.substr(j + 1, k - j - 1);
          if (keepOuterName) out += name;
          else Resolve(name, emptyAsZero, pass, out);
          i = k + 1;
          continue;
        }
      }
    }
    char c = text[i++];
    if (c == '[') {
      if (depth == names.size()) names.emplace_back();
      names[depth++].clear();
    } else if (c == ']') {
      if (depth == 0) return;  // a stray "]" ends the pass
      std::string& name = names[depth - 1];
      if (name.empty()) continue;  // "[]": the reference stays open
      --depth;
      if (depth == 0) {
        if (keepOuterName) out += name;
        else Resolve(name, emptyAsZero, pass, out);
      } else {
        Resolve(name, emptyAsZero, pass, names[depth - 1]);
      }
    } else {
      names[depth - 1] += c;
    }
  }
  // An unfinished reference is dropped.
}

void Vars::ExpandTextTo(std::string& out, std::string_view text, bool emptyAsZero, bool keepOuterName) {
  out.clear();
  if (FindBracket(text) == std::string_view::npos) {
    out.assign(text);
    return;
  }
  Pass pass;
  ExpandInto(out, text, emptyAsZero, keepOuterName, pass);
}

std::string Vars::ExpandText(std::string_view text, bool emptyAsZero, bool keepOuterName) {
  std::string out;
  ExpandTextTo(out, text, emptyAsZero, keepOuterName);
  return out;
}

std::string Vars::ResolveVariableName(std::string_view text) {
  std::string buffer;
  std::string_view name = ResolveName(text, buffer);
  return name.data() == buffer.data() ? std::move(buffer) : std::string(name);
}

std::string_view Vars::ResolveName(std::string_view text, std::string& buffer) {
  if (FindBracket(text) == std::string_view::npos) return text;
  ExpandTextTo(buffer, NormalizeVariableName(text), false, true);
  return buffer;
}

std::string Vars::GetVariableValue(std::string_view name) {
  return ExpandText(NormalizeVariableName(name), false, false);
}

void Vars::Notify(std::string_view name, const std::string& value) {
  std::string n(name.size() + 2, '[');
  for (std::size_t i = 0; i < name.size(); ++i) n[i + 1] = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(name[i])));
  n.back() = ']';
  engine_.host().NotifyVariableChanged(n, value);
}

void Vars::Announce(int op, const VarEntry& e, bool local) {
  if (ScriptDebugger* d = engine_.debugger()) d->VariableChanged(op, e.name, e.value, local, VarTypeLetter(e.type()));
}

std::string Vars::TypeDefault(int type, std::string_view format) {
  switch (type) {
    case kVarInteger: return "0";
    case kVarCurrency: return FormatFixed(0, 2);
    case kVarDecimal: return FormatFixed(0, DecimalPlaces(format));
    case kVarBoolean: return "False";
    default: return {};
  }
}

bool Vars::ConvertTyped(int type, std::string_view format, std::string_view value, std::string& out, int& messageId) {
  switch (type) {
    case kVarInteger: {
      if (value.empty()) {
        out = "0";
        return true;
      }
      int v;
      if (!TextToInt(value, v)) {
        messageId = 324;
        return false;
      }
      out = std::to_string(v);
      return true;
    }
    case kVarCurrency:
    case kVarDecimal: {
      std::string s;
      for (char c : value) {
        if (c == '-' || (c >= '0' && c <= '9')) s += c;
        else if (c == ',' || c == '.' || c == DecimalSeparator()) s += '.';
      }
      long double v = 0;
      auto r = std::from_chars(s.data(), s.data() + s.size(), v);
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) v = 0;
      out = FormatFixed(v, type == kVarCurrency ? 2 : DecimalPlaces(format));
      return true;
    }
    case kVarBoolean:
      if (IsTrueWord(value)) out = "True";
      else if (IsFalseWord(value)) out = "False";
      else {
        messageId = 327;
        return false;
      }
      return true;
    case kVarDate: {
      ScriptHost& host = engine_.host();
      ScriptDateTime d;
      if (!ParseDate(value, format, host.Locale(), host.Now(), d)) {
        messageId = 328;
        return false;
      }
      out = FormatDateTime(DateFormatFor(format, host.Locale()), d, host.Locale());
      return true;
    }
    default:
      out = std::string(value);
      return true;
  }
}

void Vars::SetLastErrorWithoutBox(std::string_view text) {
  withoutBox_ = true;
  SetVariable("[LastError]", text);
  withoutBox_ = false;
}

void Vars::SetVariable(std::string_view nameText, std::string_view value) {
  std::string buffer;
  std::string_view name = ResolveName(nameText, buffer);
  if (name.empty()) return;
  // The name is read where the caller keeps it, but copied before the host can run anything.
  auto keepName = [&] {
    if (name.data() != buffer.data()) name = buffer.assign(name);
  };
  if (!value.empty() && AnsiSameText(name, "LastError")) {
    keepName();
    if (ScriptDebugger* d = engine_.debugger()) d->ErrorText(value, engine_.runsAlive());
    if (engine_.showErrors() && !engine_.reportingToDebugger() && !withoutBox_)
      engine_.host().ShowErrorBox(std::string(value));
  }
  TVarStringList* list = nullptr;
  const VarEntry* e = nullptr;
  if (local_ && (e = local_->Find(name))) list = local_.get();
  else if ((e = global_.Find(name))) list = &global_;
  if (e) {
    bool isLocal = list != &global_;
    if (value.empty() && !e->info) {
      if (engine_.debugger()) Announce(kVarDeleted, *e, isLocal);
      list->Remove(name);
      Notify(name, std::string());
      return;
    }
    if (value == e->value) return;
    if (!e->info) {
      e->value.assign(value);
    } else {
      std::string converted;
      int id = 0;
      if (ConvertTyped(e->info->type, e->info->format, value, converted, id)) {
        list->conversionFailed = false;
        e->value = std::move(converted);
      } else {
        list->conversionFailed = true;
        keepName();
        FormatError(id, value);
      }
    }
    if (engine_.debugger()) Announce(kVarChanged, *e, isLocal);
    Notify(name, e->value);
    return;
  }
  if (int b = FindBuiltinVariable(name); b >= 0) {
    if (!kBuiltins[b].writable) {
      SetLastError(std::string(ResourceText(229)) + " [" + std::string(name) + "].");
      return;
    }
    std::string text(value);
    keepName();
    if (b == kBiDecimalSymbol) SetDecimalSeparator(value.size() == 1 ? value[0] : 0);
    else engine_.host().WriteBuiltin(b, text);
    Notify(name, text);
    return;
  }
  if (value.empty()) return Notify(name, std::string());
  const VarEntry& added = global_.Add(name, std::string(value));
  if (engine_.debugger()) Announce(kVarCreated, added, false);
  Notify(name, added.value);
}

bool Vars::DefineVariable(std::string_view nameText, std::string_view typeName, std::string_view format, bool isLocal) {
  int type = VarTypeFromName(typeName);
  if (type < 0) {
    FormatError(330, typeName);
    return false;
  }
  std::string name = ResolveVariableName(nameText);
  if (name.empty()) return false;
  TVarStringList* list = &global_;
  if (isLocal) {
    if (!local_) local_ = std::make_unique<TVarStringList>();
    list = local_.get();
  }
  if (const VarEntry* e = list->Find(name)) {
    int oldType = e->type();
    std::string oldFormat = e->info ? e->info->format : std::string();
    if (oldType == type && oldFormat == format) return false;
    if (type == kVarUndefined) e->info.reset();
    else {
      if (!e->info) e->info = std::make_unique<TGenericVarInfo>();
      e->info->type = static_cast<std::uint8_t>(type);
      e->info->format = std::string(format);
    }
    std::string converted;
    int id = 0;
    bool ok;
    if (oldType == kVarDate && type == kVarDate) {
      ScriptHost& host = engine_.host();
      ScriptDateTime d;
      ok = ParseDate(e->value, oldFormat, host.Locale(), host.Now(), d);
      if (ok) converted = FormatDateTime(DateFormatFor(format, host.Locale()), d, host.Locale());
    } else {
      ok = ConvertTyped(type, format, e->value, converted, id);
    }
    e->value = ok ? std::move(converted) : TypeDefault(type, format);
    if (engine_.debugger()) Announce(kVarChanged, *e, isLocal);
    Notify(name, e->value);
    return true;
  }
  if (AnsiSameText(name, "LastError") || FindBuiltinVariable(name) >= 0) {
    FormatError(329, "[" + name + "]");
    return false;
  }
  if (!isLocal && type == kVarUndefined) return false;
  const VarEntry& added = list->Add(name, TypeDefault(type, format));
  if (type != kVarUndefined) {
    added.info = std::make_unique<TGenericVarInfo>();
    added.info->type = static_cast<std::uint8_t>(type);
    added.info->format = std::string(format);
  }
  if (engine_.debugger()) Announce(kVarCreated, added, isLocal);
  Notify(name, added.value);
  return true;
}

int Vars::GetVariableType(std::string_view nameText) {
  std::string buffer;
  std::string_view name = ResolveName(nameText, buffer);
  const VarEntry* e = nullptr;
  if (local_) e = local_->Find(name);
  if (!e) e = global_.Find(name);
  return e ? e->type() : 0;
}

ArrayInfo Vars::GetArrayInfo(std::string_view prefix) {
  ArrayInfo info;
  auto scan = [&](const TVarStringList& list) {
    list.ForEach([&](const VarEntry& e) {
      if (e.name.size() < prefix.size() || !AnsiStartsText(prefix, e.name)) return;
      int idx;
      if (!TextToInt(std::string_view(e.name).substr(prefix.size()), idx) || idx == -2147483647) return;
      if (info.count == 0 || idx < info.lowest) info.lowest = idx;
      if (info.count == 0 || idx > info.highest) info.highest = idx;
      ++info.count;
    });
  };
  if (local_) scan(*local_);
  scan(global_);
  return info;
}

void Vars::FormatError(int resourceId, std::string_view arg) { SetLastError(FormatResource(resourceId, arg)); }

void Vars::SaveVariables(std::string_view fileName) {
  std::string data;
  for (const VarEntry* e : global_.InOrder()) {
    data += e->name;
    data += '=';
    data += Escape(e->value);
    data += "\r\n";
  }
  // Written beside and renamed into place (a link is followed, as FileWrite does): the old file
  // stays whole until the new one is complete. An existing file keeps its permissions.
  std::string path = LinkTarget(ToNativePath(fileName));
  struct stat st;
  std::optional<mode_t> mode;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  ReplaceStage stage;
  int err = ReplaceFileContents(path, data, mode, false, &stage);
  if (err == 0) return SetLastError("");
  if (stage == ReplaceStage::Create || err == EISDIR) SetLastError("Impossible de cr\xE9" "er le fichier " + std::string(fileName));
  else SetLastError("Erreur d'\xE9" "criture dans le fichier " + std::string(fileName));
}

void Vars::LoadVariables(std::string_view fileName) {
  std::string contents;
  if (!engine_.host().ReadEmbeddedFile(fileName, contents)) {
    std::string path(fileName);
    if (engine_.host().RunKind() != 0) path = engine_.host().MapEmbeddedName(path);
    std::string native = ToNativePath(path);
    if (auto found = FindPathNoCase(native)) native = *found;
    std::FILE* f = std::fopen(native.c_str(), "rb");
    if (!f) {
      SetLastError("Impossible d'ouvrir le fichier " + std::string(fileName));
      return;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) contents.append(buf, n);
    std::fclose(f);
  }
  // Lines split at CR LF, CR or LF; the value of the first line with a name counts.
  std::vector<std::pair<std::string, std::string>> lines;
  std::unordered_map<std::string, std::size_t, AnsiCaseHasher, AnsiCaseEqual> first;
  std::size_t i = 0;
  while (i < contents.size()) {
    std::size_t j = contents.find_first_of("\r\n", i);
    if (j == std::string::npos) j = contents.size();
    std::string_view line(contents.data() + i, j - i);
    std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && eq > 0) {
      lines.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
      first.try_emplace(lines.back().first, lines.size() - 1);
    }
    if (j < contents.size() && contents[j] == '\r' && j + 1 < contents.size() && contents[j + 1] == '\n') ++j;
    i = j + 1;
  }
  for (const auto& [name, value] : lines) {
    std::string v = lines[first[name]].second;
    ReplaceAll(v, "[#13]", "\r");
    ReplaceAll(v, "[#10]", "\n");
    SetVariable(name, v);
  }
  SetLastError("");
}

void Vars::ClearVariables(std::string_view list) {
  if (!list.empty()) {
    std::size_t i = 0;
    for (;;) {
      std::size_t j = list.find('|', i);
      SetVariable(list.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i), "");
      if (j == std::string_view::npos) break;
      i = j + 1;
    }
    return;
  }
  std::vector<std::string> names;
  for (const VarEntry* e : global_.InOrder()) names.push_back(e->name);
  for (const auto& n : names) SetVariable(n, "");
}

void Vars::ClearAll() {
  global_.Clear();
  if (local_) local_->Clear();
  if (ScriptDebugger* d = engine_.debugger()) d->VariableChanged(kVarCleared, "", "", false, 'U');
}

// The debugger sees the caller's locals leave when a run starts and come back when it ends.
std::unique_ptr<TVarStringList> Vars::EnterLocalScope() {
  if (local_ && engine_.debugger())
    for (const VarEntry* e : local_->InOrder()) Announce(kVarDeleted, *e, true);
  return std::move(local_);
}

void Vars::LeaveLocalScope(std::unique_ptr<TVarStringList> saved) {
  if (local_ && engine_.debugger())
    for (const VarEntry* e : local_->InOrder()) Announce(kVarDeleted, *e, true);
  local_ = std::move(saved);
  if (local_ && engine_.debugger())
    for (const VarEntry* e : local_->InOrder()) Announce(kVarCreated, *e, true);
}

}  // namespace ludora
