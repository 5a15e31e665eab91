#include "app/commands/applications.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "app/object_lookup.h"
#include "app/work_form.h"
#include "objects/base/kind_commands.h"
#include "objects/base/ludora_obj.h"
#include "pages/qt/colors.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/actioneval.h"
#include "script/mathparser.h"
#include "script/messages.h"
#include "script/options.h"

namespace ludora {

namespace {

constexpr const char* kNoMainWindow = "Impossible d'identifier la fen\xEAtre principale de l'application.";  // 331
constexpr const char* kAppNotFound = "Impossible de trouver l'application.";                             // 332
constexpr const char* kAlreadyHosted = "Une application est d\xE9j\xE0 li\xE9" "e \xE0 %s.";               // 333
constexpr const char* kNoMenu = "Cette application n'a pas de menu.";                                   // 334
constexpr const char* kNoDrop = "L'application n'accepte pas les fichiers d\xE9pos\xE9s.";               // 335

// The words of Run, RunInRectangle and DOSCommand (their rows list the same words).
bool Has(const std::string& options, std::string_view word) { return HasOption(options, word); }

// The tracking window of a hosted program: a child of the rectangle object that the program's
// window lives in, following the object's size.
class TApplicationForm : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
};

struct AppEntry {
  int sequence = 0;
  std::string fileName;  // without folder
  std::string path;
  std::string variable;  // resolved name, may be empty
  std::string subroutine;
  std::string rectangle;
  long long pid = 0;
  WindowId window = 0;
  bool terminateOnClose = false;
  QPointer<TApplicationForm> host;
};

}  // namespace

class ApplicationTable {
 public:
  explicit ApplicationTable(TWorkForm& w) : w_(w) {
    watch_.setInterval(500);
    QObject::connect(&watch_, &QTimer::timeout, [this] { Watch(); });
  }
  ~ApplicationTable() { CloseAll(); }

  ProcessService& processes() { return *w_.engine().services().processes; }

  AppEntry& Add(AppEntry entry) {
    entry.sequence = ++lastSequence_;
    entries_.push_back(std::make_unique<AppEntry>(std::move(entry)));
    if (!watch_.isActive()) watch_.start();
    return *entries_.back();
  }

  AppEntry* BySequence(int n) {
    for (auto& e : entries_)
      if (e->sequence == n) return e.get();
    return nullptr;
  }
  AppEntry* ByFileName(std::string_view name) {
    AppEntry* found = nullptr;
    for (auto& e : entries_)
      if (AnsiSameText(e->fileName, name) || AnsiSameText(ChangeFileExt(e->fileName, ""), ChangeFileExt(name, "")))
        found = e.get();  // the last match wins
    return found;
  }
  AppEntry* ByRectangle(std::string_view name) {
    for (auto& e : entries_)
      if (!e->rectangle.empty() && AnsiSameText(e->rectangle, name)) return e.get();
    return nullptr;
  }
  const std::vector<std::unique_ptr<AppEntry>>& entries() const { return entries_; }

  // The entry ends: its variable learns the exit code, its subroutine is posted.
  void Finish(AppEntry* entry, int exitCode, bool report) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](auto& e) { return e.get() == entry; });
    if (it == entries_.end()) return;
    std::unique_ptr<AppEntry> gone = std::move(*it);
    entries_.erase(it);
    if (gone->host) {
      processes().FocusOnClick(gone->window, false);
      gone->host->deleteLater();
    }
    processes().Forget(gone->pid);
    if (!report) return;
    Vars& v = w_.engine().vars();
    if (!gone->variable.empty()) {
      v.SetVariable(gone->variable + ".ExitCode", std::to_string(exitCode));
      for (const char* m : {".WinHandle", ".ProcessHandle", ".ProcessID"}) v.SetVariable(gone->variable + m, "");
      v.SetVariable(gone->variable, "");
    }
    if (!gone->subroutine.empty()) w_.PostAction(gone->subroutine, ':', 0);
  }

  // Ends the program of an entry and drops it (its variable is told).
  void Terminate(AppEntry* entry) {
    long long pid = entry->pid;
    processes().Terminate(pid, false);
    int code = 0;
    processes().Running(pid, code);
    Finish(entry, code, true);
  }

  void CloseAll() {
    watch_.stop();
    while (!entries_.empty()) {
      AppEntry* e = entries_.back().get();
      if (e->terminateOnClose || e->host) processes().Terminate(e->pid, false);
      Finish(e, 0, false);
    }
  }

 private:
  void Watch() {
    for (std::size_t i = 0; i < entries_.size();) {
      int code = 0;
      AppEntry* e = entries_[i].get();
      if (!processes().Running(e->pid, code)) {
        Finish(e, code, true);
        continue;  // the same index holds the next entry now
      }
      ++i;
    }
    if (entries_.empty()) watch_.stop();
  }

  TWorkForm& w_;
  std::vector<std::unique_ptr<AppEntry>> entries_;
  int lastSequence_ = 0;
  QTimer watch_;
};

