#include "app/work_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSplashScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <thread>

#include "app/commands/applications.h"
#include "app/commands/dialogs.h"
#include "app/commands/internet.h"
#include "app/commands/media.h"
#include "app/commands/navigation.h"
#include "app/commands/objects.h"
#include "app/commands/popups.h"
#include "app/commands/printing.h"
#include "app/commands/search.h"
#include "app/commands/windows.h"
#include "app/container_services.h"
#include "app/escape_key.h"
#include "app/input_router.h"
#include "app/instance_server.h"
#include "app/menus.h"
#include "app/form_plugins.h"
#include "app/object_lookup.h"
#include "app/page_navigator.h"
#include "app/progress_window.h"
#include "app/start_messages.h"
#include "app/termination_signals.h"
#include "app/window_style.h"
#include "app/window_variables.h"
#include "objects/base/kind_commands.h"
#include "objects/base/page_objects.h"
#include "objects/mover/object_mover.h"
#include "pages/pubtext.h"
#include "pages/qt/background.h"
#include "pages/qt/colors.h"
#include "pages/qt/page_list.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/core/system_folders.h"
#include "platform/qt/cursors.h"
#include "platform/qt/http_curl.h"
#include "platform/qt/picture.h"
#include "platform/qt/picture_cache.h"
#include "platform/qt/qt_icons.h"
#include "platform/qt/modules.h"
#include "platform/qt/x11_mouse.h"
#include "platform/qt/smtp_client.h"
#include "platform/qt/printer.h"
#include "platform/qt/processes.h"
#include "script/actioneval.h"
#include "startup/start_sequence.h"

