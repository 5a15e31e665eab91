// The player's main window: owns the container, the publication, the script engine and the
// pages; creates itself from the publication (the start-up sequence), shows itself in the style
// the author chose, turns outside events into script runs and closes in its close sequence.
// Its parts: PageNavigator (pages, history, slide show), InputRouter (keys, mouse, idle action),
// WindowVariables (the built-in variables it keeps) and the command areas under commands/.
#pragma once

#include <QCursor>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "objects/base/object_host.h"
#include "pages/pubmodel.h"
#include "script/engine.h"
#include "script/host.h"
#include "startup/command_line.h"
#include "startup/container.h"

class QScrollArea;
class QSplashScreen;
class QSystemTrayIcon;
class QMenu;

namespace ludora {

class CustomWindows;
class EscapeWatch;
class IconService;
class MouseService;
class FormPlugins;
class InputRouter;
class MediaList;
class OnDemandFlashPlayer;
class OnDemandMediaControl;
class InstanceServer;
class ObjectCommands;
class WindowObjectLookup;
class PageNavigator;
class PrinterService;
class ProcessService;
class OnDemandWebEngine;
class TLDPageList;
class TProgressWindow;
class WindowVariables;

// Event kinds of the window's own script runs.
inline constexpr int kEventPageEnter = 50;
inline constexpr int kEventPageExit = 51;
inline constexpr int kEventStartup = 52;
inline constexpr int kEventShutdown = 53;
inline constexpr int kEventActivate = 54;
inline constexpr int kEventDeactivate = 55;
inline constexpr int kEventPageChange = 56;
inline constexpr int kEventIdle = 57;
inline constexpr int kEventDde = 59;

inline constexpr std::string_view kPageMissingText = "Cette page n'existe pas.";

class TWorkForm : public QMainWindow, public ScriptHost, public ObjectHost {
  Q_OBJECT

 public:
  explicit TWorkForm(CommandLine commandLine);
  ~TWorkForm() override;

  // Start-up: opens the container, reads the publication, prepares the pages and chooses the
  // start page. Returns 0 when the window may be shown, else the exit status (the failure was
  // reported), or -1 when this copy handed its command line to a running one.
  int Create(bool replacing = false);
  // Shows the window as a first start does (the first paint then shows the start page).
  void ShowAtStart();
  // The page area fitted to the screen (app/display_scale.h): the window shows full screen, the
  // page area centred on black (on the publication's own background when it is full screen).
  void SetFullScreenFit(bool on) { fullScreenFit_ = on; }
  // RunLudora: closes the running publication as at the end of a run and plays path in this
  // window (clearVars: the variables start empty).
  void ReplacePublication(const std::string& path, bool clearVars, bool closeWindows);

  // --- Parts.
  PageNavigator& navigator() { return *navigator_; }
  // The image, text and custom windows the publication opened.
  CustomWindows& customWindows() { return *customWindows_; }
  TLDPageList* pageList() const { return pageList_; }
  QMenu* trayMenu() const { return trayMenu_; }
  WindowObjectLookup& objectLookup() { return *lookup_; }
  ObjectCommands& objectCommands() { return *objectCommands_; }
  ScriptEngine& engine() { return *engine_; }
  Container& container() { return container_; }
  // The publication's plug-ins and the function files' other languages.
  FormPlugins& plugins() { return *plugins_; }
  // NotifyPlugins: the message entry of every plug-in, in load order.
  void NotifyPlugins(int code, int value);
  const Publication& publication() const { return pub_; }
  Publication& publication() { return pub_; }
  const CommandLine& commandLine() const { return commandLine_; }
  const std::string& publicationFile() const { return commandLine_.publicationFile; }
  // Convenience for the page parts and tests.
  int shownPage() const;
  const std::vector<std::string>& history() const;
  void ChangePage(int target, bool runScripts);

