// The player's main window: owns the pages, the script engine and the container, turns every
// outside event into a reaction or a script run, and carries out the commands that live in the
// window (navigation, dialogs, the close sequence).
#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QCursor>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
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

class TLDPageList;
class TLudoraBackground;
class InstanceServer;
class PictureSource;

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

  // --- Pages.
  void ChangePage(int target, bool runScripts);
  void ShowPage(int target);
  // Goes to an index from a script: deferred at the end of an enter script, else at once.
  void GoToIndex(int index, TActionEval* eval);
  TLDPageList* pageList() const { return pageList_; }
  int shownPage() const;
  const std::vector<std::string>& history() const { return history_; }

  // --- Scripts.
  int RunAction(const std::string& text, const std::string& sender, int flags, int eventKind);
  bool CallSubroutine(const std::string& name, int flags);
  void PostAction(const std::string& text, char kind, int flags);
  bool SubroutineExists(std::string_view name) const;
  ScriptEngine& engine() { return *engine_; }
  Container& container() { return container_; }
  const Publication& publication() const { return pub_; }

  // --- ScriptHost.
  bool HasPostedEvents() override;
  void ProcessEvents() override;
  bool EscapeAllowed() override;
  bool EscapePending() override;
  void DiscardInput() override;
  void ScriptLineRuns() override;
  bool IsClosing() override { return closing_; }
  void Wait(int ms, bool disableForms, const std::function<bool()>& stop) override;
  void ShowErrorBox(const std::string& text) override;
  void AlertBox(const std::string& title, const std::string& text) override;
  void NotifyVariableChanged(const std::string& name, const std::string& value) override;
  bool ReadBuiltin(int index, std::string& value) override;
  void WriteBuiltin(int index, const std::string& value) override;
  int RunKind() override { return container_.header().runKind; }
  std::string SubroutineScript() override { return pub_.settings.subroutineAction; }
  bool ReadEmbeddedFile(std::string_view name, std::string& contents) override;
  std::string FindEmbeddedName(std::string_view name) override;
  std::string MapEmbeddedName(std::string_view name) override { return container_.MapEmbeddedName(name); }
  bool RunCommand(TActionEval& eval) override;
  void PauseTimers(bool resume) override;

  // --- ObjectHost: what the page objects ask of the window.
  Vars& vars() override { return engine_->vars(); }
  int RunScript(const std::string& text, int flags, int eventKind, int objectType, const std::string& sender) override;
  void ScriptPosted() override { ++postedPending_; }
  void ScriptDelivered() override { --postedPending_; }
  bool IsStarting() override { return starting_; }
  bool IsRestarting() override { return replacing_; }
  bool ShowMarquee() override { return pub_.settings.showMarquee; }
  QCursor ObjectCursor(int id) override { return Cursor(id); }
  std::shared_ptr<const Picture> LoadPicture(const std::string& fileName) override;
  void WaitMs(int ms) override { Wait(ms, false, {}); }

  // The close sequence asks this; the Exit command and the close box set the source first.
  void SetShutdownSource(int source) { shutdownSource_ = source; }
  DialogStyle dialogStyle() const;
  // Cursor ids of the publication: 1 hot spot, 2 standard, 3 dragging; 0 the busy cursor.
  const QCursor& Cursor(int id) const { return cursors_[std::clamp(id, 0, 3)]; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int ReadPublication(QSplashScreen* splash);
  void BuildPages();
  void ApplyWindowGeometry();
  void RestorePlacement();
  void ApplyWindowShape();
  void SavePlacement();
  void BuildMenus();
  void FirstPaint();
  bool CloseQuery();
  void RunLudora(TActionEval& eval);
  void FreePublication();
  void FinishClose();
  void PageListPageChange(int newIndex, bool& allow);
  void SyncMasterPage(int index);
  bool RunNavigation(TActionEval& eval);
  bool StartSlideShow(TActionEval& eval);
  void SlideShowTick();
  bool ShowSlide();
  void StopSlideShow();
  void ReturnToPage(TActionEval* eval);
  void PostPageChange(int index);
  void PlayPageTransition(const QImage& oldPicture, const QImage& newPicture, int direction,
                          const std::string& effect, const std::string& options);
  void RestartIdleTimer();
  void UpdateTick();
  void Notify(const std::string& name);
  void NotifyMenus(const std::string& name);
  std::string ResolvedImage(const std::string& name);

  CommandLine commandLine_;
  std::string receivedCommandLine_;
  Container container_;
  std::unique_ptr<ContainerServices> services_;
  Publication pub_;
  std::unique_ptr<ScriptEngine> engine_;
  std::unique_ptr<PictureSource> pictures_;
  std::unique_ptr<InstanceServer> instance_;
  QScrollArea* scroll_ = nullptr;
  TLDPageList* pageList_ = nullptr;
  std::vector<TLudoraBackground*> backgrounds_;  // by page index; 0 the master page
  TLudoraBackground* current_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  QTimer idleTimer_, updateTimer_, slideTimer_;
  QElapsedTimer escapeClock_;
  bool discardingInput_ = false;
  std::vector<std::string> history_;
  std::vector<int> deferred_;  // page changes asked for at the end of the running enter script
  bool historyEnabled_ = true;
  bool creating_ = true;
  bool starting_ = true;
  bool closing_ = false;
  bool closeAccepted_ = false;
  bool replacing_ = false;
  int chainOptions_ = 0;  // 1 full-screen style, 2 CLEARVARS, 4 CLOSEWINDOWS
  bool startupRan_ = false;
  bool firstPaintDone_ = false;
  int shutdownSource_ = 0;
  int postedPending_ = 0;
  int pageNumberOffset_ = 0;
  int lastSecondOfDay_ = -1;
  struct SlideShow {
    std::vector<std::string> pages;
    std::size_t position = 0;
    bool loop = false;
    std::string endSubroutine;
    bool running = false;
  };
  std::unique_ptr<SlideShow> slideShow_;
  std::vector<std::string> subroutineNames_;
  QCursor cursors_[4];
  std::optional<QPoint> lastMouse_;  // screen saver: where the pointer last moved
  void LoadCursors();
};

}  // namespace ludora