namespace {

std::map<TWorkForm*, std::unique_ptr<ApplicationTable>>& Tables() {
  static std::map<TWorkForm*, std::unique_ptr<ApplicationTable>> tables;
  return tables;
}

ApplicationTable& Table(TWorkForm& w) {
  auto& slot = Tables()[&w];
  if (!slot) slot = std::make_unique<ApplicationTable>(w);
  return *slot;
}

ProcessService& Processes(TActionEval& e) { return *e.engine().services().processes; }

// The file's real path: as written (any case), else beside the publication, else in the
// extraction folder; a bare name that is none of these is left to the search along PATH.
std::string ResolveProgram(TWorkForm& w, const std::string& file) {
  auto absolute = [](const std::string& path) {
    std::error_code ec;
    std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    return ec ? path : full;
  };
  std::string native = ToNativePath(file);
  if (auto real = FindPathNoCase(native)) return absolute(*real);
  if (ExtractFilePath(file).empty()) {
    for (const std::string& folder : {ExtractFilePath(w.publicationFile()), w.container().extractionFolder()}) {
      if (folder.empty()) continue;
      if (auto real = FindPathNoCase(ToNativePath(JoinPath(folder, file)))) return absolute(*real);
    }
  }
  return native;
}

bool IsExecutable(const std::string& native) {
  return !DirectoryExistsNative(native) && access(native.c_str(), X_OK) == 0;
}

bool OnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return false;
  const char* env = std::getenv("PATH");
  std::string dirs = env ? env : "/usr/bin:/bin";
  std::size_t pos = 0;
  while (pos <= dirs.size()) {
    std::size_t colon = dirs.find(':', pos);
    std::string dir = dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    if (!dir.empty() && IsExecutable(dir + "/" + name)) return true;
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return false;
}

struct Launch {
  std::string program;
  std::vector<std::string> args;
  std::string folder;
};

// How a file given to Run starts: a program runs as itself with the parameters split as a
// command line; a folder or a document opens with the desktop's handler; a shell command line
// (DOSCommand) goes to /bin/sh. Both run in the program's folder: a shell command line in the
// folder of its first word, or the publication's folder when that word has none.
Launch CommandLineFor(TWorkForm& w, const std::string& file, const std::string& params, bool shell, std::string& error) {
  Launch l;
  if (shell) {
    l.program = "/bin/sh";
    l.args = {"-c", AnsiToUtf8(params.empty() ? file : file + " " + params)};
    const std::vector<std::string> words = SplitCommandLine(file);
    const std::string first = words.empty() ? std::string() : words.front();
    std::string native = first.empty() ? std::string() : ResolveProgram(w, first);
    if (const std::size_t slash = native.rfind('/'); slash != std::string::npos) native.erase(slash == 0 ? 1 : slash);
    else native = ToNativePath(ExtractFilePath(w.publicationFile()));
    l.folder = DirectoryExistsNative(native) ? native : std::string();
    return l;
  }
  std::string native = ResolveProgram(w, file);
  std::string ext = ExtractFileExt(file);
  if (DirectoryExistsNative(native) || ExtractFileName(file).empty()) {
    l.program = "xdg-open";
    l.args = {native};
    return l;
  }
  if (IsExecutable(native) || OnPath(native)) {
    l.program = native;
    for (auto& a : SplitCommandLine(params)) l.args.push_back(AnsiToUtf8(a));
    if (native.find('/') != std::string::npos) l.folder = native.substr(0, native.rfind('/'));
    return l;
  }
  if (!FileExistsNative(native)) {
    error = Utf8ToAnsi(std::strerror(ENOENT));
    return l;
  }
  l.program = "xdg-open";
  if (AnsiSameText(ext, ".html") || AnsiSameText(ext, ".htm")) l.args = {"file://" + native};
  else l.args = {native};
  return l;
}

void SetMembers(Vars& v, const AppEntry& a) {
  if (a.variable.empty()) return;
  v.SetVariable(a.variable, std::to_string(a.sequence));
  v.SetVariable(a.variable + ".WinHandle", std::to_string(a.window));
  v.SetVariable(a.variable + ".ProcessHandle", std::to_string(a.pid));
  v.SetVariable(a.variable + ".ProcessID", std::to_string(a.pid));
  v.SetVariable(a.variable + ".ExitCode", "");
}

// Waits until the program shows its main window (it is then ready for input), at most a few
// seconds, then half a second more. Returns the window, or 0.
WindowId WaitForWindow(TWorkForm& w, ProcessService& p, long long pid) {
  WindowId found = 0;
  int code = 0;
  if (p.HasWindows()) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 8000 && p.Running(pid, code) && !(found = p.MainWindow(pid))) w.Wait(50, false, {});
  }
  w.Wait(500, false, {});
  return found ? found : p.MainWindow(pid);
}