  // --- Scripts.
  int RunAction(const std::string& text, const std::string& sender, int flags, int eventKind);
  bool CallSubroutine(const std::string& name, int flags);
  void PostAction(const std::string& text, char kind, int flags);
  // A page change posted to the window (1325): it runs when the event arrives.
  void PostPageChange(int index);
  bool SubroutineExists(std::string_view name) const;
  // A variable the window keeps changed (time, page number, window size): the page shown and
  // the menus follow.
  void Notify(const std::string& name);
  void RestartIdleTimer();
  bool IsCreating() const { return creating_; }
  // The interface lock of the Internet and mail commands (counted): the first lock disables the
  // page area, every other window and the enabled items of the main and tray menus, and holds
  // the idle action; the last unlock restores them.
  void LockInterface(bool lock);
  bool InterfaceLocked() const { return interfaceLocks_ > 0; }
  // While a mail is being sent the close query asks first.
  void SetMailSending(bool sending) { mailSending_ = sending; }
  // [MailServer]: the server of SendMail for the run; byScript when a script gave a server,
  // confirmed when the reader did.
  struct MailServerSetting {
    std::string server;
    bool byScript = false;
    bool confirmed = false;
  };
  MailServerSetting& mailServer() { return mailServer_; }

  // --- ScriptHost.
  bool HasPostedEvents() override { return postedPending_ > 0; }
  void ProcessEvents() override;
  bool EscapeAllowed() override;
  bool EscapePending() override;
  void CheckTermination() override;
  void SuspensionChanged(bool held) override;
  void DiscardInput() override;
  void ScriptLineRuns() override { RestartIdleTimer(); }
  bool IsClosing() override { return closing_; }
  void Wait(int ms, bool disableForms, const std::function<bool()>& stop) override;
  void ShowErrorBox(const std::string& text) override;
  void AlertBox(const std::string& title, const std::string& text) override;
  void NotifyVariableChanged(const std::string& name, const std::string& value) override;
  bool ReadBuiltin(int index, std::string& value) override;
  void WriteBuiltin(int index, const std::string& value) override;
  int RunKind() override { return container_.header().runKind; }
  std::string SubroutineScript() override { return pub_.settings.subroutineAction; }
  bool ReadEmbeddedFile(std::string_view name, std::string& contents) override {
    return container_.ReadEmbeddedFile(name, contents);
  }
  std::string FindEmbeddedName(std::string_view name) override { return container_.FindEmbeddedName(name); }
  std::string MapEmbeddedName(std::string_view name) override { return container_.MapEmbeddedName(name); }
  void PauseTimers(bool resume) override;

  // --- ObjectHost: what the page objects ask of the window.
  Vars& vars() override { return engine_->vars(); }
  int RunScript(const std::string& text, int flags, int eventKind, int objectType, const std::string& sender) override;
  void ScriptPosted() override { ++postedPending_; }
  int InheritedRunFlags(int flags) override { return engine_->InheritedFlags(flags); }
  void ScriptDelivered() override { --postedPending_; }
  bool IsStarting() override { return starting_; }
  bool IsRestarting() override { return replacing_; }
  bool ShowMarquee() override { return pub_.settings.showMarquee; }
  QCursor ObjectCursor(int id) override { return Cursor(id); }
  void WaitMs(int ms) override { Wait(ms, false, {}); }
  // Moves an object of the page with the repaint of MoveObject.
  void MovePageObject(TLudoraObj* obj, int x, int y) override;
  void BeginProgress(int total) override;
  void StepProgress() override;
  void EndProgress() override;
  void ShowPageOf(TLudoraObj* obj) override;
  Services* services() override { return &engine_->services(); }
  bool HasSubroutine(const std::string& label) override { return SubroutineExists(label); }