namespace ludora {
namespace {

// Events posted to the window: the window messages of the player (OM_RUNSCRIPT for posted
// actions, 1324 for the activation scripts, 1325 for page changes).
constexpr QEvent::Type kRunScriptEvent = static_cast<QEvent::Type>(QEvent::User + OM_RUNSCRIPT);
constexpr QEvent::Type kActivateEvent = static_cast<QEvent::Type>(QEvent::User + 1324);
constexpr QEvent::Type kPageChangeEvent = static_cast<QEvent::Type>(QEvent::User + 1325);

struct PostedAction : QEvent {
  PostedAction(std::string t, char k, int f) : QEvent(kRunScriptEvent), text(std::move(t)), kind(k), flags(f) {}
  std::string text;
  char kind;
  int flags;
};
struct ValueEvent : QEvent {
  ValueEvent(QEvent::Type type, int v, int f = 0) : QEvent(type), value(v), flags(f) {}
  int value;
  int flags;  // a page change: the restriction of the run that asked for it
};

std::string ExecutableBaseName(const std::string& exe) { return ChangeFileExt(ExtractFileName(exe), ""); }

}  // namespace

TWorkForm::TWorkForm(CommandLine commandLine) : commandLine_(std::move(commandLine)) {
  engine_ = std::make_unique<ScriptEngine>(*this);
  instance_ = std::make_unique<InstanceServer>(ExecutableBaseName(commandLine_.executable), this);
  services_ = std::make_unique<WindowServices>(*instance_, commandLine_);
  container_.SetServices(services_.get());
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setAlignment(Qt::AlignCenter);
  pageList_ = new TLDPageList;
  scroll_->setWidget(pageList_);
  setCentralWidget(scroll_);
  navigator_ = std::make_unique<PageNavigator>(*this, *pageList_);
  variables_ = std::make_unique<WindowVariables>(*this);
  input_ = std::make_unique<InputRouter>(*this);
  escapeWatch_ = std::make_unique<EscapeWatch>();
  lookup_ = std::make_unique<WindowObjectLookup>(*navigator_);
  objectCommands_ = std::make_unique<ObjectCommands>(*this);
  mouse_ = std::make_unique<X11Mouse>(pageList_);
  icons_ = std::make_unique<QtIcons>([this] { return tray_; });
  engine_->services().mouse = mouse_.get();
  engine_->services().icons = icons_.get();
  plugins_ = std::make_unique<FormPlugins>(*this);
  http_ = std::make_unique<CurlHttp>();
  mail_ = std::make_unique<QtSmtpMail>();
  engine_->services().http = http_.get();
  engine_->services().mail = mail_.get();
  printer_ = std::make_unique<QtPrinter>(
      [this](QPrinter& printer, const std::string& what, int& copies) { return ShowPrintDialog(printer, what, copies, this); });
  engine_->services().printer = printer_.get();
  processes_ = CreateProcessService();
  engine_->services().processes = processes_.get();
  WebEngineSetup web;
  web.readFile = [this](const std::string& name, std::string& bytes) { return container_.ReadEmbeddedFile(name, bytes); };
  web.isEmbedded = [this](const std::string& name) { return !container_.FindEmbeddedName(name).empty(); };
  webEngine_ = std::make_unique<OnDemandWebEngine>(std::move(web));
  engine_->services().webEngine = webEngine_.get();
  customWindows_ = std::make_unique<CustomWindows>(*this);
  lookup_->findInCustomWindows = [this](std::string_view name) { return customWindows_->FindObject(name); };
  MediaSetup media{pageList_, [this](const std::string& name) {
                      return ToNativePath(FileExistsNative(ToNativePath(name)) ? name : ResolvedImage(name));
                    }};
  mediaService_ = std::make_unique<OnDemandMediaControl>(std::move(media));
  engine_->services().mediaControl = mediaService_.get();
  flashPlayer_ = std::make_unique<OnDemandFlashPlayer>();
  engine_->services().flashPlayer = flashPlayer_.get();
  media_ = std::make_unique<MediaList>(*this, *mediaService_);
  // Without the player's modules installed, the reader learns once which package to install; run
  // as root, why web pages and Flash movies stay empty (a paint that asked first shows the box
  // once it ended).
  SetModuleNoticeHandler([this](const std::string& text, bool whileDrawing) {
    auto show = [this, text] {
      AlertBox(pub_.settings.title.empty() ? ExecutableBaseName(commandLine_.executable) : pub_.settings.title, text);
    };
    if (whileDrawing) QTimer::singleShot(0, this, show);
    else show();
  });
  BindCommands();
  instance_->OnCommandLine = [this](int, const std::string& text) {
    variables_->SetReceivedCommandLine(text);
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (SubroutineExists("CommandLine_OnChange")) PostAction("CommandLine_OnChange", ':', 0);
  };
  instance_->OnExecute = [this](const std::string& lines) {
    std::string item;
    std::size_t pos = 0;
    while (pos <= lines.size()) {
      std::size_t end = lines.find_first_of("\r\n", pos);
      if (end == std::string::npos) end = lines.size();
      std::string line = lines.substr(pos, end - pos);
      pos = end + 1;
      if (TrimView(line).empty()) continue;
      if (line[0] == '[') item = engine_->vars().ExpandText(line, false, false);
      else RunAction(line, "", 0, kEventDde);
    }
    return item;
  };
}

TWorkForm::~TWorkForm() {
  SetModuleNoticeHandler(nullptr);
  // The publication's windows go first: they give back the objects they borrowed.
  while (!customWindows_->windows().empty()) delete customWindows_->windows().back();
  CloseApplications(*this);
  input_.reset();
  plugins_.reset();
  if (container_.isOpen()) container_.CloseContainer(true);
}

// Every command of the player's side: one registration per area.
void TWorkForm::BindCommands() {
  CommandTable& table = engine_->commands();
  RegisterNavigationCommands(table, *navigator_);
  RegisterDialogCommands(table, *this);
  RegisterPopUpCommands(table, *this);
  RegisterApplicationCommands(table, *this);
  RegisterObjectCommands(table, *this);  // before the kinds, which take their own commands over
  RegisterInternetCommands(table, *this);
  RegisterPrintingCommands(table, *this);
  RegisterWindowCommands(table, *this);
  RegisterSearchCommands(table, *this);
  RegisterMediaCommands(table, *media_, *mediaService_, *this);
  RegisterKindCommands(table, *lookup_);
  RegisterMoverCommands(table, *lookup_);
}

void TWorkForm::MovePageObject(TLudoraObj* obj, int x, int y) {
  if (obj) objectCommands_->SetBounds(obj, QRect(QPoint(x, y), obj->size()));
}

void TWorkForm::NotifyPlugins(int code, int value) { plugins_->Notify(code, value); }

int TWorkForm::shownPage() const { return navigator_->shownPage(); }
const std::vector<std::string>& TWorkForm::history() const { return navigator_->history(); }
void TWorkForm::ChangePage(int target, bool runScripts) { navigator_->ChangePage(target, runScripts); }
void TWorkForm::RestartIdleTimer() { input_->RestartIdleTimer(); }
void TWorkForm::DiscardInput() {
  input_->DiscardInput();
  // An Escape pressed during the suspension is not input to drop: it ends the publication.
  bool escape = input_->TakeEscape() || escapeAtEnd_;
  escapeAtEnd_ = false;
  if (escape && EscapeAllowed() && !closing_) close();
}
bool TWorkForm::ReadBuiltin(int index, std::string& value) { return variables_->Read(index, value); }
void TWorkForm::WriteBuiltin(int index, const std::string& value) { variables_->Write(index, value); }

DialogStyle TWorkForm::dialogStyle() const {
  const PublicationSettings& s = pub_.settings;
  DialogStyle d;
  d.ok = s.Lang(L_OK);
  d.cancel = s.Lang(L_CANCEL);
  d.passwordTitle = s.Lang(L_PWORDTITLE);
  d.passwordMessage = s.Lang(L_PWORDMSG);
  d.passwordPrompt = s.Lang(L_PWORDPROMPT);
  d.passwordError = s.Lang(L_PWORDERROR);
  // A font the system does not have falls back to the system's dialog font.
  if (QFontDatabase::hasFamily(ToQString(s.customFontName))) d.fontName = s.customFontName;
  d.fontSize = s.customFontSize;
  d.fontStyle = s.customFontStyle;
  return d;
}

std::string TWorkForm::ResolvedImage(const std::string& name) {
  if (name.empty()) return {};
  Container::Resolved r = container_.ResolveFile(name);
  return r.found ? r.path : std::string();
}

// ---------------------------------------------------------------------------------------------
// Start-up

int TWorkForm::Create(bool replacing) {
  creating_ = starting_ = true;
  closing_ = false;
  firstPaintDone_ = false;
  pub_ = Publication();
  engine_->DiscardFunction();

  // The master page comes first.
  auto& backgrounds = navigator_->backgrounds();
  pageList_->AddPage("", 0);
  backgrounds = {pageList_->CreatePageBackground(pageList_->Page(0))};

  // The publication's file, and every folder taken from it ([PubDir], the folder searched for
  // loose files), is a full path however the command line or RunLudora named it.
  if (!commandLine_.publicationFile.empty()) commandLine_.publicationFile = ExpandFileName(commandLine_.publicationFile);
  const std::string& file = commandLine_.publicationFile;
  container_.SetPublicationFolder(ExtractFilePath(file));
  int code = container_.OpenContainer(file, replacing);
  if (code == kContainerSecondInstance) return -1;

  std::unique_ptr<QSplashScreen> splash;
  std::string failure;  // why the publication cannot be read, for standard error
  if (code != kContainerOk) failure = OpenFailureReason(file, code);
  if (code == kContainerOk) {
    if (!container_.header().splashName.empty()) {
      container_.SetExtractionFolder(PrivateTempFolder());
      std::string path = ResolvedImage(container_.header().splashName);
      QPixmap picture(QString::fromStdString(ToNativePath(path)));
      if (!picture.isNull()) {
        splash = std::make_unique<QSplashScreen>(picture);
        splash->show();
        QApplication::processEvents();
      }
    }
    code = ReadPublication(splash.get(), failure);
  }
  if (code != kContainerOk) {
    splash.reset();
    if (replacing) {
      hide();
      if (!(chainOptions_ & 2)) engine_->vars().ClearAll();
      QApplication::processEvents();
    }
    // The box says only that the resources cannot be read; the cause goes to standard error.
    std::fprintf(stderr, "%s: %s: %s\n", AnsiToUtf8(ExecutableBaseName(commandLine_.executable)).c_str(),
                 AnsiToUtf8(file).c_str(), failure.c_str());
    std::string title = pub_.settings.title.empty() ? ExecutableBaseName(commandLine_.executable) : pub_.settings.title;
    ShowStartFailure(title, ReadFailureText(code));
    return 1;
  }
  const PublicationSettings& s = pub_.settings;

  container_.SetExtractionFolder(ChooseExtractionFolder(s, file));
  if (container_.extractionFolder().empty())
    std::fprintf(stderr, "no private temporary folder could be made: the publication's files are not extracted\n");
  container_.SetExtractOptions(s.extractOp);
  if (container_.header().debugging()) container_.SetEmbeddedFiles(s.embeddedFiles);

  LoadCursors();
  container_.RegisterFonts();
  // ICON=: the publication's own icon on each of its windows (and its tray icon).
  if (!s.icon.empty()) {
    Container::Resolved r = container_.ResolveFile(s.icon);
    if (!r.found || !SetApplicationIconFrom(r.path))
      std::fprintf(stderr, "ICON=%s: no picture of that name could be read; the program's own icon stays\n",
                   AnsiToUtf8(s.icon).c_str());
    container_.ReleaseFile(s.icon);
  }
  SharedPictureCache().SetCapacity(s.cacheSize);
  SharedPictureCache().SetResolver([this](const std::string& name) { return ResolvedImage(name); });
  webEngine_->SetPublication(ToNativePath(ExtractFileDir(file)), s.title);
  // The page objects, once cursors and the picture cache are ready.
  const int start = ChooseStartPage(container_.header().startPage, commandLine_, pageList_->count(),
                                    [this](std::string_view n) { return pageList_->FindPageByName(n); });
  navigator_->BuildObjectsAtStart(start);
  subroutineNames_ = SubroutineLabels(s.subroutineAction);
  engine_->SetShowErrors(s.showErrors);

  if (s.minPubWidth > 0 || s.minPubHeight > 0) setMinimumSize(s.minPubWidth, s.minPubHeight);

  if (!s.startPassword.empty()) {
    splash.reset();
    if (systemCloseWaiting_ || AskPassword(s.startPassword, dialogStyle(), this) != kPasswordOk) return 2;
  }
  if (container_.header().pubMode == 2 && QSystemTrayIcon::isSystemTrayAvailable()) CreateTrayIcon();
  splash.reset();
  creating_ = false;
  if (commandLine_.Switch('B')) pub_.settings.bypassPrintDlg = true;

  navigator_->SelectStartPage(start);

  plugins_->LoadAll();
  BuildMenus();
  // The publication is loaded: every page, then the master page.
  for (std::size_t i = 1; i < backgrounds.size(); ++i)
    if (navigator_->IsBuilt(static_cast<int>(i))) BroadcastToPage(backgrounds[i], OM_INITIALIZE, 0, false);
  if (!backgrounds.empty()) BroadcastToPage(backgrounds[0], OM_INITIALIZE, 0, false);
  return 0;
}

void TWorkForm::CreateTrayIcon() {
  const PublicationSettings& s = pub_.settings;
  tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
  tray_->setToolTip(ToQString(s.title.substr(0, 63)));
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::Context) {
      raise();
      return;
    }
    showNormal();
    raise();
    activateWindow();
  });
  if (pub_.trayMenu) {
    trayMenu_ = BuildMenu(*pub_.trayMenu, this, nullptr);
    tray_->setContextMenu(trayMenu_);
  }
  tray_->show();
}