void BringForward(ProcessService& p, WindowId win, int show) {
  if (!win) return;
  if (show == 1 || show == 2) p.SetShowState(win, show);
  else {
    p.SetShowState(win, 0);
    p.Raise(win, true);
  }
}

int ShowState(const std::string& options) {
  if (Has(options, OptionWord(Cmd::Run, "Minimized"))) return 1;
  if (Has(options, OptionWord(Cmd::Run, "Hidden"))) return 2;
  if (Has(options, OptionWord(Cmd::Run, "Maximized"))) return 3;
  return 0;
}

// Run, DOSCommand, RunInRectangle, ExecuteAddOn. rectangle: the object's name, or empty.
void StartProgram(TWorkForm& w, TActionEval& e, const std::string& file, const std::string& params,
                  const std::string& options, const std::string& subroutine, const std::string& variableParam,
                  const std::string& rectangle, bool shell) {
  Vars& v = e.vars();
  v.SetLastError("");
  ApplicationTable& table = Table(w);
  ProcessService& p = Processes(e);
  int show = ShowState(options);
  std::string fileName = ExtractFileName(file);
  if (Has(options, OptionWord(Cmd::Run, "RunOnce")) && !fileName.empty()) {
    if (AppEntry* running = table.ByFileName(fileName)) {
      BringForward(p, running->window ? running->window : p.MainWindow(running->pid), show);
      return;
    }
  }
  TLudoraObj* object = nullptr;
  if (!rectangle.empty()) {
    object = w.objectLookup().FindObject(rectangle);
    if (!object) {
      v.SetLastError(ObjectMissingMessage(rectangle));
      return;
    }
    if (table.ByRectangle(rectangle)) {
      std::string text = kAlreadyHosted;
      text.replace(text.find("%s"), 2, rectangle);
      v.SetLastError(text);
      return;
    }
  }
  if (file.empty() && !shell) return;
  std::string error;
  Launch l = CommandLineFor(w, file, params, shell, error);
  if (l.program.empty()) {
    v.SetLastError(error);
    return;
  }
  long long pid = 0;
  // RunOnce adopts a running process of that program.
  if (Has(options, OptionWord(Cmd::Run, "RunOnce")) && !shell) pid = p.FindByName(ExtractFileName(FromNativePath(l.program)));
  if (!pid) pid = p.Start(l.program, l.args, l.folder, error);
  if (!pid) {
    v.SetLastError(error);
    return;
  }
  std::string variable = variableParam.empty() ? std::string() : v.ResolveVariableName(variableParam);
  bool wait = Has(options, OptionWord(Cmd::Run, "Wait"));
  WindowId window = 0;
  if (Has(options, OptionWord(Cmd::Run, "LoadComplete")) || object || !variable.empty()) window = WaitForWindow(w, p, pid);
  if (!window && p.HasWindows() && show != 0) window = WaitForWindow(w, p, pid);
  if (window && show != 0 && !object) p.SetShowState(window, show);
  if (object) {
    if (!window) window = p.MainWindow(pid);
    if (!window) {
      v.SetLastError(kNoMainWindow);
      p.Terminate(pid, false);
      p.Forget(pid);
      return;
    }
    int inset = std::max(0, object->LineWidth());
    auto* host = new TApplicationForm(object);
    host->setAttribute(Qt::WA_NativeWindow);
    host->setAutoFillBackground(true);
    QPalette pal = host->palette();
    pal.setColor(QPalette::Window, ColorToQColor(object->FillColor()));
    host->setPalette(pal);
    host->setGeometry(object->rect().adjusted(inset, inset, -inset, -inset));
    // "HideSizeBox": a panel the size of a scroll bar's thumb covers the bottom-right corner.
    // The program's window goes under it.
    QWidget* sizeBox = nullptr;
    if (Has(options, OptionWord(Cmd::Run, "HideSizeBox"))) {
      sizeBox = new QWidget(host);
      sizeBox->setAttribute(Qt::WA_NativeWindow);
      sizeBox->setAutoFillBackground(true);
      QPalette face = pal;
      face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
      sizeBox->setPalette(face);
      int thumb = sizeBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
      sizeBox->resize(thumb, thumb);
    }
    host->show();
    // The window hides its 1-pixel border outside the host. "HideMenu" would also push a menu
    // bar above the host, but X11 windows draw their menu bars themselves as part of the
    // window: no menu height can be known, so it counts as none.
    ProcessService* service = &p;
    host->onResize = [service, host, sizeBox, window] {
      if (sizeBox) sizeBox->move(host->width() - sizeBox->width(), host->height() - sizeBox->height());
      service->SetRect(window, {-1, -1, host->width() + 2, host->height() + 2});
    };
    if (sizeBox) {
      sizeBox->move(host->width() - sizeBox->width(), host->height() - sizeBox->height());
      sizeBox->show();
    }
    p.Reparent(window, host->winId(), {-1, -1, host->width() + 2, host->height() + 2});
    // A click in the program's window gives it the keys; elsewhere the player keeps its own.
    p.FocusOnClick(window, true);
    AppEntry entry{0, FromNativePath(ExtractFileName(l.program)), FromNativePath(l.program), variable, subroutine,
                   rectangle, pid, window, true, host};
    SetMembers(v, table.Add(std::move(entry)));
    return;
  }
  if (wait) {
    // The page area waits, busy, while messages go on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int code = 0;
    w.Wait(INT_MAX, true, [&] { return !p.Running(pid, code); });
    QApplication::restoreOverrideCursor();
    p.Forget(pid);
    return;
  }
  if (!variable.empty() || !subroutine.empty()) {
    AppEntry entry{0, ExtractFileName(file.empty() ? FromNativePath(l.program) : file),
                   FromNativePath(l.program), variable, subroutine, {}, pid, window, false, nullptr};
    SetMembers(v, table.Add(std::move(entry)));
    return;
  }
  // Not followed: its end is collected in the background; the process list still finds it.
  p.Forget(pid);
}

