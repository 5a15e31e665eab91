#include "app/work_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSplashScreen>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QDateTime>
#include <QThread>
#include <QTime>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/escape_key.h"
#include "app/instance_server.h"
#include "app/menus.h"
#include "objects/base/page_objects.h"
#include "pages/pubtext.h"
#include "pages/qt/background.h"
#include "pages/qt/colors.h"
#include "pages/qt/page_list.h"
#include "pages/qt/picturesource.h"
#include "pages/qt/qt_text.h"
#include "platform/qt/cursors.h"
#include "platform/qt/picture.h"
#include "platform/qt/picture_cache.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/core/registry_store.h"
#include "platform/core/system_folders.h"
#include "script/actioneval.h"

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
  ValueEvent(QEvent::Type type, int v) : QEvent(type), value(v) {}
  int value;
};

// Window services the container asks for while it opens and closes.
class WindowServices : public ContainerServices {
 public:
  WindowServices(InstanceServer& instance, const CommandLine& cl) : instance_(instance), cl_(cl) {}
  bool IsSecondInstance() override {
    return instance_.HandOverOrListen(static_cast<int>(cl_.params.size()), cl_.text);
  }
  void SetApplicationIcon(const std::string& iconFile) override {
    QIcon icon(QString::fromStdString(ToNativePath(iconFile)));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
  }
  bool RegisterFont(const std::string& path) override {
    int id = QFontDatabase::addApplicationFont(QString::fromStdString(ToNativePath(path)));
    if (id < 0) return false;
    fonts_.emplace_back(path, id);
    return true;
  }
  void UnregisterFont(const std::string& path) override {
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
      if (it->first == path) {
        QFontDatabase::removeApplicationFont(it->second);
        fonts_.erase(it);
        return;
      }
    }
  }

 private:
  InstanceServer& instance_;
  const CommandLine& cl_;
  std::vector<std::pair<std::string, int>> fonts_;
};

// The splash screen's progress bar follows the reading of the publication text.
class SplashProgress : public ReadProgress {
 public:
  explicit SplashProgress(QSplashScreen* s) : splash_(s) {}
  void SetProgress(int percent) override {
    if (!splash_ || percent == last_) return;
    last_ = percent;
    splash_->showMessage(QString("%1 %").arg(percent), Qt::AlignBottom | Qt::AlignHCenter);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

 private:
  QSplashScreen* splash_;
  int last_ = -1;
};

std::string ExecutableBaseName(const std::string& exe) { return ChangeFileExt(ExtractFileName(exe), ""); }

}  // namespace