void TWorkForm::LoadCursors() {
  const PublicationSettings& s = pub_.settings;
  auto load = [this](const std::string& name) -> std::optional<QCursor> {
    if (name.empty()) return std::nullopt;
    Container::Resolved r = container_.ResolveFile(name);
    if (!r.found) return std::nullopt;
    std::optional<QCursor> c = LoadCursorFile(ToNativePath(r.path));
    container_.ReleaseFile(name);
    return c;
  };
  // Without cursor files: the platform's arrow, pointing hand, grabbing hand and busy cursors.
  cursors_[2] = load(s.appCursor).value_or(QCursor(Qt::ArrowCursor));
  cursors_[1] = load(s.hotSpotCursor).value_or(QCursor(Qt::PointingHandCursor));
  cursors_[3] = load(s.dragCursor).value_or(QCursor(Qt::ClosedHandCursor));
  cursors_[0] = load(s.busyCursor).value_or(QCursor(Qt::WaitCursor));
  pageList_->setCursor(cursors_[2]);
}

int TWorkForm::ReadPublication(QSplashScreen* splash, std::string& failure) {
  ReadOptions options;
  options.screenSaverMode = commandLine_.screenSaverMode;
  SplashProgress progress(splash);
  if (splash) options.progress = &progress;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool hasText = container_.FindEntry(kPublicationTextName) != nullptr;
  ReadResult result;
  if (splash) {
    // The splash screen shows the progress: it is painted from this thread.
    result = ReadPublicationFromContainer(container_, pub_, options, true);
  } else {
    // The text is read beside the interface thread, which meanwhile makes the font database
    // ready (the first measure of a font reads the system's font configuration): both are
    // needed before the first page shows, and neither touches what the other uses.
    std::thread reader([&] { result = ReadPublicationFromContainer(container_, pub_, options, true); });
    QFontMetrics(font()).height();
    reader.join();
  }
  QApplication::restoreOverrideCursor();
  if (!result.loaded) {
    failure = hasText ? std::string(kPublicationTextName) + ": " + result.error : result.error;
    return kContainerReadError;
  }
  for (const std::string& w : result.Messages()) std::fprintf(stderr, "RUNTIME.PUB: %s\n", AnsiToUtf8(w).c_str());
  BuildPages();
  setWindowTitle(ToQString(pub_.settings.title));
  QApplication::setApplicationDisplayName(ToQString(pub_.settings.title));
  return kContainerOk;
}