// What a script parameter names: an entry of the table, a running process, or the player.
struct Target {
  AppEntry* entry = nullptr;
  long long pid = 0;
  WindowId window = 0;
  bool player = false;
  bool found = false;
};

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Target Identify(TWorkForm& w, TActionEval& e, const std::string& text) {
  Target t;
  ProcessService& p = Processes(e);
  if (text.empty()) {
    t.player = t.found = true;
    return t;
  }
  ApplicationTable& table = Table(w);
  AppEntry* entry = AllDigits(text) ? table.BySequence(std::atoi(text.c_str())) : nullptr;
  if (!entry && !AllDigits(text)) entry = table.ByFileName(ExtractFileName(text));
  if (entry) {
    int code = 0;
    if (!p.Running(entry->pid, code)) {
      table.Finish(entry, code, true);
      return t;
    }
    t.entry = entry;
    t.pid = entry->pid;
    t.window = entry->window ? entry->window : (entry->window = p.MainWindow(entry->pid));
    t.found = true;
    return t;
  }
  if (AllDigits(text)) return t;
  if ((t.pid = p.FindByName(ExtractFileName(text))) != 0) {
    t.window = p.MainWindow(t.pid);
    t.found = true;
    return t;
  }
  // A window title.
  if ((t.window = p.WindowByTitle(text)) != 0) {
    t.pid = p.WindowPid(t.window);
    t.found = true;
  }
  return t;
}

// The window of a command's application, or false with [LastError] set.
bool TargetWindow(TWorkForm& w, TActionEval& e, Target& t) {
  t = Identify(w, e, e.param(1));
  if (!t.found) {
    e.vars().SetLastError(kAppNotFound);
    return false;
  }
  if (t.player) return true;
  if (!Processes(e).HasWindows()) {
    e.vars().SetLastError(NotAvailableMessage(e.record().name));
    return false;
  }
  if (!t.window) {
    e.vars().SetLastError(kNoMainWindow);
    return false;
  }
  return true;
}

