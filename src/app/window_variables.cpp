/*
 * Reads and writes the built-in variables that the main window or the system keeps, such as page
 * numbers, window geometry and state, the clipboard, folders, screen and locale, and turns written
 * values into window or application changes. Read and Write take a row index of the built-in table
 * and switch on it; Read returns false for rows it does not keep, and Write ignores them. A
 * once-a-second timer tells the shown page and menus when the time variables change, and tells
 * them about the date variables after midnight. The page number offset is shared state: Read
 * derives the page number variables from it, and writing it notifies those variables again.
 */
#include "app/window_variables.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QScreen>
#include <QTime>
#include <filesystem>
#include <fstream>

#include "app/page_navigator.h"
#include "app/work_form.h"
#include "objects/base/page_objects.h"
#include "pages/qt/page_list.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/core/system_folders.h"
#include "script/mathparser.h"
#include "script/vars.h"

namespace ludora {
namespace {

std::string Num(long long v) { return std::to_string(v); }

// A stable number for this machine, in place of a disk's volume serial number.
std::string MachineSerial() {
  std::ifstream in("/etc/machine-id");
  std::string id;
  if (!(in >> id) || id.size() < 8) return "0";
  return std::to_string(std::strtoul(id.substr(0, 8).c_str(), nullptr, 16));
}

}  // namespace

WindowVariables::WindowVariables(TWorkForm& window) : window_(window) {
  // Each timeout of the clock runs Tick; the timer is started only by StartClock.
  QObject::connect(&clock_, &QTimer::timeout, [this] { Tick(); });
}

void WindowVariables::StartClock() {
  // Sets the baseline that Tick compares against, so that the first tick can tell whether midnight
  // passed.
  lastSecondOfDay_ = QTime::currentTime().msecsSinceStartOfDay() / 1000;
  clock_.start(1000);
}

void WindowVariables::Tick() {
  for (const char* v : {"[TIME]", "[TIME24]", "[HOUR]", "[MINUTE]", "[SECOND]"}) window_.Notify(v);
  int now = QTime::currentTime().msecsSinceStartOfDay() / 1000;
  // The second of the day only goes down when the day changes: 86399 followed by 0 notifies the
  // date variables once.
  if (now < lastSecondOfDay_)
    for (const char* v : {"[DATESHORT]", "[DATELONG]", "[MONTH]", "[MONTHNUM]", "[DAY]", "[DAYNUM]", "[YEAR]"})
      window_.Notify(v);
  lastSecondOfDay_ = now;
}

bool WindowVariables::Read(int index, std::string& value) {
  TWorkForm& w = window_;
  const PublicationSettings& s = w.publication().settings;
  TLDPageList& pages = w.navigator().pages();
  QScreen* screen = QGuiApplication::primaryScreen();
  // Every page variable below uses the index that NextPageIndex returns, not the shown page.
  int page = pages.NextPageIndex();
  switch (index) {
    case kBiPageTitle: value = pages.PageName(page); return true;
    case kBiPageNumber:
    // The number shown is the index minus the offset: index 3 with offset 1 gives "2".
    case kBiP: value = Num(page - pageNumberOffset_); return true;
    case kBiClipboard: value = FromQString(QGuiApplication::clipboard()->text()); return true;
    case kBiWindowLeft: value = Num(w.frameGeometry().x()); return true;
    case kBiWindowTop: value = Num(w.frameGeometry().y()); return true;
    case kBiWindowWidth: value = Num(w.frameGeometry().width()); return true;
    case kBiWindowHeight: value = Num(w.frameGeometry().height()); return true;
    case kBiWindowState: value = w.isMinimized() ? "Minimized" : w.isMaximized() ? "Maximized" : "Normal"; return true;
    case kBiPubWidth: value = Num(pages.width()); return true;
    case kBiPubHeight: value = Num(pages.height()); return true;
    case kBiPubTitle: value = FromQString(w.windowTitle()); return true;
    case kBiMailServer: value = w.mailServer().server; return true;
    case kBiCDRomDrive:
    case kBiNetworkDrive: value = "Error"; return true;  // no drive letters here
    case kBiCommandLine:
      value = w.commandLine().executable;
      // A command line received from a second start replaces the original one. Either is appended
      // after a carriage return.
      if (!receivedCommandLine_.empty()) value += "\r" + receivedCommandLine_;
      else if (!w.commandLine().text.empty()) value += "\r" + w.commandLine().text;
      return true;
    case kBiCurrentDir: {
      std::error_code ec;
      value = IncludeTrailingPathDelimiter(FromNativePath(std::filesystem::current_path(ec).string()));
      return true;
    }
    case kBiPubAuthor: value = s.author; return true;
    case kBiPubColors: value = Num(s.screenColors); return true;
    case kBiPubDir: value = IncludeTrailingPathDelimiter(ExtractFileDir(w.commandLine().publicationFile)); return true;
    case kBiPubDrive: value.clear(); return true;
    case kBiScreenColors: {
      int depth = screen ? screen->depth() : 24;
      // Depths up to 8 give 2^depth (8 gives 256). Deeper screens give "16777216". With no screen
      // the depth is taken as 24.
      value = depth < 9 ? Num(1LL << depth) : "16777216";
      return true;
    }
    case kBiScreenHeight: value = Num(screen ? screen->geometry().height() : 0); return true;
    case kBiScreenWidth: value = Num(screen ? screen->geometry().width() : 0); return true;
    case kBiSystemDir: value = SystemFolder(); return true;
    case kBiTempDir: value = TempFolder(); return true;
    case kBiUserName: value = LoggedOnUserName(); if (value.empty()) value = "Inconnu(e)"; return true;
    case kBiWinHandle: value = Num(static_cast<long long>(w.winId())); return true;
    case kBiWindowsDir: value = WindowsFolder(); return true;
    case kBiWindowsPlatform: value = "2"; return true;  // the platform of current systems
    case kBiWindowsVer: {
      utsname u{};
      ::uname(&u);
      int major = 0, minor = 0;
      // The kernel release is parsed as "major.minor". A part that does not parse stays 0.
      std::sscanf(u.release, "%d.%d", &major, &minor);
      value = Num(major) + "." + Num(minor);
      return true;
    }
    case kBiClientWidth: value = Num(w.centralWidget()->width()); return true;
    case kBiClientHeight: value = Num(w.centralWidget()->height()); return true;
    case kBiSystemLanguage: value = FromQString(QLocale::languageToString(QLocale().language())); return true;
    case kBiHDSerialNum: value = MachineSerial(); return true;
    case kBiMyDocuments: value = DocumentsFolder(); return true;
    case kBiProgramFiles: value = ProgramFilesFolder(); return true;
    // The publication mode is clamped to 0..3, so it always picks one of the four letters.
    case kBiLDType: value = std::string(1, "ASTW"[std::clamp(w.container().header().pubMode, 0, 3)]); return true;
    case kBiWindowOrder: value = s.windowOrder == 1 ? "OnTop" : s.windowOrder == 2 ? "OnBottom" : "Normal"; return true;
    case kBiFocusedObject: value = FocusedObjectName(); return true;
    case kBiAppTitle: value = FromQString(QGuiApplication::applicationDisplayName()); return true;
    case kBiSystemLanguageExt: {
      QString code = QLocale::languageToCode(QLocale().language(), QLocale::ISO639Part2).toUpper();
      value = code.isEmpty() ? "<unknown>" : FromQString(code);
      return true;
    }
    case kBiPubVersion: value = s.pubVersion; return true;
    case kBiPageNumberLeft: {
      // Two numbers per index: index 3 with offset 0 gives 5 on the left and 6 on the right. A
      // result of 0 or less gives an empty value.
      int v = 2 * page - pageNumberOffset_ - 1;
      value = v > 0 ? Num(v) : std::string();
      return true;
    }
    case kBiPageNumberRight: {
      int v = 2 * page - pageNumberOffset_;
      value = v > 0 ? Num(v) : std::string();
      return true;
    }
    case kBiPageNumberOffset: value = Num(pageNumberOffset_); return true;
    // Index 0 of the page list is the master page, so it is not counted. An empty list still gives
    // 0.
    case kBiPageCount: value = Num(std::max(0, pages.count() - 1)); return true;
    case kBiPubLeft: value = Num(pages.mapToGlobal(QPoint(0, 0)).x()); return true;
    case kBiPubTop: value = Num(pages.mapToGlobal(QPoint(0, 0)).y()); return true;
    default: return false;
  }
}

void WindowVariables::Write(int index, const std::string& value) {
  TWorkForm& w = window_;
  TLDPageList& pages = w.navigator().pages();
  // Text that is not an integer after trimming counts as 0, for every numeric row below.
  int n = TextToIntDef(TrimView(value), 0);
  switch (index) {
    case kBiClipboard:
      QGuiApplication::clipboard()->clear();
      // The clipboard is always cleared, so writing an empty value empties it.
      if (!value.empty()) QGuiApplication::clipboard()->setText(ToQString(value));
      break;
    case kBiWindowLeft: w.move(n, w.frameGeometry().y()); break;
    case kBiWindowTop: w.move(w.frameGeometry().x(), n); break;
    // Subtracts the frame's extra width so that the outer width becomes n: frame 810, client 800
    // and n=1000 resize to 990.
    case kBiWindowWidth: w.resize(n - (w.frameGeometry().width() - w.width()), w.height()); break;
    case kBiWindowHeight: w.resize(w.width(), n - (w.frameGeometry().height() - w.height())); break;
    case kBiWindowState: {
      std::string v = AnsiUpperCase(TrimView(value));
      if (v == "MINIMIZED") w.showMinimized();
      else if (v == "MAXIMIZED") w.showMaximized();
      else if (w.isMinimized() || w.isMaximized() || w.isHidden()) w.showNormal();
      break;
    }
    case kBiPubWidth: pages.setFixedWidth(n); break;
    case kBiPubHeight: pages.setFixedHeight(n); break;
    case kBiPubTitle: w.setWindowTitle(ToQString(value)); break;
    case kBiMailServer: {
      std::string server = Trim(value);
      w.mailServer().server = server;
      // Writing empty or DETECT (any case) marks the server as not chosen by a script.
      w.mailServer().byScript = !server.empty() && !AnsiSameText(server, "DETECT");
      break;
    }
    case kBiCurrentDir: {
      if (value.empty()) break;
      // A failed change of folder reports script error 304 with the value. An empty value is
      // ignored.
      if (::chdir(ToNativePath(value).c_str()) != 0) w.engine().vars().FormatError(304, value);
      break;
    }
    // Adds the difference between n and the central widget's width: window 800, client 780 and
    // n=700 resize to 720.
    case kBiClientWidth: w.resize(w.width() + n - w.centralWidget()->width(), w.height()); break;
    case kBiClientHeight: w.resize(w.width(), w.height() + n - w.centralWidget()->height()); break;
    case kBiWindowOrder: {
      std::string v = AnsiUpperCase(TrimView(value));
      // Both stacking hints are removed first, so that at most one of them is set again.
      Qt::WindowFlags f = w.windowFlags() & ~(Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint);
      w.publication().settings.windowOrder = v == "ONTOP" ? 1 : v == "ONBOTTOM" ? 2 : 0;
      if (w.publication().settings.windowOrder == 1) f |= Qt::WindowStaysOnTopHint;
      if (w.publication().settings.windowOrder == 2) f |= Qt::WindowStaysOnBottomHint;
      bool visible = w.isVisible();
      w.setWindowFlags(f);
      // Qt hides a widget when its window flags change, so a window that was visible is shown
      // again.
      if (visible) w.show();
      break;
    }
    case kBiAppTitle: QGuiApplication::setApplicationDisplayName(ToQString(value)); break;
    case kBiPageNumberOffset:
      pageNumberOffset_ = n;
      // Every page number variable is derived from the offset, so all four are notified.
      for (const char* v : {"[PAGENUMBER]", "[P]", "[PAGENUMBERLEFT]", "[PAGENUMBERRIGHT]"}) w.Notify(v);
      break;
    default: break;
  }
}

}  // namespace ludora
