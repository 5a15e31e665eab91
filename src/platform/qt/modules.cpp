/*
 * Loads the optional web, JavaScript and media modules from shared libraries only when first
 * needed, and wraps each in a service that forwards calls once loading has succeeded. Each
 * Available answer is worked out from whether the module file exists, and cached, until the module
 * is really loaded; after that it comes from the module. The first missing module is reported once
 * on standard error and through the notice handler. Running as root without the sandbox turned off
 * blocks the web module. SetModuleNoticeHandler must be called before the first notice for the
 * message to reach the handler.
 */
#include "platform/qt/modules.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <utility>

#include "platform/core/player_files.h"
#include "platform/core/shared_library.h"
#include "platform/qt/player_files.h"

namespace ludora {

namespace {
// Declared here because SetModuleNoticeHandler uses it before its definition below.
std::function<void(const std::string&, bool)>& NoticeHandler();
}  // namespace

// This is the French message for the reader, naming the package and the apt command that installs
// it.
std::string MissingPlayerFilesText() {
  return std::string("Ce programme a besoin du paquet \xAB ") + kPlayerPackageName +
         " \xBB pour les sons, les vid\xE9os, les pages Web, les animations Flash et le JavaScript. Installez-le "
         "(apt install " + kPlayerPackageName + "), puis relancez le programme.";
}

std::string WebEngineAsRootText() {
  return "Les pages Web et les animations Flash ne peuvent pas s'afficher : le programme fonctionne en tant "
         "qu'administrateur (root), et le moteur Web refuse d'y d\xE9marrer avec sa protection. Lancez le "
         "programme sous un autre utilisateur. Le reste de la publication fonctionne normalement.";
}

// The sandbox counts as off if QTWEBENGINE_DISABLE_SANDBOX is set to any value, if --no-sandbox is
// an exact space-separated token of QTWEBENGINE_CHROMIUM_FLAGS, or if it is one of the program's
// arguments.
bool WebEngineSandboxDisabled(const QStringList& arguments) {
  if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return true;
  if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' ')).contains(QStringLiteral("--no-sandbox")))
    return true;
  return arguments.contains(QStringLiteral("--no-sandbox"));
}

// Replaces any earlier handler. An empty function disables the box, leaving only standard error.
void SetModuleNoticeHandler(std::function<void(const std::string&, bool)> handler) {
  NoticeHandler() = std::move(handler);
}

namespace {

// A module's file: in LUDORA_MODULE_DIR, else in the first folder of the player's modules that
// has it (platform/core/player_files.h); empty when none has.
QString ModulePath(const char* name) {
  // For example, the name "web" gives libludora_web.so.
  const std::string file = std::string("libludora_") + name + ".so";
  const QString dir = qEnvironmentVariable("LUDORA_MODULE_DIR");
  // A set LUDORA_MODULE_DIR is used without checking that the file is there; ModulePresent and
  // OpenModule check it.
  if (!dir.isEmpty()) return dir + "/" + QString::fromStdString(file);
  const std::string found = FirstFolderWith(ModuleFolders(ProgramFolder()), file);
  return found.empty() ? QString() : QString::fromStdString(found + "/" + file);
}

bool ModulePresent(const char* name) {
  const QString path = ModulePath(name);
  return !path.isEmpty() && QFileInfo::exists(path);
}

// The handler lives as a function-local static, so it exists whenever it is first asked for and
// starts empty.
std::function<void(const std::string&, bool)>& NoticeHandler() {
  static std::function<void(const std::string&, bool)> handler;
  return handler;
}

// A module that is not there at all: the player's files are not installed (a packed program on a
// machine without the package). Said once, whichever module was missed first; whileDrawing: asked
// while a page paints, where no box may open before the paint ends.
void NoticeMissingModule(const char* name, bool whileDrawing = false) {
  // One flag is shared by every module, so only the first missing module produces a message.
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(stderr,
               "%s module: not found beside the program nor where the player is installed: sound, video, web "
               "pages, Flash and JavaScript need the \"%s\" package (apt install %s)\n",
               name, kPlayerPackageName, kPlayerPackageName);
  if (NoticeHandler()) NoticeHandler()(MissingPlayerFilesText(), whileDrawing);
}

// The web engine's sandbox does not start for root: the engine would then end the whole process
// at its first view. Web pages and Flash movies stay empty instead (the engine is never opened)
// and the reader learns why once, on standard error and in a box. Whoever must run the player as
// root and accepts web pages without the sandbox sets QTWEBENGINE_DISABLE_SANDBOX=1.
bool WebEngineRefused(bool whileDrawing) {
  // The root check, which looks at both real and effective ids, runs once at first call and its
  // result holds for the process's life.
  static const bool refused = (::getuid() == 0 || ::geteuid() == 0) &&
                              !WebEngineSandboxDisabled(QCoreApplication::arguments());
  if (!refused) return false;
  static bool told = false;
  if (!told) {
    told = true;
    std::fputs("web module: the player runs as root, where the web engine's sandbox cannot start: web pages and "
               "Flash movies stay empty (run the player as another user, or set QTWEBENGINE_DISABLE_SANDBOX=1 to "
               "run the web engine without its sandbox)\n",
               stderr);
    if (NoticeHandler()) NoticeHandler()(WebEngineAsRootText(), whileDrawing);
  }
  return true;
}

// Opened once; why it could not be goes to standard error once.
const SharedLibrary& OpenModule(const char* name) {
  // The module's path is looked up anew on each call, but OpenModule runs only once per module
  // through the statics below.
  const QString path = ModulePath(name);
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    NoticeMissingModule(name);
    // A library made from no path is returned when the file is absent, so callers always get a
    // reference.
    return *new SharedLibrary({});  // nothing opened
  }
  // Deliberately never deleted, so functions taken from the library stay valid until exit.
  auto* module = new SharedLibrary({path.toLocal8Bit().constData()});  // for the process's life
  if (!module->loaded()) std::fprintf(stderr, "%s module: %s\n", name, module->error().c_str());
  return *module;
}

