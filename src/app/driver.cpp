/*
 * Drives a running player from a script file named by LUDORA_DRIVE. ParseDriveText splits the file
 * into numbered commands, and StartDriver attaches a TestDriver to the window. The driver polls
 * every 10 ms and runs one line only after the window has settled for two polls in a row. A line
 * can be a synthetic click or key sent through Qt's own input path, a wait, a page jump, a PNG
 * render, a signal or a quit. A faulty line prints its file line number to standard error and the
 * run goes on; after the last line the window is closed as the close box does.
 */
#include "app/driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QPixmap>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/page_navigator.h"
#include "app/work_form.h"
#include "objects/base/page_objects.h"
#include "pages/qt/page_list.h"
#include "platform/core/ansi.h"

// Input enters through the same path as the window system's (Qt Gui exports these for its test
// library): the widget under the pointer, mouse grabs, the focus widget and the shortcuts of the
// menus all take part as they do for a person's input.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace ludora {

// Line numbers count every line of the file, blank and comment lines too, so error messages point
// at the file's own lines; a trailing CR from Windows line endings is dropped first.
std::vector<DriveLine> ParseDriveText(const std::string& text) {
  std::vector<DriveLine> lines;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string_view t = line;
    // find_first_not_of gives npos for an all-blank line; the min clamps it so remove_prefix
    // empties the view instead of overrunning it.
    t.remove_prefix(std::min(t.size(), t.find_first_not_of(" \t")));
    if (TrimView(t).empty() || t[0] == '#') continue;
    DriveLine d;
    d.number = number;
    std::size_t space = t.find_first_of(" \t");
    d.command = std::string(t.substr(0, space));
    if (space != std::string_view::npos) {
      // "type" keeps its text as written after the one separating blank, trailing blanks too.
      std::string_view rest = t.substr(space + 1);
      // Example: "type  ab " gives command "type" and rest " ab ", the second blank kept, while
      // "click  OK " gives rest "OK".
      d.rest = std::string(d.command == "type" ? rest : TrimView(rest));
    }
    lines.push_back(std::move(d));
  }
  return lines;
}

namespace {

constexpr int kPollMs = 10;
// At the 10 ms poll this means at least about 20 ms of continuous quiet; one busy poll resets the
// count.
constexpr int kQuietPolls = 2;  // polls in a row with nothing pending before the next line

// Digits only, at most nine of them, so atoi cannot overflow and signs are refused: "-5" and "+5"
// fail.
bool ParseInt(const std::string& s, int& v) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  v = std::atoi(s.c_str());
  return true;
}

// Parented to the window, so it is destroyed with it and needs no other owner; its timer stops
// with it.
class TestDriver : public QObject {
 public:
  TestDriver(TWorkForm& window, std::vector<DriveLine> lines)
      : QObject(&window), window_(window), lines_(std::move(lines)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_.start(kPollMs);
  }

 private:
  bool Settled() {
    // Settled means no start in progress, no script run alive and no posted events left in the
    // window.
    return !window_.IsStarting() && window_.engine().runsAlive() == 0 && !window_.HasPostedEvents();
  }

  void Tick() {
    // Running a line may enter the event loop, where the timer would call Tick again and start the
    // next line inside the current one.
    if (busy_) return;  // a line's script pumps events while it runs
    if (waiting_.isValid()) {
      if (waiting_.elapsed() < waitMs_) return;
      waiting_.invalidate();
    }
    quiet_ = Settled() ? quiet_ + 1 : 0;
    if (quiet_ < kQuietPolls) return;
    // Closed by the publication (a window that replaces its publication is closing only while
    // its script runs).
    if (window_.IsClosing()) {
      timer_.stop();
      return;
    }
    quiet_ = 0;
    busy_ = true;
    // Each Tick runs exactly one line; when none are left, End closes the player.
    if (next_ < lines_.size()) Run(lines_[next_++]);
    else End();
    busy_ = false;
  }

  void End() {
    timer_.stop();
    if (window_.IsClosing()) return;
    Quit();
    // A publication may refuse to close, and then the application is ended directly so an
    // unattended run never hangs.
    if (!window_.IsClosing()) {
      std::fprintf(stderr, "LUDORA_DRIVE: the publication stayed open at the end of the file; the player ends\n");
      QCoreApplication::exit(0);
    }
  }

