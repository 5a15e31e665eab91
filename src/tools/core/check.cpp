// check: every script of a publication checked without running it, and every key of its text
// that the player does not know. FILE is a packed publication or a folder with RUNTIME.PUB or
// RUNTIME.SRC; each problem is given with the line of that text (of RUNTIME.SRC for a source
// form) where it lies.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pages/objectrules.h"
#include "pages/pubtext.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/checker.h"
#include "script/commands.h"
#include "script/engine.h"
#include "script/function_loader.h"
#include "script/host.h"
#include "script/plugins.h"
#include "startup/container.h"
#include "startup/keytable.h"
#include "startup/settings.h"
#include "startup/start_sequence.h"
#include "pages/source_form.h"
#include "tools/core/tool.h"

namespace fs = std::filesystem;

namespace ludora::tool {
namespace {

bool IsPluginName(std::string_view name) {
  std::string ext = AnsiLowerCase(ExtractFileExt(name));
  return ext == ".so" || ext == ".dll";
}

constexpr const char* kUsage = "usage: check FILE   (a packed publication, or a folder with RUNTIME.PUB or RUNTIME.SRC)";

// Exit status when the publication could not be checked at all (1: problems were found).
constexpr int kCannotCheck = 2;

int Failure(const std::string& message) {
  std::fprintf(stderr, "ludora-tool check: %s\n", message.c_str());
  return kCannotCheck;
}

// The publication text to check and where its lines come from.
struct Input {
  std::string text;      // cp1252, CR LF lines
  std::string fileName;  // "RUNTIME.PUB" or "RUNTIME.SRC", as the lines are counted
  std::vector<SourceLines> source;  // a source form: the origin of each line of the text
  int publicationMode = 0;
  // The publication's other files: a folder's files, or the container's entries.
  std::string folder;
  std::shared_ptr<Container> container;
  // The plug-in libraries as files on disk (a packed publication's are extracted to tmp).
  std::vector<std::string> plugins;
  std::unique_ptr<ScratchFolder> tmp;

  // Finds the files the publication names as the player does: a packed publication's entries,
  // else the files of its folder (a folder's files, which pack would take).
  Container locator;
  Container& Files() { return container ? *container : locator; }

