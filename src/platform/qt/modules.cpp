#include "platform/qt/modules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <utility>

#include "platform/core/shared_library.h"
#include "platform/qt/flash_player_dir.h"

namespace ludora {

namespace {

// A module's file: in LUDORA_MODULE_DIR, else in the "modules" folder beside the program.
QString ModulePath(const char* name) {
  QString dir = qEnvironmentVariable("LUDORA_MODULE_DIR");
  if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath() + "/modules";
  return dir + "/libludora_" + name + ".so";
}

// Opened once; why it could not be goes to standard error once.
const SharedLibrary& OpenModule(const char* name) {
  auto* module = new SharedLibrary({ModulePath(name).toLocal8Bit().constData()});  // for the process's life
  if (!module->loaded()) std::fprintf(stderr, "%s module: %s\n", name, module->error().c_str());
  return *module;
}

const SharedLibrary& WebModule() {
  static const SharedLibrary& module = OpenModule("web");
  return module;
}

const SharedLibrary& JsModule() {
  static const SharedLibrary& module = OpenModule("js");
  return module;
}

}  // namespace

OnDemandFlashPlayer::OnDemandFlashPlayer() = default;
OnDemandFlashPlayer::~OnDemandFlashPlayer() = default;

FlashPlayerService* OnDemandFlashPlayer::Loaded() {
  if (!tried_) {
    tried_ = true;
    if (auto* create = WebModule().Function<FlashPlayerService*()>("ludora_web_flash_player")) player_.reset(create());
  }
  return player_.get();
}

bool OnDemandFlashPlayer::Available() const {
  if (tried_) return player_ && player_->Available();
  return !FindFlashPlayerDir().isEmpty() && QFileInfo::exists(ModulePath("web"));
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
    if (auto* create = WebModule().Function<WebEngineService*(const WebEngineSetup&)>("ludora_web_engine"))
      engine_.reset(create(setup_));
  }
  return engine_.get();
}

void OnDemandWebEngine::SetPublication(const std::string& nativeFolder, const std::string& title) {
  setup_.folder = nativeFolder;
  setup_.title = title;
  if (!engine_) return;
  if (auto* set = WebModule().Function<void(WebEngineService*, const WebEngineSetup&)>("ludora_web_set_publication"))
    set(engine_.get(), setup_);
}

bool OnDemandWebEngine::Available() const {
  if (tried_) return engine_ && engine_->Available();
  return QFileInfo::exists(ModulePath("web"));
}

bool OnDemandWebEngine::IsEmbeddedFile(const std::string& name) {
  return !name.empty() && setup_.isEmbedded && setup_.isEmbedded(name);
}

std::unique_ptr<WebView> OnDemandWebEngine::CreateView(QWidget* parent, WebViewEvents& events) {
  WebEngineService* engine = Loaded();
  return engine ? engine->CreateView(parent, events) : nullptr;
}

ForeignScriptResult OnDemandScriptLanguages::Run(std::string_view language, std::string_view body, int timeoutMs,
                                                 AutomationTarget& publication) {
  if (!IsJavaScriptLanguage(language))
    return {ForeignScriptResult::Failure, UnknownLanguageMessage(TrimView(language)), 0};
  if (!tried_) {
    tried_ = true;
    if (auto* create = JsModule().Function<ScriptLanguageService*()>("ludora_js_languages")) languages_.reset(create());
  }
  if (!languages_) return {ForeignScriptResult::Failure, UnknownLanguageMessage(TrimView(language)), 0};
  return languages_->Run(language, body, timeoutMs, publication);
}

}  // namespace ludora