  void Error(const DriveLine& d, const std::string& text) {
    std::fprintf(stderr, "LUDORA_DRIVE line %d: %s\n", d.number, text.c_str());
  }

  void Run(const DriveLine& d) {
    const std::string& c = d.command;
    if (c == "click" || c == "rightclick") Click(d, c == "click" ? Qt::LeftButton : Qt::RightButton);
    else if (c == "key") Key(d);
    else if (c == "type") Type(d);
    else if (c == "wait") Wait(d);
    else if (c == "page") Page(d);
    else if (c == "render") Render(d);
    else if (c == "quit" && d.rest.empty()) Quit();
    else if (c == "signal") Signal(d);
    else Error(d, "unknown line: " + c + (d.rest.empty() ? "" : " " + d.rest));
  }

  TLudoraBackground* ShownBackground() const { return window_.navigator().current(); }

  // The point of the page area a click line names, or false after an error line.
  bool ClickPoint(const DriveLine& d, QPoint& at) {
    TLDPageList* list = window_.pageList();
    std::size_t space = d.rest.find(' ');
    int x, y;
    // "X Y" is a point only when both words are plain digits; anything else, such as "OK 2", is
    // taken whole as an object name.
    if (space != std::string::npos && ParseInt(d.rest.substr(0, space), x) &&
        ParseInt(std::string(TrimView(std::string_view(d.rest).substr(space + 1))), y)) {
      at = QPoint(x, y);
      if (!list->rect().contains(at)) {
        Error(d, "the point " + d.rest + " lies outside the page area (" + std::to_string(list->width()) + " x " +
                     std::to_string(list->height()) + ")");
        return false;
      }
      return true;
    }
    if (d.rest.empty()) {
      Error(d, d.command + " needs an object name or a point X Y");
      return false;
    }
    TLudoraObj* o = FindObjectByName(ShownBackground(), Utf8ToAnsi(d.rest));
    if (!o) {
      Error(d, "no object named \"" + d.rest + "\" on the page shown or its master page");
      return false;
    }
    if (!o->isVisibleTo(list)) {
      Error(d, "the object \"" + d.rest + "\" is hidden");
      return false;
    }
    // The object's centre, mapped from its own coordinates into the page list's.
    at = o->mapTo(list, o->rect().center());
    return true;
  }

  void Click(const DriveLine& d, Qt::MouseButton button) {
    QPoint at;
    if (!ClickPoint(d, at)) return;
    // A press can close and destroy the window, so the guarded pointer is checked before the
    // release is sent.
    QPointer<QWindow> w = window_.windowHandle();
    if (!w) {
      Error(d, "the window is not shown");
      return;
    }
    QPointF local = window_.pageList()->mapTo(&window_, at);
    QPointF global = window_.mapToGlobal(local);
    mouseClock_ += 1;
    qt_handleMouseEvent(w, local, global, button, button, QEvent::MouseButtonPress, Qt::NoModifier, mouseClock_);
    if (!w) return;
    // The release goes where the press went (the window system's implicit grab).
    mouseClock_ += 1;
    qt_handleMouseEvent(w, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease, Qt::NoModifier, mouseClock_);
    // The next click is never taken for the second half of a double click.
    mouseClock_ += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
  }

  void SendKey(int key, Qt::KeyboardModifiers mods, const QString& text) {
    if (!window_.isActiveWindow()) window_.activateWindow();
    QPointer<QWindow> w = window_.windowHandle();
    if (!w) return;
    qt_handleKeyEvent(w, QEvent::KeyPress, key, mods, text, false, 1);
    if (w) qt_handleKeyEvent(w, QEvent::KeyRelease, key, mods, text, false, 1);
  }