  // A file of the publication by name (function files).
  bool ReadFile(std::string_view name, std::string& out) const {
    if (container) return container->ReadEmbeddedFile(name, out);
    auto found = FindPathNoCase(ToNativePath(JoinPath(folder, name)));
    if (!found) return false;
    try {
      out = ReadWhole(*found);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  // The line of the file for line `line` of the text, and for line `part` of its value.
  int FileLine(int line, int part = 0) const {
    if (source.empty()) return line;
    if (line < 1 || line > static_cast<int>(source.size())) return 0;
    const SourceLines& s = source[static_cast<std::size_t>(line - 1)];
    if (part < 1) return s.keyLine;
    return part <= static_cast<int>(s.valueLines.size()) ? s.valueLines[static_cast<std::size_t>(part - 1)] : s.keyLine;
  }
};

// The text of a folder (RUNTIME.PUB as it is, else RUNTIME.SRC) or of a packed publication;
// false after a message when there is none.
bool ReadInput(const std::string& file, Input& in) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    // As pack takes them: RUNTIME.PUB first, names without regard to case.
    fs::path pub, src;
    for (const auto& entry : fs::directory_iterator(file, ec)) {
      const std::string name = FromNativePath(entry.path().filename().string());
      if (AnsiSameText(name, kPublicationTextName)) pub = entry.path();
      else if (AnsiSameText(name, kSourceFormName)) src = entry.path();
      else if (IsPluginName(name)) in.plugins.push_back(entry.path().string());
    }
    in.folder = FromNativePath(file);
    try {
      if (!pub.empty()) {
        in.text = ReadWhole(pub);
        in.fileName = std::string(kPublicationTextName);
      } else if (!src.empty()) {
        in.text = SourceToPublicationText(ReadWhole(src), &in.source);
        in.fileName = std::string(kSourceFormName);
      }
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "ludora-tool check: %s\n", ex.what());
      return false;
    }
    if (pub.empty() && src.empty()) {
      std::fprintf(stderr, "ludora-tool check: %s: has neither RUNTIME.PUB nor RUNTIME.SRC\n", file.c_str());
      return false;
    }
    in.publicationMode = 2;  // the tray menu is checked too
    in.locator.SetPublicationFolder(in.folder);
    return true;
  }
  in.container = std::make_shared<Container>();
  Container& c = *in.container;
  const std::string name = FromNativePath(file);
  int code = c.OpenContainer(name);
  if (code != kContainerOk) {
    std::fprintf(stderr, "ludora-tool check: %s: %s\n", file.c_str(), OpenFailureReason(name, code).c_str());
    return false;
  }
  if (c.ReadEntryToMemory(kPublicationTextName, in.text) != 0) {
    std::fprintf(stderr, "ludora-tool check: %s: no readable RUNTIME.PUB in the publication\n", file.c_str());
    return false;
  }
  in.fileName = std::string(kPublicationTextName);
  in.publicationMode = c.header().pubMode;
  c.SetPublicationFolder(ExtractFilePath(ExpandFileName(name)));
  // The plug-ins, extracted to look at their commands.
  in.tmp = std::make_unique<ScratchFolder>("ludora-check");
  c.SetExtractionFolder(FromNativePath(in.tmp->path()));
  c.LoadPlugins(
      [&in](const std::string& path, const std::string&) {
        in.plugins.push_back(ToNativePath(path));
        return 0;
      },
      [](const std::string&, int) {});
  return true;
}

// The commands of the plug-ins: each library is loaded (its initialisation runs) and its
// commands join the table the scripts are checked against.
class PluginCommands : public PluginHost, public ScriptHost {
 public:
  explicit PluginCommands(const std::string& file) : file_(file) {}
  CommandTable& table() { return engine_.commands(); }
  void Load(const std::vector<std::string>& libraries) {
    for (const std::string& lib : libraries) {
      int code = plugins_.LoadPlugIn(FromNativePath(lib), nullptr, FromNativePath(fs::path(lib).filename().string()));
      std::string name = FromNativePath(fs::path(lib).filename().string());
      std::string text = code == kPluginWindows ? name + ": a Windows library, whose commands cannot be known here"
                                                : PluginLoadMessage(code, name);
      if (!text.empty()) PluginAlert(text);
    }
  }
  void PluginAlert(const std::string& text) override {
    std::string line = text;
    for (char& ch : line)
      if (ch == '\r' || ch == '\n') ch = ' ';
    std::fprintf(stderr, "ludora-tool check: %s: %s\n", file_.c_str(), AnsiToUtf8(line).c_str());
  }

 private:
  std::string file_;
  ScriptEngine engine_{*this};
  PluginManager plugins_{engine_, *this};
};

// Distance between two keys counting a swap of neighbours as one edit (WINDOWSTLYE=).
int KeyDistance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const int cost = AnsiUpperChar(static_cast<unsigned char>(a[i - 1])) == AnsiUpperChar(static_cast<unsigned char>(b[j - 1])) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

// The known key closest to an unknown one, when it is close enough to be a slip.
std::string_view ClosestKey(std::string_view key) {
  std::string_view best;
  int bestDistance = 3;
  for (std::span<const KeyDef> defs : {PublicationKeyDefs(), PageKeyDefs(), ObjectKeyDefs()})
    for (const KeyDef& def : defs) {
      int distance = KeyDistance(key, def.key);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = def.key;
      }
    }
  return best;
}

// Reports and counts the problems.
class Report {
 public:
  explicit Report(const Input& in) : in_(in) {}
  int problems = 0;

  void At(int fileLine, const std::string& text) {
    ++problems;
    std::string line = in_.fileName + (fileLine > 0 ? ":" + std::to_string(fileLine) : std::string()) + ": " + text + "\n";
    std::fputs(AnsiToUtf8(line).c_str(), stdout);
  }

 private:
  const Input& in_;
};