void TWorkForm::BuildPages() {
  pageList_->SetLoading(true);
  pageList_->setFixedSize(pub_.settings.screenWidth, pub_.settings.screenHeight);
  for (std::size_t i = 1; i < pub_.pages.size(); ++i) pageList_->AddPage(pub_.pages[i].name, static_cast<int>(i));
  navigator_->SetUpPages();
  pageList_->SetLoading(false);
}

void TWorkForm::BuildMenus() {
  if (pub_.mainMenu && !pub_.mainMenu->items.empty()) FillMenuBar(*pub_.mainMenu, menuBar(), this);
}

void TWorkForm::ShowAtStart() {
  PublicationSettings shown = pub_.settings;
  if (fullScreenFit_ && shown.windowStyle != 1) {
    shown.windowStyle = 1;  // the window only: scripts still see the publication's own style
    shown.bkndColor = 0;
    shown.screenAutoSize = false;
  }
  ApplyWindowStyle(*this, *scroll_, *pageList_, shown, pub_.mainMenu && !pub_.mainMenu->items.empty());
  if (fullScreenFit_) {
    // The page area was fitted to the screen: a pixel lost to rounding shows no scroll bars.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  if (shown.windowStyle == 2) ApplyWindowShape(*this, shown);
  if (systemCloseWaiting_) {
    // The system asked to close while the publication started: now that it runs.
    systemCloseWaiting_ = false;
    QMetaObject::invokeMethod(this, [this] { CloseBySystem(); }, Qt::QueuedConnection);
  }
  if (tray_ && pub_.settings.startupAction.empty()) return;  // tray publications start hidden
  // Full screen: the geometry is the monitor's already; a window manager is asked for the
  // full-screen state as well, so that it keeps panels and frames away.
  if (shown.windowStyle == 1) showFullScreen();
  else show();
  // Kiosks run without a window manager, where nothing else gives the shown window the keyboard.
  raise();
  activateWindow();
  // A window shown again with other flags (RunLudora) keeps its place as Qt's focus window while
  // Qt no longer counts it active, and the window system's activation then changes nothing.
  if (QGuiApplication::focusWindow() == windowHandle() && !isActiveWindow()) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(this);
    QT_WARNING_POP
  }
}

void TWorkForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (!firstPaintDone_) {
    firstPaintDone_ = true;
    // After the window's first paint has been handled.
    QMetaObject::invokeMethod(this, [this] { FirstPaint(); }, Qt::QueuedConnection);
  }
}

void TWorkForm::FirstPaint() {
  QApplication::processEvents();
  Wait(150, false, {});
  starting_ = false;
  const PublicationSettings& s = pub_.settings;
  std::srand(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
  if (s.autoReturn && !s.returnAction.empty()) input_->StartIdleTimer(s.returnTime);
  if (s.useUpdateTimer) variables_->StartClock();
  NotifyPlugins(1, 0);
  navigator_->ShowPage(pageList_->PageIndex());
}

// ---------------------------------------------------------------------------------------------
// Scripts

int TWorkForm::RunAction(const std::string& text, const std::string& sender, int flags, int eventKind) {
  if (closing_ && eventKind != kEventPageExit) return 0;
  if (text.empty()) return 0;
  return engine_->RunAction(text, flags, eventKind, 0, sender);
}

bool TWorkForm::CallSubroutine(const std::string& name, int flags) { return engine_->CallSubroutine(name, flags); }

bool TWorkForm::SubroutineExists(std::string_view name) const {
  for (const auto& n : subroutineNames_)
    if (AnsiSameText(n, name)) return true;
  return false;
}

void TWorkForm::PostAction(const std::string& text, char kind, int flags) {
  if (text.empty()) return;
  ++postedPending_;
  QCoreApplication::postEvent(this, new PostedAction(text, kind, engine_->InheritedFlags(flags)));
}

void TWorkForm::PostPageChange(int index) {
  ++postedPending_;
  QCoreApplication::postEvent(this, new ValueEvent(kPageChangeEvent, index, engine_->InheritedFlags(0)));
}

bool TWorkForm::event(QEvent* e) {
  if (e->type() == kRunScriptEvent) {
    --postedPending_;
    auto* a = static_cast<PostedAction*>(e);
    if (a->kind == ':') CallSubroutine(a->text, a->flags);
    else RunAction(a->text, "", a->flags, static_cast<unsigned char>(a->kind));
    return true;
  }
  if (e->type() == kPageChangeEvent) {
    --postedPending_;
    auto* change = static_cast<ValueEvent*>(e);
    ScriptEngine::UntrustedScope untrusted(*engine_, change->flags & kRunRestricted);
    if (!closing_) navigator_->ChangePage(change->value, true);
    return true;
  }
  if (e->type() == kActivateEvent) {
    --postedPending_;
    QApplication::processEvents();
    int v = static_cast<ValueEvent*>(e)->value;
    RunAction(v == 0 ? pub_.settings.activateAction : pub_.settings.deactivateAction, "", 0,
              v == 0 ? kEventActivate : kEventDeactivate);
    return true;
  }
  if (e->type() == QEvent::ApplicationStateChange && !starting_ && !closing_) {
    bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    NotifyPlugins(active ? 4 : 3, 0);
    const std::string& script = active ? pub_.settings.activateAction : pub_.settings.deactivateAction;
    if (!script.empty()) {
      ++postedPending_;
      QCoreApplication::postEvent(this, new ValueEvent(kActivateEvent, active ? 0 : 1));
    }
  }
  return QMainWindow::event(e);
}

int TWorkForm::RunScript(const std::string& text, int flags, int eventKind, int objectType, const std::string& sender) {
  if (closing_ || text.empty()) return 0;
  return engine_->RunAction(text, flags, eventKind, objectType, sender);
}

void TWorkForm::PauseTimers(bool resume) {
  ObjMessage m;
  m.msg = OM_PAUSETIMERS;
  m.text.assign(1, resume ? '1' : '0');
  if (navigator_->current()) BroadcastToPage(navigator_->current(), m, true);
}

void TWorkForm::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TWorkForm::CheckTermination() {
  if (TerminationSignals::Pending()) TerminationSignals::Deliver();
}

bool TWorkForm::EscapeAllowed() { return pub_.settings.allowEsc || commandLine_.screenSaverMode != 0; }
// While a script holds a suspension no event is handled. Escape is looked for, at most every
// 50 ms, among the key presses that the escape watch kept since the suspension started (every
// press, however short) and in the keyboard's state (a key held down). A press found by the
// watch, or one that the input router took away meanwhile (the window disabled during a
// Delay), closes the window here: Qt may have handled its key event already. The router then
// lets that event pass unheeded when it comes (same X server time).
bool TWorkForm::EscapePending() {
  if (input_->TakeEscape()) {
    if (!closing_) close();
    return true;
  }
  if (escapeClock_.isValid() && escapeClock_.elapsed() < 50) return false;
  escapeClock_.start();
  if (auto time = escapeWatch_->TakePress()) {
    input_->EscapeHandled(*time);
    if (!closing_) close();
    return true;
  }
  return EscapeKeyDown();
}

void TWorkForm::SuspensionChanged(bool held) {
  if (held) {
    escapeAtEnd_ = false;
    input_->TakeEscape();
    escapeWatch_->Start();
    return;
  }
  // A press not looked at yet: the input discarded at the end of the suspension must not take
  // it away.
  if (auto time = escapeWatch_->TakePress()) {
    input_->EscapeHandled(*time);
    escapeAtEnd_ = true;
  }
  escapeWatch_->Stop();
}

void TWorkForm::Wait(int ms, bool disableForms, const std::function<bool()>& stop) {
  if (ms == 0) return;
  QElapsedTimer clock;
  clock.start();
  if (ms < 0) {
    while (clock.elapsed() < -ms && !(stop && stop())) {
      QThread::msleep(std::min<qint64>(10, -ms - clock.elapsed()));
      CheckTermination();  // no event is handled: a termination signal closes from here
    }
    return;
  }
  if (disableForms) setEnabled(false);
  ScriptEngine::OwnEventsScope own(*engine_);
  QEventLoop loop;
  QTimer check;
  connect(&check, &QTimer::timeout, &loop, [&] {
    if (clock.elapsed() >= ms || (stop && stop()) || closing_) loop.quit();
  });
  check.start(5);
  loop.exec();
  if (disableForms) setEnabled(true);
}

void TWorkForm::LockInterface(bool lock) {
  if (lock) {
    if (interfaceLocks_++ > 0) return;
    auto disable = [this](QObject* o, bool enabled, auto setEnabled) {
      if (!enabled) return;
      lockedItems_.emplace_back(o);
      setEnabled(false);
    };
    disable(scroll_, scroll_->isEnabled(), [this](bool e) { scroll_->setEnabled(e); });
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != this && top->isVisible()) disable(top, top->isEnabled(), [top](bool e) { top->setEnabled(e); });
    std::vector<QMenu*> menus;
    if (QMenuBar* bar = qobject_cast<QMenuBar*>(menuWidget()))
      for (QAction* a : bar->actions()) {
        disable(a, a->isEnabled(), [a](bool e) { a->setEnabled(e); });
        if (a->menu()) menus.push_back(a->menu());
      }
    if (trayMenu_) menus.push_back(trayMenu_);
    while (!menus.empty()) {
      QMenu* m = menus.back();
      menus.pop_back();
      for (QAction* a : m->actions()) {
        disable(a, a->isEnabled(), [a](bool e) { a->setEnabled(e); });
        if (a->menu()) menus.push_back(a->menu());
      }
    }
    return;
  }
  if (interfaceLocks_ == 0 || --interfaceLocks_ > 0) return;
  for (const QPointer<QObject>& o : lockedItems_) {
    if (!o) continue;
    if (auto* w = qobject_cast<QWidget*>(o.data())) w->setEnabled(true);
    else if (auto* a = qobject_cast<QAction*>(o.data())) a->setEnabled(true);
  }
  lockedItems_.clear();
}