// SendKeys, SendMenuCommand and DropFile start a program that is not running.
bool TargetOrStart(TWorkForm& w, TActionEval& e, Target& t) {
  const std::string& app = e.param(1);
  t = Identify(w, e, app);
  if (!t.found && !app.empty() && !AllDigits(app)) {
    StartProgram(w, e, app, "", std::string(OptionWord(Cmd::Run, "LoadComplete")), "", "", "", false);
    t = Identify(w, e, app);
  }
  if (!t.found) {
    e.vars().SetLastError(kAppNotFound);
    return false;
  }
  if (!t.player && !t.window) {
    e.vars().SetLastError(Processes(e).HasWindows() ? std::string(kNoMainWindow) : NotAvailableMessage(e.record().name));
    return false;
  }
  return true;
}

void CloseApp(TWorkForm& w, TActionEval& e) {
  e.vars().SetLastError("");
  Target t = Identify(w, e, e.param(1));
  if (!t.found || t.player) {
    e.vars().SetLastError(kAppNotFound);
    return;
  }
  ProcessService& p = Processes(e);
  if (Has(e.param(2), OptionWord(Cmd::CloseApp, "RequestClose"))) {
    if (!t.window) {
      e.vars().SetLastError(kNoMainWindow);
      return;
    }
    if (!(t.entry && t.entry->host)) p.Raise(t.window, false);
    p.RequestClose(t.window);
    return;
  }
  if (t.entry) Table(w).Terminate(t.entry);
  else p.Terminate(t.pid, false);
}

void IsAppRunning(TWorkForm& w, TActionEval& e) {
  e.vars().SetLastError("");
  Target t = e.param(1).empty() ? Target{} : Identify(w, e, e.param(1));
  e.vars().SetVariable(e.param(2), t.found ? "True" : "False");
}