// The lines of the text that hold each key's values, in text order: a script found in the model
// is given the line of the next unclaimed value equal to it under one of its keys.
class ValueLines {
 public:
  void Add(std::string_view key, std::string value, int line) {
    lines_[{AnsiUpperCase(key), std::move(value)}].push_back(line);
  }
  int Claim(const std::vector<std::string_view>& keys, const std::string& value) {
    int best = 0;
    std::deque<int>* from = nullptr;
    for (std::string_view key : keys) {
      auto it = lines_.find({AnsiUpperCase(key), value});
      if (it == lines_.end() || it->second.empty()) continue;
      if (!from || it->second.front() < best) {
        best = it->second.front();
        from = &it->second;
      }
    }
    if (from) from->pop_front();
    return best;
  }

 private:
  std::map<std::pair<std::string, std::string>, std::deque<int>> lines_;
};

// Reads the text line by line: unknown keys are reported, the values of known text keys noted.
void ScanKeys(const Input& in, Report& report, ValueLines& values) {
  KeyTable table;
  BuildPublicationKeyTable(table);
  MemorySource source(in.text);
  KeyLineReader reader(source, table);
  KeyLine line;
  for (int number = 1; reader.ReadKeyLine(line); ++number) {
    if (line.key.empty()) continue;
    const KeyDef* def = table.Find(line.key);
    if (!def) {
      std::string text = "unknown key " + std::string(line.key);
      std::string_view close = ClosestKey(line.key);
      if (!close.empty()) text += " (" + std::string(close) + "?)";
      report.At(in.FileLine(number), text);
    } else if (def->type == KeyType::kText) {
      values.Add(def->key, ScriptText(line.text), number);
    }
  }
}

// The keys of the text an object's property comes from.
std::vector<std::string_view> ObjectKeysOf(int type, std::string_view property) {
  std::vector<std::string_view> keys;
  for (const ObjectKeyRule& rule : ObjectKeyRules()) {
    if (rule.property != property || !(rule.kinds & (1u << type))) continue;
    for (const KeyDef& def : ObjectKeyDefs())
      if (def.number == rule.key) keys.push_back(def.key);
  }
  return keys;
}

class Checker {
 public:
  Checker(Input& in, const ScriptCheckContext& ctx, Report& report, ValueLines& values)
      : in_(in), files_(in.Files()), ctx_(ctx), report_(report), values_(values) {}
  int scripts = 0;

  void Script(const std::string& where, const std::vector<std::string_view>& keys, std::string_view script) {
    if (script.empty()) return;
    ++scripts;
    const int line = values_.Claim(keys, std::string(script));
    for (const ScriptIssue& i : CheckScript(script, ctx_))
      report_.At(in_.FileLine(line, i.line), where + ", line " + std::to_string(i.line) + ": " + i.message);
  }

  void Menu(const std::string& title, const std::vector<MenuItem>& items) {
    ForEachMenuItem(items, [&](const MenuItem& m, std::size_t) {
      Script(title + " item \"" + m.name + "\", MENUACTION", {"MENUACTION="}, m.action);
      return true;
    });
  }

  void Objects(const std::string& page, const std::vector<std::unique_ptr<ObjectDesc>>& objects,
               const std::unordered_set<std::string_view>& scriptProps,
               const std::unordered_set<std::string_view>& fileProps) {
    ForEachObjectDesc(objects, [&](const ObjectDesc& o, std::size_t) {
      for (const auto& [name, v] : o.props) {
        if (v.kind != PropValue::Kind::kText) continue;
        const std::string where = page + ", object \"" + o.name() + "\", " + std::string(name);
        if (scriptProps.count(name)) Script(where, ObjectKeysOf(o.type, name), v.s);
        else if (fileProps.count(name)) File(where, ObjectKeysOf(o.type, name), v.s);
      }
      return true;
    });
  }

  // A file that the publication names and the player would not find: it shows an empty object.
  void File(const std::string& where, const std::vector<std::string_view>& keys, const std::string& name) {
    const int line = values_.Claim(keys, name);
    // Names made of variables are known only when the publication runs; addresses are not files.
    if (Trim(name).empty() || name.find('[') != std::string::npos || name.find("://") != std::string::npos) return;
    if (files_.LocateFile(name).found) return;
    report_.At(in_.FileLine(line), where + ": the file \"" + name + "\" is neither in the publication nor beside it");
  }

 private:
  const Input& in_;
  Container& files_;
  const ScriptCheckContext& ctx_;
  Report& report_;
  ValueLines& values_;
};

}  // namespace

