// Engines that only some publications use live in modules of their own (bin/modules/), opened the
// first time they are needed: the web engine (libludora_web.so: browser and Flash views) and the
// JavaScript engine (libludora_js.so: functions written in JScript or JavaScript). Linked with the
// program, they and the libraries under them would be loaded and relocated at every start, before
// the first page shows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/services/flash_player.h"
#include "platform/services/script_languages.h"
#include "platform/services/web_engine.h"

namespace ludora {

// The Flash player of the web module, opened when the first player control is made. Until then
// it answers Available() from the player's files and the module's presence.
class OnDemandFlashPlayer : public FlashPlayerService {
 public:
  OnDemandFlashPlayer();
  ~OnDemandFlashPlayer() override;
  bool Available() const override;
  std::unique_ptr<FlashMovie> CreatePlayer(QWidget* parent, const FlashPlayerSettings& settings) override;

 private:
  FlashPlayerService* Loaded();
  std::unique_ptr<FlashPlayerService> player_;
  bool tried_ = false;
};

// What the browsers' engine needs of the publication.
struct WebEngineSetup {
  // Reads an embedded file by name (cp1252); false when there is none.
  std::function<bool(const std::string& name, std::string& bytes)> readFile;
  // Whether the publication embeds a file of that name.
  std::function<bool(const std::string& name)> isEmbedded;
  // The publication's folder (native; its files are its own pages) and its title (links that
  // begin with it and ":" are script links).
  std::string folder;
  std::string title;
};

// The browsers' web engine of the web module, opened when the first view is made.
class OnDemandWebEngine : public WebEngineService {
 public:
  explicit OnDemandWebEngine(WebEngineSetup setup);
  ~OnDemandWebEngine() override;
  void SetPublication(const std::string& nativeFolder, const std::string& title);

  bool Available() const override;
  bool IsEmbeddedFile(const std::string& name) override;
  std::unique_ptr<WebView> CreateView(QWidget* parent, WebViewEvents& events) override;

 private:
  WebEngineService* Loaded();
  WebEngineSetup setup_;
  std::unique_ptr<WebEngineService> engine_;
  bool tried_ = false;
};

// Functions in JScript or JavaScript, run by the JavaScript module (opened at the first such
// function); other languages answer that they are not available without opening it.
class OnDemandScriptLanguages : public ScriptLanguageService {
 public:
  ForeignScriptResult Run(std::string_view language, std::string_view body, int timeoutMs,
                          AutomationTarget& publication) override;

 private:
  std::unique_ptr<ScriptLanguageService> languages_;
  bool tried_ = false;
};

}  // namespace ludora