QRect WorkAreaOf(QWidget& widget) {
  QScreen* s = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

void SetWindowPos(TWorkForm& w, TActionEval& e) {
  e.vars().SetLastError("");
  Target t;
  if (!TargetWindow(w, e, t)) return;
  int left = TruncatedNumber(e.param(2)), top = TruncatedNumber(e.param(3));
  int width = TruncatedNumber(e.param(4)), height = TruncatedNumber(e.param(5));
  WindowRect now, area;
  if (t.player) {
    QRect g = w.frameGeometry();
    now = {g.x(), g.y(), g.width(), g.height()};
    QRect a = WorkAreaOf(w);
    area = {a.x(), a.y(), a.width(), a.height()};
  } else {
    Processes(e).GetRect(t.window, now);
    Processes(e).WorkArea(area);
  }
  if (width == -1) width = now.width;
  if (height == -1) height = now.height;
  if (left == -1) left = area.left + (area.width - width) / 2;
  if (top == -1) top = area.top + (area.height - height) / 2;
  if (t.player) {
    QRect frame = w.frameGeometry(), inner = w.geometry();
    int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
    w.move(left, top);
    w.resize(std::max(1, width - dw), std::max(1, height - dh));
    return;
  }
  Processes(e).SetRect(t.window, {left, top, width, height});
}

void GetWindowPos(TWorkForm& w, TActionEval& e) {
  e.vars().SetLastError("");
  Target t;
  if (!TargetWindow(w, e, t)) return;
  WindowRect r;
  if (t.player) {
    QRect g = w.frameGeometry();
    r = {g.x(), g.y(), g.width(), g.height()};
  } else if (!Processes(e).GetRect(t.window, r)) {
    e.vars().SetLastError(kNoMainWindow);
    return;
  }
  Vars& v = e.vars();
  v.SetVariable(e.param(2), std::to_string(r.left));
  v.SetVariable(e.param(3), std::to_string(r.top));
  v.SetVariable(e.param(4), std::to_string(r.width));
  v.SetVariable(e.param(5), std::to_string(r.height));
}

void WindowCommand(TWorkForm& w, TActionEval& e, int what) {
  e.vars().SetLastError("");
  Target t;
  if (!TargetWindow(w, e, t)) return;
  ProcessService& p = Processes(e);
  switch (what) {
    case 0:
      if (t.player) {
        if (w.isMinimized()) w.showNormal();
        w.raise();
        w.activateWindow();
      } else {
        p.SetShowState(t.window, 0);
        p.Raise(t.window, true);
      }
      break;
    case 1:
      if (t.player) w.lower();
      else p.Lower(t.window);
      break;
    case 2:
    case 3:
      if (t.player) w.setEnabled(what == 2);
      else p.SetEnabled(t.window, what == 2);
      break;
  }
}

// Keys typed into the player itself: key events to the widget with the focus.
void TypeIntoPlayer(TWorkForm& w, const std::vector<KeyAction>& keys) {
  static const std::map<std::string, int> named = {
      {"BackSpace", Qt::Key_Backspace}, {"Break", Qt::Key_Pause},    {"Caps_Lock", Qt::Key_CapsLock},
      {"Clear", Qt::Key_Clear},         {"Delete", Qt::Key_Delete},  {"Down", Qt::Key_Down},
      {"End", Qt::Key_End},             {"Return", Qt::Key_Return},  {"Escape", Qt::Key_Escape},
      {"Help", Qt::Key_Help},           {"Home", Qt::Key_Home},      {"Insert", Qt::Key_Insert},
      {"Left", Qt::Key_Left},           {"Num_Lock", Qt::Key_NumLock}, {"Next", Qt::Key_PageDown},
      {"Prior", Qt::Key_PageUp},        {"Print", Qt::Key_Print},    {"Right", Qt::Key_Right},
      {"Scroll_Lock", Qt::Key_ScrollLock}, {"Tab", Qt::Key_Tab},     {"Up", Qt::Key_Up},
      {"Shift_L", Qt::Key_Shift},       {"Control_L", Qt::Key_Control}, {"Alt_L", Qt::Key_Alt}};
  Qt::KeyboardModifiers mods;
  auto modifierOf = [](const std::string& k) {
    return k == "Shift_L" ? Qt::ShiftModifier : k == "Control_L" ? Qt::ControlModifier : k == "Alt_L" ? Qt::AltModifier : Qt::NoModifier;
  };
  for (const KeyAction& k : keys) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&w);
    int code = 0;
    QString text;
    if (auto it = named.find(k.key); it != named.end()) code = it->second;
    else if (k.key.rfind("KP_", 0) == 0) code = Qt::Key_0 + (k.key[3] - '0'), text = QString(QLatin1Char(k.key[3]));
    else if (k.key.size() > 1 && k.key[0] == 'F') code = Qt::Key_F1 + std::atoi(k.key.c_str() + 1) - 1;
    else if (k.key.rfind("U", 0) == 0 && k.key.size() == 5) text = QChar(static_cast<char16_t>(std::strtol(k.key.c_str() + 1, nullptr, 16)));
    else text = QString::fromLatin1(k.key.c_str(), 1);
    if (!text.isEmpty() && !code) code = QKeySequence(text.toUpper())[0].key();
    if (code == Qt::Key_Return) text = QStringLiteral("\r");
    if (code == Qt::Key_Tab) text = QStringLiteral("\t");
    if (code == Qt::Key_Backspace) text = QStringLiteral("\b");
    if (k.kind != KeyAction::Release) {
      mods |= modifierOf(k.key);
      QKeyEvent down(QEvent::KeyPress, code, mods, (mods & (Qt::ControlModifier | Qt::AltModifier)) ? QString() : text);
      QApplication::sendEvent(target, &down);
    }
    if (k.kind != KeyAction::Press) {
      QKeyEvent up(QEvent::KeyRelease, code, mods, text);
      QApplication::sendEvent(target, &up);
      mods &= ~modifierOf(k.key);
    }
  }
}

void SendKeys(TWorkForm& w, TActionEval& e) {
  e.vars().SetLastError("");
  int error = 0;
  std::vector<KeyAction> keys = ParseSendKeys(e.param(2), error);
  if (error) {
    e.ReportError(error);
    return;
  }
  Target t;
  if (!TargetOrStart(w, e, t)) return;
  if (t.player) {
    TypeIntoPlayer(w, keys);
    return;
  }
  std::string why;
  if (!Processes(e).TypeKeys(t.window, keys, why)) e.vars().SetLastError(NotAvailableMessage(e.record().name) + " (" + why + ")");
}

void SendMenuCommand(TWorkForm& w, TActionEval& e) {
  e.vars().SetLastError("");
  Target t;
  if (!TargetOrStart(w, e, t)) return;
  // X11 windows carry no menu that another program can read or pick from.
  e.vars().SetLastError(kNoMenu);
}

void DropFile(TWorkForm& w, TActionEval& e) {
  e.vars().SetLastError("");
  Target t;
  if (!TargetOrStart(w, e, t)) return;
  // The files by their full paths, found on disk without regard to case.
  std::vector<std::string> files;
  std::string_view list = e.param(2);
  for (std::size_t from = 0; from <= list.size();) {
    std::size_t bar = std::min(list.find('|', from), list.size());
    if (bar > from) files.push_back(ResolveProgram(w, std::string(list.substr(from, bar - from))));
    from = bar + 1;
  }
  std::string why;
  if (t.player || !Processes(e).DropFiles(t.window, files, why))
    e.vars().SetLastError(why.empty() ? std::string(kNoDrop) : std::string(kNoDrop) + " (" + why + ")");
}