const SharedLibrary& WebModule() {
  // The static reference is initialised on the first call only.
  static const SharedLibrary& module = OpenModule("web");
  return module;
}

const SharedLibrary& JsModule() {
  static const SharedLibrary& module = OpenModule("js");
  return module;
}

const SharedLibrary& MediaModule() {
  static const SharedLibrary& module = OpenModule("media");
  return module;
}

}  // namespace

OnDemandFlashPlayer::OnDemandFlashPlayer() = default;
OnDemandFlashPlayer::~OnDemandFlashPlayer() = default;

// Only the first call tries to load, and a failure is not retried. The root refusal also returns
// null on every later call, since player_ stays empty.
FlashPlayerService* OnDemandFlashPlayer::Loaded() {
  if (!tried_) {
    tried_ = true;
    if (WebEngineRefused(false)) return nullptr;
    if (auto* create = WebModule().Function<FlashPlayerService*()>("ludora_web_flash_player")) player_.reset(create());
  }
  return player_.get();
}

// Before loading, availability means the module file exists, a Flash player folder is found and
// the web engine is not refused. That result is cached in present_.
bool OnDemandFlashPlayer::Available() const {
  if (tried_) return player_ && player_->Available();
  // Asked at every paint of a movie: the folders are looked at once.
  if (!present_) {
    const bool module = ModulePresent("web");
    if (!module) NoticeMissingModule("web", true);
    // The && stops at the first false, so the Flash folder is only searched when the module
    // exists.
    present_ = module && !FindFlashPlayerDir().isEmpty() && !WebEngineRefused(true);
  }
  return *present_;
}

std::unique_ptr<FlashMovie> OnDemandFlashPlayer::CreatePlayer(QWidget* parent, const FlashPlayerSettings& settings) {
  FlashPlayerService* player = Loaded();
  return player ? player->CreatePlayer(parent, settings) : nullptr;
}

OnDemandWebEngine::OnDemandWebEngine(WebEngineSetup setup) : setup_(std::move(setup)) {}
OnDemandWebEngine::~OnDemandWebEngine() = default;

WebEngineService* OnDemandWebEngine::Loaded() {
  if (!tried_) {
    tried_ = true;
    if (WebEngineRefused(false)) return nullptr;
    if (auto* create = WebModule().Function<WebEngineService*(const WebEngineSetup&)>("ludora_web_engine"))
      engine_.reset(create(setup_));
  }
  return engine_.get();
}

// The new folder and title are stored even before loading, so the engine is created with them. An
// already created engine is told through the module's function when it exports one.
void OnDemandWebEngine::SetPublication(const std::string& nativeFolder, const std::string& title) {
  setup_.folder = nativeFolder;
  setup_.title = title;
  if (!engine_) return;
  if (auto* set = WebModule().Function<void(WebEngineService*, const WebEngineSetup&)>("ludora_web_set_publication"))
    set(engine_.get(), setup_);
}

bool OnDemandWebEngine::Available() const {
  if (tried_) return engine_ && engine_->Available();
  if (!present_) {  // asked at every paint of a browser
    present_ = ModulePresent("web");
    if (!*present_) NoticeMissingModule("web", true);
    else if (WebEngineRefused(true)) present_ = false;
  }
  return *present_;
}

// Empty names and a setup without an isEmbedded callback are never embedded.
bool OnDemandWebEngine::IsEmbeddedFile(const std::string& name) {
  return !name.empty() && setup_.isEmbedded && setup_.isEmbedded(name);
}

std::unique_ptr<WebView> OnDemandWebEngine::CreateView(QWidget* parent, WebViewEvents& events) {
  WebEngineService* engine = Loaded();
  return engine ? engine->CreateView(parent, events) : nullptr;
}