int Check(const Args& args) {
  if (args.size() != 1) return Failure(kUsage);
  const std::string& file = args[0];
  Input in;
  if (!ReadInput(file, in)) return kCannotCheck;

  Report report(in);
  ValueLines values;
  ScanKeys(in, report, values);

  Publication pub;
  ReadOptions options;
  options.publicationMode = in.publicationMode;
  ReadResult r = ReadPublicationText(in.text, pub, options);
  if (!r.loaded) report.At(0, "the player does not accept this publication text: " + r.error);
  // What the reader left out, in the words the player and the other commands use.
  for (const std::string& w : r.warnings)
    std::fprintf(stderr, "ludora-tool check: %s: %s\n", file.c_str(), AnsiToUtf8(w).c_str());
  // Objects of no kind: the player makes nothing of them, and their keys change another object.
  for (const UnknownObjectType& u : r.unknownTypes) report.At(in.FileLine(u.line), u.Describe());

  PluginCommands plugins(file);
  plugins.Load(in.plugins);
  ScriptCheckContext ctx;
  ctx.commands = &plugins.table();
  ctx.functionParams = [&in](std::string_view name) {
    std::string text;
    if (!in.ReadFile(name, text)) return -1;
    FunctionFile f;
    if (!ParseFunctionFile(text, f)) return -2;
    return static_cast<int>(f.params.size());
  };
  ctx.subroutines = pub.settings.subroutineAction;
  ctx.pageExists = [&pub](std::string_view name) { return pub.FindPageByName(name) > 0; };
  // Action scripts of objects (ClickAction, DropAction...). Texts and hints travel like scripts
  // but are captions and list items, not commands.
  std::unordered_set<std::string_view> scriptProps;
  std::unordered_set<std::string_view> fileProps;  // pictures, sounds, texts, movies
  for (const ObjectKeyRule& rule : ObjectKeyRules()) {
    if (rule.rule == PropRule::kScript && rule.property.ends_with("Action")) scriptProps.insert(rule.property);
    if (rule.rule == PropRule::kFile) fileProps.insert(rule.property);
  }

  Checker k(in, ctx, report, values);
  const PublicationSettings& s = pub.settings;
  const std::pair<const char*, const std::string*> pubScripts[] = {
      {"STARTUPACTION=", &s.startupAction},       {"SHUTDOWNACTION=", &s.shutdownAction},
      {"ACTIVATEACTION=", &s.activateAction},     {"DEACTIVATEACTION=", &s.deactivateAction},
      {"PAGECHANGEACTION=", &s.pageChangeAction}, {"RETURNACTION=", &s.returnAction},
      {"SUBROUTINEACTION=", &s.subroutineAction},
  };
  for (const auto& [key, text] : pubScripts) {
    std::string_view name(key);
    k.Script("publication, " + std::string(name.substr(0, name.size() - 1)), {name}, *text);
  }
  if (pub.mainMenu) k.Menu("main menu", pub.mainMenu->items);
  if (pub.trayMenu) k.Menu("tray menu", pub.trayMenu->items);
  for (std::size_t i = 0; i < pub.pages.size(); ++i) {
    const PageDesc& p = pub.pages[i];
    std::string where = i == 0 ? std::string("master page") : "page \"" + p.name + "\"";
    k.Script(where + ", EnterAction", {"PGENTERACTION="}, p.enterAction);
    k.Script(where + ", ExitAction", {"PGEXITACTION="}, p.exitAction);
    if (p.backgroundStyle == 2) k.File(where + ", WallpaperFile", {"PAGEWALLPAPER="}, p.wallpaperFile);
    k.Objects(where, p.objects, scriptProps, fileProps);
  }
  // One line in every case, so that a clean publication is seen to have been checked.
  std::string summary = file + ": " + std::to_string(pub.pages.size() > 0 ? pub.pages.size() - 1 : 0) + " page(s), " +
                        std::to_string(k.scripts) + " script(s) checked, ";
  summary += report.problems ? std::to_string(report.problems) + " problem(s) found" : std::string("no problem found");
  std::printf("%s\n", summary.c_str());
  std::fflush(stdout);
  return report.problems ? 1 : 0;
}

}  // namespace ludora::tool