TWorkForm::TWorkForm(CommandLine commandLine) : commandLine_(std::move(commandLine)) {
  engine_ = std::make_unique<ScriptEngine>(*this);
  instance_ = std::make_unique<InstanceServer>(ExecutableBaseName(commandLine_.executable), this);
  services_ = std::make_unique<WindowServices>(*instance_, commandLine_);
  container_.SetServices(services_.get());
  pictures_ = std::make_unique<CachedPictureSource>(&container_);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setAlignment(Qt::AlignCenter);
  pageList_ = new TLDPageList;
  scroll_->setWidget(pageList_);
  setCentralWidget(scroll_);
  pageList_->OnPageChange = [this](TLDPageList*, int v, bool& allow) { PageListPageChange(v, allow); };
  idleTimer_.setSingleShot(false);
  connect(&idleTimer_, &QTimer::timeout, this, [this] {
    idleTimer_.stop();
    RunAction(pub_.settings.returnAction, "", 0, kEventIdle);
    if (!closing_) idleTimer_.start();
  });
  connect(&updateTimer_, &QTimer::timeout, this, [this] { UpdateTick(); });
  slideTimer_.setSingleShot(true);
  connect(&slideTimer_, &QTimer::timeout, this, [this] { SlideShowTick(); });
  instance_->OnCommandLine = [this](int, const std::string& text) {
    receivedCommandLine_ = text;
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
  qApp->installEventFilter(this);
}

TWorkForm::~TWorkForm() {
  qApp->removeEventFilter(this);
  if (container_.isOpen()) container_.CloseContainer(true);
}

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
  startupRan_ = false;
  pub_ = Publication();

  // The master page comes first.
  TLDPage* master = pageList_->AddPage("", 0);
  backgrounds_ = {pageList_->CreatePageBackground(master)};
  backgrounds_[0]->SetPictureSource(pictures_.get());

  const std::string& file = commandLine_.publicationFile;
  container_.SetPublicationFolder(ExtractFilePath(file));
  int code = container_.OpenContainer(file, replacing);
  if (code == kContainerSecondInstance) return -1;

  std::unique_ptr<QSplashScreen> splash;
  if (code == kContainerOk) {
    if (!container_.header().splashName.empty()) {
      container_.SetExtractionFolder(TempFolder());
      std::string path = ResolvedImage(container_.header().splashName);
      QPixmap picture(QString::fromStdString(ToNativePath(path)));
      if (!picture.isNull()) {
        splash = std::make_unique<QSplashScreen>(picture);
        splash->show();
        QApplication::processEvents();
      }
    }
    code = ReadPublication(splash.get());
  }
  if (code != kContainerOk) {
    splash.reset();
    if (replacing) {
      hide();
      if (!(chainOptions_ & 2)) engine_->vars().ClearAll();
      QApplication::processEvents();
    }
    std::string text = "Impossible d'acc\xE9" "der \xE0 des donn\xE9" "es de ressources.\r\r";
    text += code == kContainerNoMemory ? std::string("Pas assez de m\xE9moire !") : std::string(kReadErrorText);
    std::string title = pub_.settings.title.empty() ? ExecutableBaseName(commandLine_.executable) : pub_.settings.title;
    std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(title).c_str(), AnsiToUtf8(text).c_str());
    ShowQuery(title, text, "OK", "", DialogStyle{});
    return 1;
  }
  const PublicationSettings& s = pub_.settings;

  // Extraction folder: the first of the chosen places that is usable, else the temporary folder.
  std::string folder;
  if (s.extractOp & kExtractWindowsFolder) folder = WindowsFolder();
  else if (s.extractOp & kExtractTempFolder) folder = TempFolder();
  else if (s.extractOp & kExtractPubFolder) folder = ExtractFilePath(file);
  else if ((s.extractOp & kExtractOwnFolder) && !s.extractDir.empty()) {
    folder = IncludeTrailingPathDelimiter(s.extractDir);
    std::error_code ec;
    std::filesystem::create_directories(ToNativePath(folder), ec);
    if (!DirectoryExistsNative(ToNativePath(folder))) folder.clear();
  }
  // A folder we cannot write to (a read-only medium such as a CD-ROM) is replaced as well.
  if (folder.empty() || folder == "Error" || ::access(ToNativePath(folder).c_str(), W_OK) != 0) folder = TempFolder();
  container_.SetExtractionFolder(folder);
  container_.SetExtractOptions(s.extractOp);
  if (container_.header().debugging()) container_.SetEmbeddedFiles(s.embeddedFiles);

  LoadCursors();
  container_.RegisterFonts();
  SharedPictureCache().SetCapacity(s.cacheSize);
  // The page objects, once cursors and the picture cache are ready.
  for (std::size_t i = 0; i < pub_.pages.size() && i < backgrounds_.size(); ++i)
    BuildPageObjects(pub_.pages[i], backgrounds_[i], this);
  // Subroutine labels.
  subroutineNames_.clear();
  for (const auto& line : engine_->Parse(s.subroutineAction)->lines)
    if (line.kind == ParsedLine::Label) subroutineNames_.push_back(Trim(std::string_view(line.text).substr(1)));
  engine_->SetShowErrors(s.showErrors);

  if (s.minPubWidth > 0 || s.minPubHeight > 0) setMinimumSize(s.minPubWidth, s.minPubHeight);

  if (!s.startPassword.empty()) {
    splash.reset();
    if (AskPassword(s.startPassword, dialogStyle(), this) != kPasswordOk) return 2;
  }
  if (container_.header().pubMode == 2 && QSystemTrayIcon::isSystemTrayAvailable()) {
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
  splash.reset();
  creating_ = false;
  if (commandLine_.Switch('B')) pub_.settings.bypassPrintDlg = true;

  // Start page.
  int start = container_.header().startPage;
  if (commandLine_.screenSaverMode == kScreenSaverConfigure || commandLine_.screenSaverMode == kScreenSaverConfigureC) {
    start = pageList_->FindPageByName("Config");
    if (start < 1) start = 1;
  } else if (auto k = commandLine_.Switch('K'); k && !k->empty()) {
    start = pageList_->FindPageByName(*k);
    if (start < 1) start = 1;
  }
  if (!pageList_->IsValidPage(start) || start < 1) start = pageList_->count() > 1 ? 1 : 0;
  pageList_->SetPageIndex(start);
  current_ = backgrounds_[static_cast<std::size_t>(start)];

  container_.LoadPlugins([](const std::string&) { return 2; },
                         [](const std::string& path, int) {
                           std::fprintf(stderr, "plug-in not loaded: %s\n", AnsiToUtf8(path).c_str());
                         });
  BuildMenus();
  // The publication is loaded: every page, then the master page.
  for (std::size_t i = 1; i < backgrounds_.size(); ++i) BroadcastToPage(backgrounds_[i], OM_INITIALIZE, 0, false);
  if (!backgrounds_.empty()) BroadcastToPage(backgrounds_[0], OM_INITIALIZE, 0, false);
  return 0;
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

int TWorkForm::ReadPublication(QSplashScreen* splash) {
  ReadOptions options;
  options.screenSaverMode = commandLine_.screenSaverMode;
  SplashProgress progress(splash);
  if (splash) options.progress = &progress;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ReadResult result = ReadPublicationFromContainer(container_, pub_, options, true);
  QApplication::restoreOverrideCursor();
  if (!result.loaded) {
    if (!result.error.empty()) std::fprintf(stderr, "RUNTIME.PUB: %s\n", result.error.c_str());
    return kContainerReadError;
  }
  BuildPages();
  setWindowTitle(ToQString(pub_.settings.title));
  QApplication::setApplicationDisplayName(ToQString(pub_.settings.title));
  return kContainerOk;
}

void TWorkForm::BuildPages() {
  pageList_->SetLoading(true);
  pageList_->setFixedSize(pub_.settings.screenWidth, pub_.settings.screenHeight);
  for (std::size_t i = 0; i < pub_.pages.size(); ++i) {
    const PageDesc& p = pub_.pages[i];
    TLudoraBackground* bg = i == 0 ? backgrounds_[0] : pageList_->CreatePageBackground(pageList_->AddPage(p.name, static_cast<int>(i)));
    if (i > 0) backgrounds_.push_back(bg);
    bg->SetPictureSource(pictures_.get());
    BackgroundLook look;
    look.color = static_cast<std::uint32_t>(p.color);
    look.gradientColor1 = static_cast<std::uint32_t>(p.gradientColor1);
    look.gradientColor2 = static_cast<std::uint32_t>(p.gradientColor2);
    look.gradientAngle = p.gradientAngle;
    look.backgroundStyle = p.backgroundStyle;
    look.wallpaperFile = p.wallpaperFile;
    look.wallpaperStyle = p.wallpaperStyle;
    bg->SetLook(look);
    bg->SetShowMasterPage(p.showMasterPage);
    bg->SetEnterAction(p.enterAction);
    bg->SetExitAction(p.exitAction);
    bg->SetEffect(p.effect);
    bg->SetEffectOptions(p.effectOptions);
    if (i > 0) bg->SetMasterPage(backgrounds_[0]);
  }
  pageList_->SetLoading(false);
}

void TWorkForm::BuildMenus() {
  if (pub_.mainMenu && !pub_.mainMenu->items.empty()) FillMenuBar(*pub_.mainMenu, menuBar(), this);
}

void TWorkForm::ShowAtStart() {
  ApplyWindowGeometry();
  if (pub_.settings.windowStyle == 2) ApplyWindowShape();
  if (tray_ && pub_.settings.startupAction.empty()) return;  // tray publications start hidden
  const int style = pub_.settings.windowStyle;
  if (style == 1) showFullScreen();
  else show();
}

void TWorkForm::ApplyWindowGeometry() {
  const PublicationSettings& s = pub_.settings;
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  Qt::WindowFlags flags = Qt::Window;
  QPalette pal = scroll_->palette();
  if (s.windowStyle == 1 || s.windowStyle == 3) {
    flags |= Qt::FramelessWindowHint;
    pal.setColor(QPalette::Window, QColor(s.bkndColor & 0xFF, (s.bkndColor >> 8) & 0xFF, (s.bkndColor >> 16) & 0xFF));
  } else if (s.windowStyle == 2) {
    flags |= Qt::FramelessWindowHint;
  } else {
    int props = s.windowProps;
    flags |= Qt::CustomizeWindowHint;
    if (props & 1) flags |= Qt::WindowTitleHint;
    if (props & 8) {
      flags |= Qt::WindowSystemMenuHint;
      if (!(props & 128)) flags |= Qt::WindowCloseButtonHint;
      if (props & 16) flags |= Qt::WindowMinimizeButtonHint;
      if (props & 32) flags |= Qt::WindowMaximizeButtonHint;
    }
  }
  if (s.windowOrder == 1) flags |= Qt::WindowStaysOnTopHint;
  else if (s.windowOrder == 2) flags |= Qt::WindowStaysOnBottomHint;
  setWindowFlags(flags);
  scroll_->setPalette(pal);
  scroll_->setAutoFillBackground(true);
  if (s.screenAutoSize && (s.windowStyle == 0 || s.windowStyle == 1 || s.windowStyle == 3)) {
    scroll_->setWidgetResizable(true);
    pageList_->setMinimumSize(0, 0);
    pageList_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  if (s.windowStyle == 2) {
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  if (s.windowStyle == 3) {
    setGeometry(work);
  } else if (s.windowStyle == 0 || s.windowStyle == 2) {
    QSize client(s.screenWidth, s.screenHeight + (menuBar()->isVisible() || (pub_.mainMenu && !pub_.mainMenu->items.empty()) ? menuBar()->sizeHint().height() : 0));
    client = client.boundedTo(work.size());
    resize(client);
    int x = work.x(), y = work.y();
    int cx = work.x() + (work.width() - client.width()) / 2, cy = work.y() + (work.height() - client.height()) / 2;
    int rx = work.right() + 1 - client.width(), by = work.bottom() + 1 - client.height();
    switch (s.windowPos) {
      case 1: x = cx; break;                       // top centre
      case 2: x = cx; y = by; break;               // bottom centre
      case 3: break;                               // top left
      case 4: y = cy; break;                       // centre left
      case 5: y = by; break;                       // bottom left
      case 6: x = rx; break;                       // top right
      case 7: x = rx; y = cy; break;               // centre right
      case 8: x = rx; y = by; break;               // bottom right
      default: x = cx; y = cy; break;              // centre
    }
    move(x, y);
    if (!(s.windowProps & 2) && s.windowStyle == 0) setFixedSize(size());
  }
  RestorePlacement();
}

// The shaped window: the SHAPEFILE= picture's alpha channel, or its pixels other than
// SHAPETRANSCOLOR=, make the window's region; the client takes the picture's size.
void TWorkForm::ApplyWindowShape() {
  const PublicationSettings& s = pub_.settings;
  if (s.shapeFile.empty()) return;
  std::shared_ptr<const Picture> picture = SharedPictureCache().LoadByName(s.shapeFile, &container_);
  if (picture->isNull()) return;
  QSize size = picture->size();
  setFixedSize(size);
  QRegion region = picture->Region(ResolveColor(static_cast<std::uint32_t>(s.shapeTransColor)));
  // The menu bar, if any, sits above the page area.
  setMask(region.translated(0, menuBar()->isVisible() ? menuBar()->height() : 0));
}

// WINDOWREGKEY=: root\key\value holding "left,top,width,height,maximized".
namespace {
bool SplitRegistryValue(const std::string& text, RegistryRoot& root, std::string& key, std::string& value) {
  // The text before the first backslash names the root (anything else: the current user's).
  std::size_t first = text.find('\\'), last = text.rfind('\\');
  if (first == std::string::npos || last == first) return false;
  root = RegistryRootFromName(text.substr(0, first));
  key = text.substr(first + 1, last - first - 1);
  value = text.substr(last + 1);
  return true;
}
}  // namespace

void TWorkForm::RestorePlacement() {
  const PublicationSettings& s = pub_.settings;
  RegistryRoot root;
  std::string key, value;
  if (s.windowRegKey.empty() || !SplitRegistryValue(s.windowRegKey, root, key, value)) return;
  RegistryStore reg;
  auto v = reg.Read(root, key, value);
  if (!v || v->type != RegistryType::String) return;
  std::vector<int> f;
  std::size_t pos = 0;
  while (pos <= v->text.size() && f.size() < 5) {
    std::size_t comma = v->text.find(',', pos);
    f.push_back(std::atoi(v->text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos).c_str()));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  QSize desk = screen ? screen->geometry().size() : QSize(1024, 768);
  QRect r = geometry();
  if (f.size() >= 3 && (s.windowProps & 2)) r.setWidth(f[2]);
  if (f.size() >= 4 && (s.windowProps & 2)) r.setHeight(f[3]);
  if (f.size() >= 1) r.moveLeft(f[0] > desk.width() ? std::max(0, desk.width() - r.width()) : f[0]);
  if (f.size() >= 2) r.moveTop(f[1] > desk.height() ? std::max(0, desk.height() - r.height()) : f[1]);
  setGeometry(r);
  if (f.size() >= 5 && f[4] == 1) setWindowState(windowState() | Qt::WindowMaximized);
}

void TWorkForm::SavePlacement() {
  const PublicationSettings& s = pub_.settings;
  RegistryRoot root;
  std::string key, value;
  if (s.windowRegKey.empty() || !SplitRegistryValue(s.windowRegKey, root, key, value)) return;
  QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  std::string text = std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
                     std::to_string(r.height()) + "," + (isMaximized() ? "1" : "0");
  RegistryStore().Write(root, key, value, {RegistryType::String, text});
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
  if (s.autoReturn && !s.returnAction.empty()) {
    idleTimer_.setInterval(std::max(1, s.returnTime) * 1000);
    idleTimer_.start();
  }
  if (s.useUpdateTimer) {
    lastSecondOfDay_ = QTime::currentTime().msecsSinceStartOfDay() / 1000;
    updateTimer_.start(1000);
  }
  ShowPage(pageList_->PageIndex());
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
  QCoreApplication::postEvent(this, new PostedAction(text, kind, flags));
}

void TWorkForm::PostPageChange(int index) {
  ++postedPending_;
  QCoreApplication::postEvent(this, new ValueEvent(kPageChangeEvent, index));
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
    if (!closing_) ChangePage(static_cast<ValueEvent*>(e)->value, true);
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

std::shared_ptr<const Picture> TWorkForm::LoadPicture(const std::string& fileName) {
  if (fileName.empty()) return nullptr;
  return SharedPictureCache().LoadByName(fileName, &container_);
}

void TWorkForm::PauseTimers(bool resume) {
  ObjMessage m;
  m.msg = OM_PAUSETIMERS;
  m.text = resume ? "1" : "0";
  if (current_) BroadcastToPage(current_, m, true);
}

// Our own posted events run at the next line; the engine pumps input, timers and painting
// every few milliseconds by itself.
bool TWorkForm::HasPostedEvents() { return postedPending_ > 0; }

void TWorkForm::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool TWorkForm::EscapeAllowed() { return pub_.settings.allowEsc || commandLine_.screenSaverMode != 0; }
// While a script holds a suspension no event is handled, so Escape is looked for in the
// keyboard's state (under X11; other platforms cannot be asked) at most every 50 ms.
bool TWorkForm::EscapePending() {
  if (escapeClock_.isValid() && escapeClock_.elapsed() < 50) return false;
  escapeClock_.start();
  return EscapeKeyDown();
}

// The end of a suspension: input given meanwhile is dropped.
void TWorkForm::DiscardInput() {
  discardingInput_ = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  discardingInput_ = false;
}

void TWorkForm::ScriptLineRuns() { RestartIdleTimer(); }

void TWorkForm::RestartIdleTimer() {
  if (idleTimer_.isActive()) idleTimer_.start();
}

void TWorkForm::Wait(int ms, bool disableForms, const std::function<bool()>& stop) {
  if (ms == 0) return;
  QElapsedTimer clock;
  clock.start();
  if (ms < 0) {
    while (clock.elapsed() < -ms && !(stop && stop())) QThread::msleep(std::min<qint64>(10, -ms - clock.elapsed()));
    return;
  }
  if (disableForms) setEnabled(false);
  QEventLoop loop;
  QTimer check;
  connect(&check, &QTimer::timeout, &loop, [&] {
    if (clock.elapsed() >= ms || (stop && stop()) || closing_) loop.quit();
  });
  check.start(5);
  loop.exec();
  if (disableForms) setEnabled(true);
}

void TWorkForm::ShowErrorBox(const std::string& text) {
  std::string title = pub_.settings.Lang(L_ERRORTITLE);
  std::string line = text;
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(title).c_str(), AnsiToUtf8(line).c_str());
  ShowQuery(title, text, pub_.settings.Lang(L_OK), ResolvedImage(pub_.settings.alertBoxImage), dialogStyle(), this);
}

void TWorkForm::AlertBox(const std::string& title, const std::string& text) {
  ShowQuery(title, text, pub_.settings.Lang(L_OK), ResolvedImage(pub_.settings.alertBoxImage), dialogStyle(), this);
}

void TWorkForm::NotifyVariableChanged(const std::string& name, const std::string& value) {
  NotifyAllPages(name, value);
  NotifyMenus(name);
}

void TWorkForm::NotifyMenus(const std::string& name) {
  UpdateMenus(menuBar(), name, engine_->vars());
  if (trayMenu_) UpdateMenus(trayMenu_, name, engine_->vars());
}

// The window's own variables (time, page number, window size) concern the page shown.
void TWorkForm::Notify(const std::string& name) {
  NotifyPage(current_, name, "");
  NotifyMenus(name);
}

void TWorkForm::UpdateTick() {
  for (const char* v : {"[TIME]", "[TIME24]", "[HOUR]", "[MINUTE]", "[SECOND]"}) Notify(v);
  int now = QTime::currentTime().msecsSinceStartOfDay() / 1000;
  if (now < lastSecondOfDay_)
    for (const char* v : {"[DATESHORT]", "[DATELONG]", "[MONTH]", "[MONTHNUM]", "[DAY]", "[DAYNUM]", "[YEAR]"}) Notify(v);
  lastSecondOfDay_ = now;
}

bool TWorkForm::ReadEmbeddedFile(std::string_view name, std::string& contents) {
  if (container_.header().debugging()) {
    std::string mapped = container_.MapEmbeddedName(name);
    if (mapped != name) {
      FILE* f = std::fopen(ToNativePath(mapped).c_str(), "rb");
      if (!f) return false;
      contents.clear();
      char buf[65536];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) contents.append(buf, n);
      std::fclose(f);
      return true;
    }
  }
  std::string stored = FindEmbeddedName(name);
  return !stored.empty() && container_.ReadEntryToMemory(stored, contents) == 0;
}

std::string TWorkForm::FindEmbeddedName(std::string_view name) {
  std::string_view bare = name;
  if (AnsiStartsText(kEmbeddedPrefix, bare)) bare.remove_prefix(kEmbeddedPrefix.size());
  if (ContainerEntry* e = container_.FindEntry(name)) return e->name;
  if (ContainerEntry* e = container_.FindEntry(bare)) return e->name;
  std::string wanted(kEmbeddedPrefix);
  wanted += bare;
  if (ContainerEntry* e = container_.FindEntry(wanted)) return e->name;
  return {};
}

// ---------------------------------------------------------------------------------------------
// Keys, closing

bool TWorkForm::eventFilter(QObject* watched, QEvent* e) {
  if (discardingInput_) {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Shortcut:
        return true;
      default:
        break;
    }
  }
  switch (e->type()) {
    case QEvent::KeyPress: {
      RestartIdleTimer();
      if (commandLine_.screenSaverMode == kScreenSaverRun && pub_.settings.mouseExit) {
        close();
        return true;
      }
      auto* k = static_cast<QKeyEvent*>(e);
      if (!isActiveWindow() || watched->isWidgetType() == false) break;
      QWidget* w = static_cast<QWidget*>(watched);
      if (w->window() != this) break;
      if (!isEnabled()) return true;
      if (k->key() == Qt::Key_F1 && !pub_.settings.helpFile.empty()) {
        std::string path = ResolvedImage(pub_.settings.helpFile);
        if (!path.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(ToNativePath(path))));
        return true;
      }
      if (k->key() == Qt::Key_Escape && (pub_.settings.allowEsc || commandLine_.screenSaverMode != 0)) {
        close();
        return true;
      }
      // Shortcuts go to the objects of the current page (then its master page).
      if (current_ && !k->isAutoRepeat() && HandleHotKey(current_, ShortcutFromKey(k->key(), k->modifiers()))) return true;
      if (pub_.settings.allowPageUpDn) {
        int shown = shownPage(), last = pageList_->count() - 1;
        bool textFocus = QApplication::focusWidget() && QApplication::focusWidget()->inherits("QLineEdit");
        int target = -1;
        switch (k->key()) {
          case Qt::Key_PageUp: if (shown >= 2) target = shown - 1; else return true; break;
          case Qt::Key_PageDown: if (shown < last) target = shown + 1; else return true; break;
          case Qt::Key_Home: if (textFocus) return false; if (shown != 1) target = 1; else return true; break;
          case Qt::Key_End: if (textFocus) return false; if (shown != last) target = last; else return true; break;
          default: break;
        }
        if (target >= 0) {
          PostPageChange(target);
          return true;
        }
      }
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      RestartIdleTimer();
      if (commandLine_.screenSaverMode == kScreenSaverRun && pub_.settings.mouseExit) {
        if (e->type() != QEvent::MouseMove) {
          close();
          return true;
        }
        // A move ends the screen saver once the pointer leaves the 3 x 3 square around the
        // position of the previous move; the first move only records the square.
        QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        bool leaves = lastMouse_ && (std::abs(at.x() - lastMouse_->x()) > 1 || std::abs(at.y() - lastMouse_->y()) > 1);
        lastMouse_ = at;
        if (leaves) {
          close();
          return true;
        }
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, e);
}

void TWorkForm::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange && tray_ && isMinimized()) hide();  // into the tray
  QMainWindow::changeEvent(e);
}