  void Key(const DriveLine& d) {
    // PortableText names like "Ctrl+S" or "Shift+F5"; a chord sequence such as "Ctrl+K, Ctrl+C"
    // has a count of 2 and is refused.
    QKeySequence seq = QKeySequence::fromString(QString::fromStdString(d.rest), QKeySequence::PortableText);
    if (d.rest.empty() || seq.count() != 1 || seq[0].key() == Qt::Key_unknown) {
      Error(d, "unknown key: " + d.rest);
      return;
    }
    Qt::Key key = seq[0].key();
    Qt::KeyboardModifiers mods = seq[0].keyboardModifiers();
    // The text the key types, as a keyboard gives it.
    QString text;
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      // Only keys in the Latin-1 range type a character: "A" sends Key_A with text "a", "Shift+A"
      // the text "A"; with Ctrl, Alt or Meta held no text is sent.
      if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis) {
        QChar ch(static_cast<char16_t>(key));
        text = (mods & Qt::ShiftModifier) ? QString(ch) : QString(ch.toLower());
      } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        text = "\r";
      } else if (key == Qt::Key_Tab) {
        text = "\t";
      } else if (key == Qt::Key_Backspace) {
        text = "\b";
      } else if (key == Qt::Key_Escape) {
        text = "\x1b";
      }
    }
    SendKey(key, mods, text);
  }

  void Type(const DriveLine& d) {
    for (QChar ch : QString::fromUtf8(d.rest.c_str())) {
      QChar upper = ch.toUpper();
      // Example: "é" gives the key code of its upper case É (0xC9), no Shift because é is lower
      // case, and the text "é"; a character beyond Latin-1 gets Key_unknown but keeps its text.
      int key = upper.unicode() <= 0xFF && ch.isPrint() ? int(upper.unicode()) : int(Qt::Key_unknown);
      SendKey(key, ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(ch));
      // A typed key can close the publication, and the rest of the text is then dropped.
      if (window_.IsClosing()) return;
    }
  }

  void Wait(const DriveLine& d) {
    int ms;
    if (!ParseInt(d.rest, ms)) {
      Error(d, "wait needs a number of milliseconds: " + d.rest);
      return;
    }
    // Nothing blocks here: Tick returns until the time is up and then still needs its quiet polls.
    waitMs_ = ms;
    waiting_.start();
  }

  void Page(const DriveLine& d) {
    TLDPageList* list = window_.pageList();
    int index;
    // A text that is not a number is looked up as a page name; indices outside 1 to count-1 are
    // refused, so entry 0 of the list is never a target.
    if (!ParseInt(d.rest, index)) index = list->FindPageByName(Utf8ToAnsi(d.rest));
    if (d.rest.empty() || index < 1 || index >= list->count()) {
      Error(d, "no page \"" + d.rest + "\" (pages 1 to " + std::to_string(list->count() - 1) + ")");
      return;
    }
    window_.navigator().GoToIndex(index, nullptr);
  }

  void Render(const DriveLine& d) {
    if (d.rest.empty()) {
      Error(d, "render needs a file name");
      return;
    }
    // The page area alone, without the window's frame or menu, always written as PNG whatever the
    // file name's extension.
    QImage page = window_.pageList()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (!page.save(QString::fromStdString(d.rest), "PNG")) Error(d, "cannot write " + d.rest);
  }

  void Signal(const DriveLine& d) {
    std::istringstream words(d.rest);
    std::string name, delay, more;
    words >> name >> delay >> more;
    const int signal = name == "TERM" ? SIGTERM : name == "HUP" ? SIGHUP : name == "INT" ? SIGINT : 0;
    int ms = 0;
    // Example: "TERM 500" sends SIGTERM after half a second; no delay means at once, and a third
    // word is refused.
    if (signal == 0 || (!delay.empty() && !ParseInt(delay, ms)) || !more.empty()) {
      Error(d, "signal needs TERM, HUP or INT, then milliseconds or nothing: " + d.rest);
      return;
    }
    // The detached thread sleeps so the event loop keeps running while the delay passes; the
    // signal then reaches the process as one from outside would.
    std::thread([signal, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      ::kill(::getpid(), signal);
    }).detach();
  }

  // As the close box does.
  void Quit() {
    window_.SetShutdownSource(2);
    window_.close();
  }

  TWorkForm& window_;
  std::vector<DriveLine> lines_;
  std::size_t next_ = 0;
  QTimer timer_;
  QElapsedTimer waiting_;
  qint64 waitMs_ = 0;
  int quiet_ = 0;
  bool busy_ = false;
  int mouseClock_ = 0;
};

}  // namespace

// Without LUDORA_DRIVE nothing happens; an unreadable file is reported and the driver still starts
// with no lines, so it closes the player once the window settles.
void StartDriver(TWorkForm& window) {
  const char* path = std::getenv("LUDORA_DRIVE");
  if (!path) return;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  else std::fprintf(stderr, "LUDORA_DRIVE: cannot read %s\n", path);
  new TestDriver(window, ParseDriveText(text.str()));
}

}  // namespace ludora
