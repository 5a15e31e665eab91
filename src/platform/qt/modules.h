// Engines that only some publications use live in modules of their own (bin/modules/), opened the
// first time they are needed: the web engine (libludora_web.so: browser and Flash views), the
// JavaScript engine (libludora_js.so: functions written in JScript or JavaScript) and the media
// (libludora_media.so: the mixer on the sound server, FFmpeg and FluidSynth). Linked with the program, they and the
// libraries under them would be loaded and relocated at every start, before the first page shows.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/flash_player.h"
#include "platform/services/media_control.h"
#include "platform/services/script_languages.h"
#include "platform/services/web_engine.h"

namespace ludora {

// The box a program shows once when the player's modules are not installed: which package to
// install (cp1252).
std::string MissingPlayerFilesText();
// The box a program run as root shows once, at its first web page or Flash movie: the web
// engine's sandbox does not start for root, so they stay empty (cp1252).
std::string WebEngineAsRootText();
// Whether the web engine was told to run without its sandbox: QTWEBENGINE_DISABLE_SANDBOX set,
// or --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS or among the program's arguments.
bool WebEngineSandboxDisabled(const QStringList& arguments);
// Called once per cause, with one of those texts, the first time a module is missing or the web
// engine is refused (after the line on standard error); the main window shows the box, later
// when whileDrawing (asked while a page paints).
void SetModuleNoticeHandler(std::function<void(const std::string& text, bool whileDrawing)> handler);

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
  mutable std::optional<bool> present_;  // the module (and the player's files) found, until tried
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
  mutable std::optional<bool> present_;  // the module found, until tried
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

// What the media module needs of the window: the page area that holds video windows, and the
// real path (native) of a file that a command string names (empty when it is missing).
struct MediaSetup {
  QWidget* videoParent = nullptr;
  std::function<std::string(const std::string&)> resolveFile;
};

// The media of the media module, opened by the first call that plays, opens or asks the mixer or
// the media control. Before that nothing can be open: the calls about open media answer as for
// an unknown one without opening the module.
class OnDemandMediaControl : public MediaControlService {
 public:
  explicit OnDemandMediaControl(MediaSetup setup);
  ~OnDemandMediaControl() override;

  bool Available() const override;
  bool FilesMissing() const override;
  int Open(const std::string& nativePath, std::string& errorText) override;
  bool HasVideo(int id, int& width, int& height) override;
  void ShowVideo(int id, int x, int y, int width, int height) override;
  bool Play(int id, bool loop, std::string& errorText) override;
  bool IsPlaying(int id) const override;
  void Close(int id) override;
  void ShowVideoIn(int id, QWidget* holder, int x, int y, int width, int height) override;
  void Pause(int id) override;
  bool Resume(int id, bool loop, std::string& errorText) override;
  void Stop(int id) override;
  void Seek(int id, long long ms) override;
  long long PositionMs(int id) const override;
  long long LengthMs(int id) const override;
  void PlayTone(int hertz, int milliseconds) override;
  void Beep() override;
  void SystemSound(std::string_view name) override;
  void SetVolume(std::string_view line, int value) override;
  int GetVolume(std::string_view line) const override;
  bool SendString(std::string_view command, int& error, std::string& response, std::string& errorText) override;
  void CloseAll() override;

 private:
  MediaControlService& Loaded() const;
  MediaSetup setup_;
  mutable NullMediaControl none_;  // when the module cannot be opened
  mutable std::unique_ptr<MediaControlService> media_;
  mutable bool tried_ = false;
  mutable std::optional<bool> present_;  // the module found, until tried
};

}  // namespace ludora