void TWorkForm::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  if (!creating_ && isVisible()) {
    Notify("[WINDOWLEFT]");
    Notify("[WINDOWTOP]");
  }
}

void TWorkForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  if (!creating_ && isVisible())
    for (const char* v : {"[WINDOWWIDTH]", "[WINDOWHEIGHT]", "[CLIENTWIDTH]", "[CLIENTHEIGHT]", "[WINDOWSTATE]"}) Notify(v);
}

void TWorkForm::closeEvent(QCloseEvent* e) {
  if (closeAccepted_) {
    e->accept();
    return;
  }
  if (shutdownSource_ == 0 && e->spontaneous()) shutdownSource_ = 2;  // the close box
  if (!CloseQuery()) {
    shutdownSource_ = 0;
    e->ignore();
    return;
  }
  closeAccepted_ = true;
  FinishClose();
  e->accept();
}

bool TWorkForm::CloseQuery() {
  const PublicationSettings& s = pub_.settings;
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
  shutdownSource_ = 0;
  StopSlideShow();
  if (current_ && !current_->ExitAction().empty())
    RunAction(current_->ExitAction(), pageList_->Page(shownPage()) ? pageList_->Page(shownPage())->caption() : "",
              kRunNoPageChange, kEventPageExit);
  closing_ = true;
  engine_->NewGeneration();
  return true;
}