void TWorkForm::ShowErrorBox(const std::string& text) {
  std::string title = pub_.settings.Lang(L_ERRORTITLE);
  std::string line = text;
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(title).c_str(), AnsiToUtf8(line).c_str());
  AlertBox(title, text);
}

void TWorkForm::BeginProgress(int total) {
  if (!progress_)
    progress_ = new TProgressWindow(this, ToQString(pub_.settings.title), ToQString(pub_.settings.Lang(L_PLEASEWAIT)));
  progress_->Begin(total);
}

void TWorkForm::StepProgress() {
  if (progress_) progress_->Step();
}

void TWorkForm::EndProgress() {
  if (progress_) progress_->End();
}

void TWorkForm::ShowPageOf(TLudoraObj* obj) {
  TLudoraBackground* surface = obj ? obj->PageSurface() : nullptr;
  if (!surface || surface == navigator_->current()) return;
  const auto& pages = navigator_->backgrounds();
  auto it = std::find(pages.begin(), pages.end(), surface);
  if (it == pages.end() || it == pages.begin()) return;  // no page, or the master page
  navigator_->GoToIndex(static_cast<int>(it - pages.begin()), nullptr);
}

void TWorkForm::AlertBox(const std::string& title, const std::string& text) {
  ShowQuery(title, text, pub_.settings.Lang(L_OK), ResolvedImage(pub_.settings.alertBoxImage), dialogStyle(), this);
}