bool Exists(const std::string& f) { return FileExistsNative(ToNativePath(f)); }

// The publication file RunLudora names: as given, else by its bare name beside the running
// publication, else in the folders of PATH. Empty when none exists.
std::string FindPublication(const std::string& file, const std::string& runningPublication) {
  if (!ExtractFilePath(file).empty() && Exists(file)) return file;
  std::string path = JoinPath(ExtractFilePath(runningPublication), ExtractFileName(file));
  if (Exists(path)) return path;
  const char* env = std::getenv("PATH");
  std::string dirs = env ? env : "";
  std::size_t pos = 0;
  while (pos <= dirs.size()) {
    std::size_t colon = dirs.find(':', pos);
    std::string candidate = JoinPath(FromNativePath(dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos)),
                                     ExtractFileName(file));
    if (Exists(candidate)) return candidate;
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return {};
}

// RunLudora: the running publication is closed as at the end of a run and another one is
// started in the same window.
void RunLudora(TWorkForm& w, TActionEval& e) {
  std::string path = FindPublication(e.param(1), w.publicationFile());
  if (path.empty()) {
    std::string text = "Fichier introuvable !";
    e.vars().SetLastError(text);
    if (e.engine().showErrors()) w.ShowErrorBox(text);
    return;
  }
  const std::string& options = e.param(2);
  w.ReplacePublication(path, Has(options, OptionWord(Cmd::RunLudora, "ClearVars")),
                       Has(options, OptionWord(Cmd::RunLudora, "CloseWindows")));
}

const std::unordered_map<std::string, std::string, AnsiCaseHasher, AnsiCaseEqual>& NamedKeys() {
  static const std::unordered_map<std::string, std::string, AnsiCaseHasher, AnsiCaseEqual> keys = [] {
    std::unordered_map<std::string, std::string, AnsiCaseHasher, AnsiCaseEqual> k = {
        {"BKSP", "BackSpace"}, {"BS", "BackSpace"},    {"BACKSPACE", "BackSpace"}, {"BREAK", "Break"},
        {"CAPSLOCK", "Caps_Lock"}, {"CLEAR", "Clear"}, {"DEL", "Delete"},         {"DELETE", "Delete"},
        {"DOWN", "Down"},      {"END", "End"},         {"ENTER", "Return"},       {"ESC", "Escape"},
        {"ESCAPE", "Escape"},  {"HELP", "Help"},       {"HOME", "Home"},          {"INS", "Insert"},
        {"LEFT", "Left"},      {"NUMLOCK", "Num_Lock"}, {"PGDN", "Next"},         {"PGUP", "Prior"},
        {"PRTSC", "Print"},    {"RIGHT", "Right"},     {"SCROLLLOCK", "Scroll_Lock"}, {"TAB", "Tab"},
        {"UP", "Up"}};
    for (int i = 1; i <= 16; ++i) k["F" + std::to_string(i)] = "F" + std::to_string(i);
    for (int i = 0; i <= 9; ++i) k["N" + std::to_string(i)] = "KP_" + std::to_string(i);
    return k;
  }();
  return keys;
}

}  // namespace