// RunLudora: the running publication is closed as at the end of a run and another one is
// started in the same window.
void TWorkForm::RunLudora(TActionEval& eval) {
  std::string file = eval.param(1);
  const std::string& options = eval.param(2);
  auto exists = [](const std::string& f) { return FileExistsNative(ToNativePath(f)); };
  std::string path = file;
  if (ExtractFilePath(file).empty() || !exists(file)) {
    path = JoinPath(ExtractFilePath(commandLine_.publicationFile), ExtractFileName(file));
    if (!exists(path)) {
      path.clear();
      const char* env = std::getenv("PATH");
      std::string dirs = env ? env : "";
      std::size_t pos = 0;
      while (path.empty() && pos <= dirs.size()) {
        std::size_t colon = dirs.find(':', pos);
        std::string candidate = JoinPath(FromNativePath(dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos)),
                                         ExtractFileName(file));
        if (exists(candidate)) path = candidate;
        if (colon == std::string::npos) break;
        pos = colon + 1;
      }
    }
    if (path.empty()) {
      std::string text = "Fichier introuvable !";
      engine_->vars().SetLastError(text);
      if (engine_->showErrors()) ShowErrorBox(text);
      return;
    }
  }
  replacing_ = true;
  chainOptions_ = (pub_.settings.windowStyle == 1 || pub_.settings.windowStyle == 3 ? 1 : 0) |
                  (AnsiFindText(options, "CLEARVARS") != std::string_view::npos ? 2 : 0) |
                  (AnsiFindText(options, "CLOSEWINDOWS") != std::string_view::npos ? 4 : 0);
  if (!CloseQuery()) {
    replacing_ = false;
    chainOptions_ = 0;
    return;
  }
  FinishClose();
  if (!(chainOptions_ & 1)) pageList_->hide();
  FreePublication();
  if (chainOptions_ & 2) engine_->vars().ClearAll();
  engine_->commands().RemovePluginGroups();
  commandLine_.publicationFile = path;
  int rc = Create(true);
  if (rc != 0) {
    QApplication::exit(rc);
  } else {
    pageList_->show();
    ShowAtStart();
    if (isVisible()) QMetaObject::invokeMethod(this, [this] { FirstPaint(); }, Qt::QueuedConnection);
    firstPaintDone_ = isVisible();
  }
  replacing_ = false;
  chainOptions_ = 0;
}

void TWorkForm::FreePublication() {
  StopSlideShow();
  pageList_->RemoveAllPages();
  backgrounds_.clear();
  current_ = nullptr;
  setMenuBar(new QMenuBar);  // the old bar goes with its menus, which point into the old text
  if (tray_) {
    tray_->hide();
    tray_->deleteLater();
    tray_ = nullptr;
  }
  history_.clear();
  deferred_.clear();
  subroutineNames_.clear();
}

void TWorkForm::FinishClose() {
  for (TLudoraBackground* bg : backgrounds_) BroadcastToPage(bg, OM_HOSTNOTIFY, kHostClosing, false);
  SavePlacement();
  idleTimer_.stop();
  updateTimer_.stop();
  slideTimer_.stop();
  if (tray_) tray_->hide();
  container_.CloseContainer(true);
}

}  // namespace ludora