void TWorkForm::NotifyVariableChanged(const std::string& name, const std::string& value) {
  NotifyAllPages(name, value);
  NotifyMenus(name);
}

void TWorkForm::NotifyMenus(const std::string& name) {
  if (QWidget* bar = menuWidget()) UpdateMenus(bar, name, engine_->vars());
  if (trayMenu_) UpdateMenus(trayMenu_, name, engine_->vars());
}

// The window's own variables (time, page number, window size) concern the page shown.
void TWorkForm::Notify(const std::string& name) {
  NotifyPage(navigator_->current(), name, "");
  NotifyMenus(name);
}

// ---------------------------------------------------------------------------------------------
// Closing

void TWorkForm::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange && !starting_) {
    const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimized) NotifyPlugins(7, 0);
    else if (!isMinimized() && wasMinimized) NotifyPlugins(8, 0);
  }
  if (e->type() == QEvent::WindowStateChange && tray_ && isMinimized()) hide();  // into the tray
  if (e->type() == QEvent::WindowStateChange &&
      bool(static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized) != isMinimized())
    customWindows_->MainMinimized(isMinimized());  // the publication's windows follow
  QMainWindow::changeEvent(e);
}

void TWorkForm::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  if (!creating_ && isVisible()) {
    Notify("[WINDOWLEFT]");
    Notify("[WINDOWTOP]");
    NotifyPlugins(5, 0);
  }
}

void TWorkForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  if (!creating_ && isVisible()) {
    for (const char* v : {"[WINDOWWIDTH]", "[WINDOWHEIGHT]", "[CLIENTWIDTH]", "[CLIENTHEIGHT]", "[WINDOWSTATE]"}) Notify(v);
    NotifyPlugins(5, 0);
  }
}

void TWorkForm::closeEvent(QCloseEvent* e) {
  if (closeAccepted_) {
    e->accept();
    return;
  }
  if (shutdownSource_ == 0 && e->spontaneous()) shutdownSource_ = 2;  // the close box
  if (!CloseQuery()) {
    shutdownSource_ = 0;
    if (!systemClose_) {
      e->ignore();
      return;
    }
    BeginClosing();  // a termination signal: the refusal does not keep the player
  }
  closeAccepted_ = true;
  FinishClose();
  e->accept();
  if (systemClose_) QCoreApplication::quit();  // also when a tray icon keeps the application
}