  // The close sequence asks this; the Exit command and the close box set the source first.
  void SetShutdownSource(int source) { shutdownSource_ = source; }
  // A close asked by the system (SIGTERM, SIGHUP, SIGINT): the close sequence with
  // [ShutdownSource] "Windows", then the application ends, also when the window was hidden
  // (tray). The system does not ask: when the publication refuses (exit password, shutdown
  // script), the rest of the close (the page's exit script...) runs all the same. Asked during
  // the start-up, it waits for its end; asked while a close query runs (a box of the close
  // box's query), that query's close ends the application whatever its answer.
  void CloseBySystem();
  DialogStyle dialogStyle() const;
  // The real path of a publication file (picture of a dialog, help file), or empty.
  std::string ResolvedImage(const std::string& name);
  // Cursor ids of the publication: 1 hot spot, 2 standard, 3 dragging; 0 the busy cursor.
  const QCursor& Cursor(int id) const { return cursors_[std::clamp(id, 0, 3)]; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // failure: why the text was not accepted, when it was not.
  int ReadPublication(QSplashScreen* splash, std::string& failure);
  void BuildPages();
  void BindCommands();
  void CreateTrayIcon();
  void BuildMenus();
  void NotifyMenus(const std::string& name);
  void LoadCursors();
  void FirstPaint();
  // Steps 1 to 4 of the close: false when the publication keeps itself open. Then BeginClosing.
  bool CloseQuery();
  // The rest of the close query: the slide show stops, the page's exit script runs, the window
  // is closing from then on.
  void BeginClosing();
  void FreePublication();
  void FinishClose();

  CommandLine commandLine_;
  Container container_;
  std::unique_ptr<InstanceServer> instance_;
  std::unique_ptr<ContainerServices> services_;
  Publication pub_;
  std::unique_ptr<MouseService> mouse_;  // before the engine, which uses them until its end
  std::unique_ptr<IconService> icons_;
  std::unique_ptr<ScriptEngine> engine_;
  QScrollArea* scroll_ = nullptr;
  TLDPageList* pageList_ = nullptr;
  std::unique_ptr<PageNavigator> navigator_;
  std::unique_ptr<InputRouter> input_;
  std::unique_ptr<WindowVariables> variables_;
  std::unique_ptr<WindowObjectLookup> lookup_;
  std::unique_ptr<ObjectCommands> objectCommands_;
  std::unique_ptr<FormPlugins> plugins_;
  std::unique_ptr<PrinterService> printer_;
  std::unique_ptr<ProcessService> processes_;
  std::unique_ptr<OnDemandWebEngine> webEngine_;
  std::unique_ptr<CustomWindows> customWindows_;
  std::unique_ptr<OnDemandFlashPlayer> flashPlayer_;
  std::unique_ptr<OnDemandMediaControl> mediaService_;
  std::unique_ptr<MediaList> media_;  // before the service goes
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  QElapsedTimer escapeClock_;
  std::unique_ptr<EscapeWatch> escapeWatch_;
  bool escapeAtEnd_ = false;  // pressed during the suspension that just ended, not yet handled
  bool creating_ = true;
  bool starting_ = true;
  bool closing_ = false;
  bool fullScreenFit_ = false;
  bool closeAccepted_ = false;
  bool closeQuerying_ = false;
  bool systemClose_ = false;  // a termination signal asked: the player ends
  bool replacing_ = false;
  bool systemCloseWaiting_ = false;  // asked during the start-up
  int chainOptions_ = 0;  // 1 full-screen style, 2 CLEARVARS, 4 CLOSEWINDOWS
  bool firstPaintDone_ = false;
  int shutdownSource_ = 0;
  int postedPending_ = 0;
  std::vector<std::string> subroutineNames_;
  QCursor cursors_[4];
  int interfaceLocks_ = 0;
  std::vector<QPointer<QObject>> lockedItems_;  // widgets and menu actions the lock disabled
  bool mailSending_ = false;
  MailServerSetting mailServer_;
  std::unique_ptr<HttpService> http_;
  std::unique_ptr<MailService> mail_;
  TProgressWindow* progress_ = nullptr;  // made on first use, a child of the window
};

}  // namespace ludora