// Runs a script only when the language is JavaScript. The module is loaded on the first such run,
// once.
ForeignScriptResult OnDemandScriptLanguages::Run(std::string_view language, std::string_view body, int timeoutMs,
                                                 AutomationTarget& publication) {
  if (!IsJavaScriptLanguage(language))
    return {ForeignScriptResult::Failure, UnknownLanguageMessage(TrimView(language)), 0};
  if (!tried_) {
    tried_ = true;
    if (auto* create = JsModule().Function<ScriptLanguageService*()>("ludora_js_languages")) languages_.reset(create());
  }
  // A module that failed to load gives the same unknown-language failure as a non-JavaScript
  // language.
  if (!languages_) return {ForeignScriptResult::Failure, UnknownLanguageMessage(TrimView(language)), 0};
  return languages_->Run(language, body, timeoutMs, publication);
}

OnDemandMediaControl::OnDemandMediaControl(MediaSetup setup) : setup_(std::move(setup)) {}

OnDemandMediaControl::~OnDemandMediaControl() {
  // Media may still play: they stop before the page area that shows their pictures goes.
  if (media_) media_->CloseAll();
}

// Loading happens on the first call only. If the module or its entry point is missing, none_ is
// returned so calls still have a service to reach.
MediaControlService& OnDemandMediaControl::Loaded() const {
  if (!tried_) {
    tried_ = true;
    if (auto* create = MediaModule().Function<MediaControlService*(const MediaSetup&)>("ludora_media_control")) {
      media_.reset(create(setup_));
      // Notifications come back through this service, to the handlers given here.
      auto* self = const_cast<OnDemandMediaControl*>(this);
      // The lambda keeps a raw pointer to this object; media_ is owned by it and is reset no later
      // than the object itself.
      media_->onNotify = [self](int id, int notification) { self->Deliver(id, notification); };
    }
  }
  if (media_) return *media_;
  return none_;
}

// The media module's absence is reported at once and not flagged as during a paint.
bool OnDemandMediaControl::Available() const {
  if (tried_) return media_ && media_->Available();
  if (!present_) {
    present_ = ModulePresent("media");
    if (!*present_) NoticeMissingModule("media");
  }
  return *present_;
}

// Checks presence without reporting anything and without loading the module.
bool OnDemandMediaControl::FilesMissing() const {
  if (!present_) present_ = ModulePresent("media");
  return !*present_;
}

// Calls that open or start sound go through Loaded and so load the module. Calls on an existing id
// only act if the module is already loaded, since no id exists before Open.
int OnDemandMediaControl::Open(const std::string& nativePath, std::string& errorText) {
  return Loaded().Open(nativePath, errorText);
}

bool OnDemandMediaControl::HasVideo(int id, int& width, int& height) {
  return media_ && media_->HasVideo(id, width, height);
}

void OnDemandMediaControl::ShowVideo(int id, int x, int y, int width, int height) {
  if (media_) media_->ShowVideo(id, x, y, width, height);
}

bool OnDemandMediaControl::Play(int id, bool loop, std::string& errorText) {
  return Loaded().Play(id, loop, errorText);
}

bool OnDemandMediaControl::IsPlaying(int id) const { return media_ && media_->IsPlaying(id); }

void OnDemandMediaControl::Close(int id) {
  if (media_) media_->Close(id);
  // The id's notification handlers are dropped even when no module was loaded.
  Forget(id);
}

void OnDemandMediaControl::ShowVideoIn(int id, QWidget* holder, int x, int y, int width, int height) {
  if (media_) media_->ShowVideoIn(id, holder, x, y, width, height);
}

void OnDemandMediaControl::Pause(int id) {
  if (media_) media_->Pause(id);
}

bool OnDemandMediaControl::Resume(int id, bool loop, std::string& errorText) {
  return Loaded().Resume(id, loop, errorText);
}

void OnDemandMediaControl::Stop(int id) {
  if (media_) media_->Stop(id);
}

void OnDemandMediaControl::Seek(int id, long long ms) {
  if (media_) media_->Seek(id, ms);
}

// Returns -1 when the module is not loaded.
long long OnDemandMediaControl::PositionMs(int id) const { return media_ ? media_->PositionMs(id) : -1; }

long long OnDemandMediaControl::LengthMs(int id) const { return media_ ? media_->LengthMs(id) : -1; }

void OnDemandMediaControl::PlayTone(int hertz, int milliseconds) { Loaded().PlayTone(hertz, milliseconds); }

void OnDemandMediaControl::Beep() { Loaded().Beep(); }

void OnDemandMediaControl::SystemSound(std::string_view name) { Loaded().SystemSound(name); }

void OnDemandMediaControl::SetVolume(std::string_view line, int value) { Loaded().SetVolume(line, value); }

int OnDemandMediaControl::GetVolume(std::string_view line) const { return Loaded().GetVolume(line); }

bool OnDemandMediaControl::SendString(std::string_view command, int& error, std::string& response,
                                      std::string& errorText) {
  return Loaded().SendString(command, error, response, errorText);
}

// Closes all media and drops all handlers, whether or not the module was loaded.
void OnDemandMediaControl::CloseAll() {
  if (media_) media_->CloseAll();
  ForgetAll();
}

}  // namespace ludora