std::vector<KeyAction> ParseSendKeys(std::string_view keys, int& error) {
  error = 0;
  std::vector<KeyAction> out;
  std::vector<std::string> held;  // modifiers of the groups left open, innermost last
  auto tapChar = [&](unsigned char c) {
    if (c < 128) {
      out.push_back({KeyAction::Tap, std::string(1, static_cast<char>(c))});
      return;
    }
    char name[8];
    std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(AnsiToUtf16(std::string(1, static_cast<char>(c)))[0]));
    out.push_back({KeyAction::Tap, name});
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(keys[i]);
    if (c == '~') {
      out.push_back({KeyAction::Tap, "Return"});
    } else if (c == '{') {
      // "{}}" and "{{}" type a brace.
      std::size_t close = keys.find('}', i + 1);
      if (close == i + 1 && i + 2 < keys.size() && keys[i + 2] == '}') close = i + 2;
      if (close == std::string_view::npos) {
        error = kErrMissingBrace;
        return {};
      }
      std::string_view inside = keys.substr(i + 1, close - i - 1);
      i = close;
      if (inside.size() == 1) {
        tapChar(static_cast<unsigned char>(inside[0]));
        continue;
      }
      std::string name(inside);
      int count = 1;
      if (std::size_t blank = name.find(' '); blank != std::string::npos) {
        count = std::atoi(name.c_str() + blank + 1);
        name.resize(blank);
        if (count < 0 || count > 10000) {
          error = kErrBadKey;
          return {};
        }
      }
      static const std::unordered_map<std::string, std::pair<std::string, bool>, AnsiCaseHasher, AnsiCaseEqual> modifiers = {
          {"SHIFTDN", {"Shift_L", true}}, {"SHIFTUP", {"Shift_L", false}}, {"CTRLDN", {"Control_L", true}},
          {"CTRLUP", {"Control_L", false}}, {"ALTDN", {"Alt_L", true}},    {"ALTUP", {"Alt_L", false}}};
      if (auto m = modifiers.find(name); m != modifiers.end()) {
        if (m->second.second) {
          out.push_back({KeyAction::Press, m->second.first});
          held.push_back(m->second.first);
        } else if (!held.empty()) {
          // An "up" closes the group opened last.
          out.push_back({KeyAction::Release, held.back()});
          held.pop_back();
        }
        continue;
      }
      auto k = NamedKeys().find(name);
      if (k == NamedKeys().end()) {
        error = kErrBadKey;
        return {};
      }
      for (int n = 0; n < count; ++n) out.push_back({KeyAction::Tap, k->second});
    } else {
      // "%", "^", "+", "(" and ")" are literal characters here.
      tapChar(c);
    }
  }
  while (!held.empty()) {
    out.push_back({KeyAction::Release, held.back()});
    held.pop_back();
  }
  return out;
}

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string arg;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
        arg += '"';
        ++i;
      } else if (c == '"') {
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
      } else if (!quoted && (c == ' ' || c == '\t')) {
        break;
      } else {
        arg += c;
      }
    }
    out.push_back(std::move(arg));
  }
  return out;
}

void CloseApplications(TWorkForm& w) {
  auto it = Tables().find(&w);
  if (it == Tables().end()) return;
  it->second->CloseAll();
  Tables().erase(it);
}

void RegisterApplicationCommands(CommandTable& t, TWorkForm& w) {
  t.Bind(Cmd::RunLudora, [&w](TActionEval& e) { RunLudora(w, e); });
  t.Bind(Cmd::Run, [&w](TActionEval& e) {
    StartProgram(w, e, e.param(1), e.param(2), e.param(3), e.param(4), e.param(5), "", false);
  });
  t.Bind(Cmd::DOSCommand,
         [&w](TActionEval& e) { StartProgram(w, e, e.param(1), e.param(2), e.param(3), "", "", "", true); });
  t.Bind(Cmd::RunInRectangle, [&w](TActionEval& e) {
    StartProgram(w, e, e.param(2), e.param(3), e.param(4), e.param(5), e.param(6), e.param(1), false);
  });
  t.Bind(Cmd::ExecuteAddOn, [&w](TActionEval& e) {
    std::string program = ChangeFileExt(ExtractFileName(w.commandLine().executable), "");
    StartProgram(w, e, e.param(1), "'" + program + "' " + e.param(2), std::string(OptionWord(Cmd::Run, "Wait")), "", "",
                 "", false);
  });
  t.Bind(Cmd::CloseApp, [&w](TActionEval& e) { CloseApp(w, e); });
  t.Bind(Cmd::IsAppRunning, [&w](TActionEval& e) { IsAppRunning(w, e); });
  t.Bind(Cmd::SetWindowPos, [&w](TActionEval& e) { SetWindowPos(w, e); });
  t.Bind(Cmd::GetWindowPos, [&w](TActionEval& e) { GetWindowPos(w, e); });
  t.Bind(Cmd::BringAppToFront, [&w](TActionEval& e) { WindowCommand(w, e, 0); });
  t.Bind(Cmd::SendAppToBack, [&w](TActionEval& e) { WindowCommand(w, e, 1); });
  t.Bind(Cmd::EnableApp, [&w](TActionEval& e) { WindowCommand(w, e, 2); });
  t.Bind(Cmd::DisableApp, [&w](TActionEval& e) { WindowCommand(w, e, 3); });
  t.Bind(Cmd::SendKeys, [&w](TActionEval& e) { SendKeys(w, e); });
  t.Bind(Cmd::SendMenuCommand, [&w](TActionEval& e) { SendMenuCommand(w, e); });
  t.Bind(Cmd::DropFile, [&w](TActionEval& e) { DropFile(w, e); });
}

}  // namespace ludora