void TWorkForm::CloseBySystem() {
  systemClose_ = true;
  if (creating_) {
    // Still starting: its box is closed, the rest waits for the start to end.
    systemCloseWaiting_ = true;
    EndStartBox();
    return;
  }
  if (closeAccepted_) QCoreApplication::quit();
  if (closeQuerying_ || closing_ || closeAccepted_) return;  // that close ends the application
  shutdownSource_ = 0;
  close();
}

bool TWorkForm::CloseQuery() {
  const PublicationSettings& s = pub_.settings;
  closeQuerying_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{closeQuerying_};
  if (mailSending_ && ShowQuery(s.title, "Envoi d'un e-mail en cours. Voulez-vous annuler ?", s.Lang(L_YES) + "|" + s.Lang(L_NO),
                                ResolvedImage(s.msgBoxImage), dialogStyle(), this) == 1)
    return false;
  if (!s.exitPassword.empty() && AskPassword(s.exitPassword, dialogStyle(), this) != kPasswordOk) return false;
  if (!s.shutdownAction.empty() && !closing_) {
    static const char* const kSources[] = {"Windows", "Ludora", "CloseButton"};
    Vars& v = engine_->vars();
    v.SetVariable("[ShutdownStatus]", "TRUE");
    v.SetVariable("[ShutdownSource]", kSources[std::clamp(shutdownSource_, 0, 2)]);
    RunAction(s.shutdownAction, "", 0, kEventShutdown);
    std::string status = v.GetVariableValue("ShutdownStatus");
    bool goOn = AnsiSameText(status, "TRUE");
    v.SetVariable("[ShutdownStatus]", "");
    v.SetVariable("[ShutdownSource]", "");
    shutdownSource_ = 0;
    if (!goOn) return false;
  }
  BeginClosing();
  return true;
}

void TWorkForm::BeginClosing() {
  shutdownSource_ = 0;
  navigator_->StopSlideShow();
  TLudoraBackground* current = navigator_->current();
  if (current && !current->ExitAction().empty())
    RunAction(current->ExitAction(), pageList_->PageName(shownPage()),
              kRunNoPageChange, kEventPageExit);
  closing_ = true;
  engine_->NewGeneration();
}

void TWorkForm::ReplacePublication(const std::string& path, bool clearVars, bool closeWindows) {
  replacing_ = true;
  chainOptions_ = (pub_.settings.windowStyle == 1 || pub_.settings.windowStyle == 3 ? 1 : 0) | (clearVars ? 2 : 0) |
                  (closeWindows ? 4 : 0);
  // A termination signal during the change waits for its end.
  auto closeIfAsked = [this] {
    if (systemClose_) QMetaObject::invokeMethod(this, [this] { CloseBySystem(); }, Qt::QueuedConnection);
  };
  if (!CloseQuery()) {
    replacing_ = false;
    chainOptions_ = 0;
    closeIfAsked();
    return;
  }
  FinishClose();
  if (!(chainOptions_ & 1)) pageList_->hide();
  FreePublication();
  if (chainOptions_ & 2) engine_->vars().ClearAll();
  plugins_->UnloadAll();
  commandLine_.publicationFile = path;
  int rc = Create(true);
  if (rc != 0) {
    QApplication::exit(rc);
  } else {
    pageList_->show();
    ShowAtStart();
    // A window that was hidden for its new flags had its show event, which asked for the first
    // paint already.
    if (isVisible() && !firstPaintDone_) {
      firstPaintDone_ = true;
      QMetaObject::invokeMethod(this, [this] { FirstPaint(); }, Qt::QueuedConnection);
    }
  }
  replacing_ = false;
  chainOptions_ = 0;
  closeIfAsked();
}

void TWorkForm::FreePublication() {
  navigator_->Reset();
  variables_->Reset();
  setMenuBar(nullptr);  // the old bar goes with its menus, which point into the old text
  if (tray_) {
    tray_->hide();
    tray_->deleteLater();
    tray_ = nullptr;
  }
  // The tray menu's items point into the old text as well.
  delete trayMenu_;
  trayMenu_ = nullptr;
  subroutineNames_.clear();
}

void TWorkForm::FinishClose() {
  TLudoraObjMover::StopAll();
  for (TLudoraBackground* bg : navigator_->backgrounds()) BroadcastToPage(bg, OM_HOSTNOTIFY, kHostClosing, false);
  NotifyPlugins(2, 0);
  SavePlacement(*this, pub_.settings);
  CloseApplications(*this);
  if (!replacing_ || (chainOptions_ & 4)) customWindows_->CloseAll();
  input_->StopIdleTimer();
  variables_->StopClock();
  navigator_->StopSlideShow();
  media_->CloseAll();
  if (tray_) tray_->hide();
  container_.CloseContainer(true);
}

}  // namespace ludora
