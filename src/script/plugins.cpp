/*
 * Loads native plug-in libraries, registers the commands and transition effects they declare, and
 * calls back into them when scripts use those commands. LoadPlugIn opens the library and runs its
 * init entry under a fault guard. It then looks up the optional entry points in either the current
 * or the older underscore naming and hands the plug-in the C callbacks, which reach the engine,
 * the host and the plug-in being loaded through file-level globals set by the constructor. Execute
 * turns a command's parameters into malloc'd C strings for the plug-in. RenderEffect and
 * NotifyPlugins forward to the loaded libraries, while Windows libraries are only recorded and
 * reported by ReportWindowsLibraries.
 */
#include "script/plugins.h"

#include <dlfcn.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/actioneval.h"
#include "script/datafiles.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/messages.h"

namespace ludora {

// One loaded library: its handle, the name its init entry gave, its command group and the entry
// points found through Entry. A library's exec entry is stored in exec or in olderExec, depending
// on older, never in both.
struct PluginManager::Plugin {
  std::string name;
  std::string file;
  void* handle = nullptr;
  bool older = false;  // "_ldInitPlugIn" naming
  // Set when the older init entry was found under its "@" name; Entry then appends "@" and the
  // argument byte count to every later lookup.
  bool decorated = false;
  CommandGroup* group = nullptr;
  ldExecActionEntry exec = nullptr;
  LD_STD_ExecActionEntry olderExec = nullptr;
  ldMessageEntry message = nullptr;
  void* renderEx = nullptr;
  void* render = nullptr;
  // Kept, never called.
  void* editAction = nullptr;
  void* editEffect = nullptr;
  void* about = nullptr;
  // An effect number and name as registered through CbAddEffect; RenderEffect matches by name and
  // passes the number back to the plug-in.
  struct Effect {
    int number;
    std::string name;
  };
  std::vector<Effect> effects;
};

namespace {

// The callbacks are plain C functions: they reach the manager and the plug-in being loaded
// through these (one player a process, everything on the interface thread).
PluginManager* gManager = nullptr;
ScriptEngine* gEngine = nullptr;
// Set only while LoadPlugIn runs the register entries, so CbAddCommand and CbAddEffect ignore
// calls at any other time.
PluginManager::Plugin* gLoading = nullptr;
PluginHost* gHost = nullptr;

// Texts handed across are released with free (in CbInterface and Execute), so they are allocated
// with malloc here. Returns null when the allocation fails.
char* CopyText(std::string_view s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (!p) return nullptr;
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

// --- Guard of the initialisation: a fault jumps back to the loader.
sigjmp_buf gFaultJump;
// Marks that gFaultJump holds a live jump target; volatile sig_atomic_t so the handler sees the
// value last written by Guarded.
volatile sig_atomic_t gGuarded = 0;
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// Inside a guarded call the fault jumps back to Guarded's sigsetjmp with sig as its value. Outside
// one, the default action is restored and the signal raised again, so the process ends as it would
// without this handler.
void OnFault(int sig) {
  if (gGuarded) {
    gGuarded = 0;
    siglongjmp(gFaultJump, sig);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Runs f; false when it faulted (f is then abandoned where it stood).
template <class F>
bool Guarded(F&& f) {
  struct sigaction sa {};
  struct sigaction old[std::size(kFaultSignals)];
  sa.sa_handler = OnFault;
  sigemptyset(&sa.sa_mask);
  // SA_NODEFER leaves the signal unblocked while the handler runs. The handler never returns
  // normally because it jumps out with siglongjmp.
  sa.sa_flags = SA_NODEFER;
  // The previous handlers are saved in old and put back below, whether f returned or faulted.
  for (std::size_t i = 0; i < std::size(kFaultSignals); ++i) sigaction(kFaultSignals[i], &sa, &old[i]);
  bool ok = false;
  // sigsetjmp returns 0 on the direct call and the signal number when OnFault jumps back, so ok
  // stays false only on the fault path.
  if (sigsetjmp(gFaultJump, 1) == 0) {
    gGuarded = 1;
    f();
    ok = true;
  }
  gGuarded = 0;
  for (std::size_t i = 0; i < std::size(kFaultSignals); ++i) sigaction(kFaultSignals[i], &old[i], nullptr);
  return ok;
}

// --- Callbacks given to the plug-ins.
extern "C" {

// count serves as both the minimum and the maximum parameter count. A null kinds array gives every
// parameter the kind with value 1, and values outside 1 to 9 become Text. Number 0 and a null name
// are dropped silently; too many parameters are dropped with a message.
void CbAddCommand(int number, const char* name, const char* hint, const unsigned char* kinds, int count) {
  if (!gLoading || !gLoading->group || !gEngine || number == 0 || !name) return;
  if (count < 0 || count > kMaxParams) {
    std::fprintf(stderr, "plug-in %s: command %s with %d parameters not registered (at most %d)\n",
                 AnsiToUtf8(gLoading->name).c_str(), AnsiToUtf8(name).c_str(), count, kMaxParams);
    return;
  }
  ParamKind k[kMaxParams] = {};
  for (int i = 0; i < count; ++i) {
    int v = kinds ? kinds[i] : 1;
    k[i] = v >= 1 && v <= 9 ? static_cast<ParamKind>(v) : ParamKind::Text;
  }
  gEngine->commands().Register(*gLoading->group, number, name, k, count, count);
}

void CbAddFile(const char*) {}

// A bare name is wrapped in brackets first, so "Score" and "[Score]" read the same variable.
// *value is null after any failure and otherwise holds a malloc'd copy.
ldBool CbGetVariable(const char* name, char** value) {
  if (!value) return 0;
  *value = nullptr;
  if (!gEngine || !name) return 0;
  std::string n = name;
  if (n.empty() || n.front() != '[') n = "[" + n + "]";
  *value = CopyText(gEngine->vars().GetVariableValue(n));
  return *value != nullptr;
}

// The name is passed on as given, without the brackets CbGetVariable adds; a null value sets an
// empty text.
void CbSetVariable(const char* name, const char* value) {
  if (gEngine && name) gEngine->vars().SetVariable(name, value ? value : "");
}

void CbRunScript(const char* script) {
  if (gEngine && script) gEngine->RunAction(script, 0, kEventPlugin, 27, {});
}

// Lines are joined with CR LF and no separator at the end; an empty list gives an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// *text is an in-out buffer. The plug-in's input is copied and freed first, even when the call
// then fails, and the answer replaces it as a new malloc'd copy. An empty answer (the alert case,
// unknown codes, nothing rendered) returns 0 with *text null.
ldBool CbInterface(int code, char** text) {
  std::string in;
  if (text && *text) {
    in = *text;
    std::free(*text);
    *text = nullptr;
  }
  if (!gManager || !gHost || !text) return 0;
  std::string answer;
  switch (code) {
    case LD_IF_PAGE_TITLES: answer = JoinLines(gHost->PageTitles()); break;
    case LD_IF_SUBROUTINES: {
      std::vector<std::string> names = gHost->SubroutineNames();
      std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
      answer = JoinLines(names);
      break;
    }
    case LD_IF_VERSION: answer = "571.0"; break;
    case LD_IF_OBJECT: answer = gHost->ObjectWindow(in); break;
    case LD_IF_ALERT: gHost->PluginAlert(in); break;
    case LD_IF_RENDER_PAGE:
      // The image pointer is passed as the decimal text of its address.
      if (const ldImage* img = gHost->RenderPage(in))
        answer = std::to_string(reinterpret_cast<std::uintptr_t>(img));
      break;
    default: break;
  }
  if (answer.empty()) return 0;
  *text = CopyText(answer);
  return *text != nullptr;
}

// An ldStream over an in-memory copy of an embedded file; api.player points back to the owning
// MemoryStream so the C callbacks can find it.
struct MemoryStream {
  ldStream api;
  std::string data;
  long long pos = 0;
};

// Copies at most the bytes left after pos, and reads 0 at or past the end or for a count of 0 or
// less. E.g. size 10, pos 8, count 5 reads 2 bytes and leaves pos at 10.
long StreamRead(ldStream* s, void* buffer, long count) {
  auto* m = static_cast<MemoryStream*>(s->player);
  if (count <= 0 || m->pos >= static_cast<long long>(m->data.size())) return 0;
  long n = static_cast<long>(std::min<long long>(count, static_cast<long long>(m->data.size()) - m->pos));
  std::memcpy(buffer, m->data.data() + m->pos, static_cast<std::size_t>(n));
  m->pos += n;
  return n;
}

// Origin 0 counts from the start, 1 from pos, and any other value from the end. Seeking past the
// end is allowed and later reads return 0. A negative target returns -1 and leaves pos unchanged.
long long StreamSeek(ldStream* s, long long offset, int origin) {
  auto* m = static_cast<MemoryStream*>(s->player);
  long long base = origin == 0 ? 0 : origin == 1 ? m->pos : static_cast<long long>(m->data.size());
  long long to = base + offset;
  if (to < 0) return -1;
  m->pos = to;
  return to;
}

long long StreamSize(ldStream* s) { return static_cast<long long>(static_cast<MemoryStream*>(s->player)->data.size()); }

// Deletes the whole MemoryStream, so the ldStream pointer is invalid after release.
void StreamRelease(ldStream* s) { delete static_cast<MemoryStream*>(s->player); }

ldBool CbOpenStream(const char* fileName, ldStream** stream) {
  if (!stream) return 0;
  *stream = nullptr;
  if (!gEngine || !fileName) return 0;
  // The unique_ptr frees the stream when the file cannot be read; ownership passes to the plug-in
  // only on success and ends with its release call.
  auto m = std::make_unique<MemoryStream>();
  if (!gEngine->host().ReadEmbeddedFile(fileName, m->data)) return 0;
  m->api.read = StreamRead;
  m->api.seek = StreamSeek;
  m->api.size = StreamSize;
  m->api.release = StreamRelease;
  m->api.player = m.get();
  *stream = &m.release()->api;
  return 1;
}

// Duplicate names are kept; RenderEffect uses the first plug-in and effect whose name matches.
void CbAddEffect(int number, const char* name) {
  if (gLoading && name) gLoading->effects.push_back({number, name});
}

}  // extern "C"


// The entry called base in the plug-in's naming; argBytes: the decoration of the older one.
void* Entry(const PluginManager::Plugin& p, const char* base, int argBytes) {
  // In the older naming, base "ldMessage" with 8 becomes "_ldMessage@8" when decorated, else
  // "_ldMessage"; the current naming looks up base unchanged.
  std::string n = base;
  if (p.older) {
    n = "_" + n;
    if (p.decorated) n += "@" + std::to_string(argBytes);
  }
  return ::dlsym(p.handle, n.c_str());
}

// A Windows library (PE: "MZ" then the "PE\0\0" signature).
bool IsWindowsLibrary(const std::string& native) {
  // A file that cannot be opened is not counted as a Windows library, so LoadPlugIn goes on to
  // dlopen it.
  FILE* f = std::fopen(native.c_str(), "rb");
  if (!f) return false;
  unsigned char head[64] = {};
  std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n >= 2 && head[0] == 'M' && head[1] == 'Z';
}

}  // namespace

// The message is the file name, a \r, then the text; codes without a text, success included, give
// an empty string.
std::string PluginLoadMessage(int code, std::string_view file) {
  const char* text = nullptr;
  switch (code) {
    case kPluginNoFile: text = "Ce fichier n'existe pas !"; break;
    case kPluginNotPlugin: text = "Ce n'est pas un module externe (Plug-in) de Ludora !"; break;
    case kPluginInstalled: text = "Ce module externe (Plug-in) est d\xE9j\xE0 install\xE9 !"; break;
    case kPluginNameTaken:
      text = "Ce nom de module externe (Plug-in) entre en conflit avec un module d\xE9j\xE0 install\xE9.\r"
             "Veuillez contacter son vendeur.";
      break;
    case kPluginCannotLoad: text = "Impossible de charger ce module externe (Plug-in) !"; break;
    default: return {};
  }
  return std::string(file) + "\r" + text;
}

// Points the callback globals at this manager, so a later manager takes them over; the destructor
// clears them only while they still point here.
PluginManager::PluginManager(ScriptEngine& engine, PluginHost& host) : engine_(engine), host_(host) {
  gManager = this;
  gEngine = &engine;
  gHost = &host;
}

PluginManager::~PluginManager() {
  UnloadAll();
  if (gManager == this) {
    gManager = nullptr;
    gEngine = nullptr;
    gHost = nullptr;
  }
}

// Returns a kPlugin code. The checks run in this order: the file exists, no group already has this
// library, the file is not a Windows library (which is only recorded), dlopen succeeds, an init
// entry exists and does not fault, and it gives a non-blank name that no group already has. Only
// after all of these is a group added and the callbacks registered.
int PluginManager::LoadPlugIn(const std::string& path, void* window, const std::string& name) {
  const std::string native = NativeFileName(path);
  if (!FileExistsNative(native)) return kPluginNoFile;
  if (engine_.commands().FindGroupByLibrary(path)) return kPluginInstalled;
  if (IsWindowsLibrary(native)) {
    windowsLibraries_.emplace_back(path, name.empty() ? ExtractFileName(path) : name);
    return kPluginWindows;
  }

  auto p = std::make_unique<Plugin>();
  p->file = path;
  {
    // The library's folder is the current one while it loads (it may open files beside it).
    char saved[4096];
    // The saved folder is restored only when it was read and the chdir into the library's folder
    // succeeded.
    bool haveSaved = ::getcwd(saved, sizeof saved) != nullptr;
    std::string folder = ExtractFileDir(native);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) folder.clear();
    p->handle = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror is read before the chdir back, so its text belongs to the dlopen call.
    const char* why = p->handle ? nullptr : ::dlerror();
    if (haveSaved && !folder.empty() && ::chdir(saved) != 0) std::perror("chdir");
    if (!p->handle) {
      host_.PluginAlert(why ? why : "dlopen");
      return kPluginCannotLoad;
    }
  }
  // The current naming is tried first. Failing that, the library counts as older: the decorated
  // name with 16 argument bytes is tried before the plain one, and the result fixes how Entry
  // names every later lookup.
  void* init = ::dlsym(p->handle, "ldInitPlugIn");
  if (!init) {
    p->older = true;
    p->decorated = true;
    init = ::dlsym(p->handle, "_ldInitPlugIn@16");
    if (!init) {
      p->decorated = false;
      init = ::dlsym(p->handle, "_ldInitPlugIn");
    }
  }
  if (!init) {
    ::dlclose(p->handle);
    return kPluginNotPlugin;
  }

  char* given = nullptr;
  char* extra1 = nullptr;
  char* extra2 = nullptr;
  // The init entry may fill three texts, all released with free; only the first, the plug-in's
  // name, is kept.
  bool ok = Guarded([&] { reinterpret_cast<ldInitPlugInEntry>(init)(window, &given, &extra1, &extra2); });
  if (!ok) {
    // Left loaded: what it did before it failed is unknown.
    p->handle = nullptr;
    return kPluginCannotLoad;
  }
  std::free(extra1);
  std::free(extra2);
  p->name = given ? given : "";
  std::free(given);
  if (TrimView(p->name).empty()) {
    ::dlclose(p->handle);
    return kPluginNotPlugin;
  }
  // The name is checked before AddGroup, so two libraries cannot share a group name.
  if (engine_.commands().FindGroup(p->name)) {
    ::dlclose(p->handle);
    return kPluginNameTaken;
  }
  CommandGroup& group = engine_.commands().AddGroup(p->name, path);
  p->group = &group;
  // One lookup serves both conventions; for an older library the entry moves to olderExec, which
  // Execute calls without the count argument.
  p->exec = reinterpret_cast<ldExecActionEntry>(Entry(*p, "ldExecAction", 8));
  if (p->older) {
    p->olderExec = reinterpret_cast<LD_STD_ExecActionEntry>(reinterpret_cast<void*>(p->exec));
    p->exec = nullptr;
  }
  p->message = reinterpret_cast<ldMessageEntry>(Entry(*p, "ldMessage", 8));
  p->editAction = Entry(*p, "ldEditAction", 8);
  p->about = Entry(*p, "ldAbout", 0);
  auto* regScript = reinterpret_cast<ldRegisterScriptProcessorEntry>(Entry(*p, "ldRegisterScriptProcessor", 4));
  auto* regInterface = reinterpret_cast<ldRegisterInterfaceAccessEntry>(Entry(*p, "ldRegisterInterfaceAccess", 4));
  auto* regStream = reinterpret_cast<ldRegisterStreamAccessEntry>(Entry(*p, "ldRegisterStreamAccess", 4));
  auto* regEffect = reinterpret_cast<ldRegisterEffectEntry>(Entry(*p, "ldRegisterEffect", 4));
  auto* regPlugin = reinterpret_cast<ldRegisterPlugInEntry>(Entry(*p, "ldRegisterPlugIn", 16));

  Plugin* raw = p.get();
  gLoading = raw;
  // The register entries run under the guard with gLoading set, so commands and effects added
  // through the callbacks attach to this plug-in. A fault removes the group, together with any
  // commands already registered in it.
  ok = Guarded([&] {
    if (regScript) regScript(CbRunScript);
    if (regInterface) regInterface(CbInterface);
    if (regStream) regStream(CbOpenStream);
    if (regEffect) {
      regEffect(CbAddEffect);
      // The render entries are looked up only when the plug-in registers effects; the plain render
      // entry is a fallback when the extended one is missing.
      raw->renderEx = Entry(*raw, "ldRenderEffectEx", 40);
      if (!raw->renderEx) raw->render = Entry(*raw, "ldRenderEffect", 32);
      raw->editEffect = Entry(*raw, "ldEditEffect", 8);
    }
    if (regPlugin) regPlugin(CbAddCommand, CbAddFile, CbGetVariable, CbSetVariable);
  });
  gLoading = nullptr;
  if (!ok) {
    engine_.commands().RemoveGroup(&group);
    return kPluginCannotLoad;
  }
  // raw stays valid after the move because plugins_ then owns the same heap object.
  group.execute = [this, raw](TActionEval& e) { Execute(*raw, e); };
  plugins_.push_back(std::move(p));
  return kPluginLoaded;
}

// Words that scripts use but no group knows are registered without a handler, in one group named
// after the first Windows library, each taking 0 to kMaxParams Text parameters. Each recorded
// library then gets an alert listing those words. The list is emptied at the end, so a second call
// does nothing.
void PluginManager::ReportWindowsLibraries() {
  if (windowsLibraries_.empty()) return;
  std::vector<std::string> words = host_.UnknownCommandWords();
  if (!words.empty()) {
    // Rows without a handler: a script using them hears that they are not available here and
    // goes on.
    CommandGroup& g = engine_.commands().AddGroup(windowsLibraries_.front().first, windowsLibraries_.front().first);
    ParamKind kinds[kMaxParams];
    std::fill(std::begin(kinds), std::end(kinds), ParamKind::Text);
    for (const std::string& w : words) engine_.commands().Register(g, 1, w, kinds, 0, kMaxParams);
  }
  for (const auto& [path, name] : windowsLibraries_) {
    std::string text = "Le module externe (Plug-in) \"" + name +
                       "\" est une biblioth\xE8que Windows : il ne peut pas \xEAtre charg\xE9 sur ce syst\xE8me.";
    if (!words.empty()) {
      text += "\rCommandes non disponibles : ";
      for (std::size_t i = 0; i < words.size(); ++i) text += (i ? ", " : "") + words[i];
      text += ".";
    }
    host_.PluginAlert(text);
  }
  windowsLibraries_.clear();
}

// A plug-in without an exec entry only sets the last error. Non-blank file and data-file
// parameters are resolved by the host before being copied, and every copy is freed after the call,
// also when the plug-in throws.
void PluginManager::Execute(Plugin& p, TActionEval& e) {
  if (!p.exec && !p.olderExec) {
    e.vars().SetLastError(NotAvailableMessage(e.record().name));
    return;
  }
  const CommandRecord& rec = e.record();
  const int n = e.paramCount();
  char* params[kMaxParams] = {};
  for (int i = 0; i < n; ++i) {
    std::string v = e.param(i + 1);
    if ((rec.kinds[i] == ParamKind::FileName || rec.kinds[i] == ParamKind::DataFile) && !TrimView(v).empty())
      v = host_.ResolveFile(v);
    params[i] = CopyText(v);
  }
  try {
    // The params array is always kMaxParams long, with the unused slots null.
    if (p.exec) p.exec(rec.number, params, kMaxParams - 1);
    else p.olderExec(rec.number, params);
  } catch (const std::exception& x) {
    host_.PluginError(x.what());
  } catch (...) {
    host_.PluginError("Erreur dans le module externe " + p.name);
  }
  for (int i = 0; i < n; ++i) std::free(params[i]);
}

// Groups are removed first, so no command can still reach a closed library. Libraries close in
// reverse load order; one whose init faulted has a null handle and stays loaded.
void PluginManager::UnloadAll() {
  engine_.commands().RemovePluginGroups();
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it)
    if ((*it)->handle) ::dlclose((*it)->handle);
  plugins_.clear();
}

void PluginManager::NotifyPlugins(int code, int value) {
  for (std::size_t i = 0; i < plugins_.size(); ++i)  // a message may not unload plug-ins
    if (plugins_[i]->message) plugins_[i]->message(code, value);
}

// Both names are trimmed and compared with AnsiSameText.
bool PluginManager::HasEffect(std::string_view name) const {
  for (const auto& p : plugins_)
    for (const auto& e : p->effects)
      if (AnsiSameText(TrimView(e.name), TrimView(name))) return true;
  return false;
}

// Only the first effect whose trimmed name matches is rendered. The extended entry, which also
// gets the previous image and the option, wins over the plain one, and the older convention takes
// the rectangle as four integers in a different argument order. Returns false for an unknown name
// or a plug-in without a render entry.
bool PluginManager::RenderEffect(std::string_view name, const ldImage& previous, const ldImage& next,
                                 const std::string& speed, int option, const ldRect& rect, ldTarget& target) {
  for (const auto& p : plugins_) {
    for (const auto& e : p->effects) {
      if (!AnsiSameText(TrimView(e.name), TrimView(name))) continue;
      if (p->renderEx) {
        if (p->older)
          return reinterpret_cast<LD_STD_RenderEffectExEntry>(p->renderEx)(e.number, &previous, &next, &target, rect.left,
                                                                           rect.top, rect.right, rect.bottom, option,
                                                                           speed.c_str()) != 0;
        return reinterpret_cast<ldRenderEffectExEntry>(p->renderEx)(e.number, &previous, &next, speed.c_str(), option,
                                                                    &rect, &target) != 0;
      }
      if (p->render) {
        if (p->older)
          return reinterpret_cast<LD_STD_RenderEffectEntry>(p->render)(e.number, &next, &target, rect.left, rect.top,
                                                                       rect.right, rect.bottom, speed.c_str()) != 0;
        return reinterpret_cast<ldRenderEffectEntry>(p->render)(e.number, &next, &target, speed.c_str(), &rect) != 0;
      }
      return false;
    }
  }
  return false;
}

}  // namespace ludora
