// What the script engine asks of the main window: built-in variables that live in the window
// or the system, and the commands the window carries out.
#include <sys/utsname.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <filesystem>
#include <fstream>

#include "app/work_form.h"
#include "objects/base/page_objects.h"
#include "pages/qt/background.h"
#include "pages/qt/page_list.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/core/system_folders.h"
#include "script/actioneval.h"
#include "script/mathparser.h"
#include "script/vars.h"

namespace ludora {
namespace {

// Whole numbers become the decimal text the built-in variables hold.
std::string Num(long long v) { return std::to_string(v); }

// A stable number for this machine, in place of a disk's volume serial number.
std::string MachineSerial() {
  // Without a readable machine-id file, or when it is shorter than 8 characters, the serial is
  // "0".
  std::ifstream in("/etc/machine-id");
  std::string id;
  if (!(in >> id) || id.size() < 8) return "0";
  // The first 8 characters are read as hexadecimal, so an id starting "000000ff" gives "255";
  // strtoul stops at the first non-hex character.
  return std::to_string(std::strtoul(id.substr(0, 8).c_str(), nullptr, 16));
}

}  // namespace

// Returns false for any index it does not serve, leaving value untouched. Every page-based
// variable below uses the index from NextPageIndex, not a separately kept shown page.
bool TWorkForm::ReadBuiltin(int index, std::string& value) {
  const PublicationSettings& s = pub_.settings;
  QScreen* screen = QGuiApplication::primaryScreen();
  int page = pageList_->NextPageIndex();
  switch (index) {
    case kBiPageTitle: value = pageList_->Page(page) ? pageList_->Page(page)->caption() : std::string(); return true;
    case kBiPageNumber:
    // The number the reader sees is the page index less the offset: page 5 with offset 1 reads
    // "4".
    case kBiP: value = Num(page - pageNumberOffset_); return true;
    case kBiClipboard: value = FromQString(QGuiApplication::clipboard()->text()); return true;
    case kBiWindowLeft: value = Num(frameGeometry().x()); return true;
    case kBiWindowTop: value = Num(frameGeometry().y()); return true;
    case kBiWindowWidth: value = Num(frameGeometry().width()); return true;
    case kBiWindowHeight: value = Num(frameGeometry().height()); return true;
    case kBiWindowState: value = isMinimized() ? "Minimized" : isMaximized() ? "Maximized" : "Normal"; return true;
    case kBiPubWidth: value = Num(pageList_->width()); return true;
    case kBiPubHeight: value = Num(pageList_->height()); return true;
    case kBiPubTitle: value = FromQString(windowTitle()); return true;
    case kBiMailServer: value.clear(); return true;
    case kBiCDRomDrive:
    // These two drive variables always read the fixed text "Error".
    case kBiNetworkDrive: value = "Error"; return true;  // no drive letters here
    case kBiCommandLine:
      // The executable comes first; after a carriage return comes the command line received from
      // another copy if there is one, else this run's own command-line text.
      value = commandLine_.executable;
      if (!receivedCommandLine_.empty()) value += "\r" + receivedCommandLine_;
      else if (!commandLine_.text.empty()) value += "\r" + commandLine_.text;
      return true;
    case kBiCurrentDir: {
      std::error_code ec;
      // The error code keeps a failing current_path from throwing.
      value = IncludeTrailingPathDelimiter(FromNativePath(std::filesystem::current_path(ec).string()));
      return true;
    }
    case kBiPubAuthor: value = s.author; return true;
    case kBiPubColors: value = Num(s.screenColors); return true;
    case kBiPubDir: value = IncludeTrailingPathDelimiter(ExtractFileDir(commandLine_.publicationFile)); return true;
    case kBiPubDrive: value.clear(); return true;
    case kBiScreenColors: {
      int depth = screen ? screen->depth() : 24;
      // Depths up to 8 give 2 to that power (8 gives "256"); deeper screens report 16777216.
      // Without a screen the depth is taken as 24.
      value = depth < 9 ? Num(1LL << depth) : "16777216";
      return true;
    }
    case kBiScreenHeight: value = Num(screen ? screen->geometry().height() : 0); return true;
    case kBiScreenWidth: value = Num(screen ? screen->geometry().width() : 0); return true;
    case kBiSystemDir: value = SystemFolder(); return true;
    case kBiTempDir: value = TempFolder(); return true;
    // An unknown user reads as "Inconnu(e)" rather than empty.
    case kBiUserName: value = LoggedOnUserName(); if (value.empty()) value = "Inconnu(e)"; return true;
    case kBiWinHandle: value = Num(static_cast<long long>(winId())); return true;
    case kBiWindowsDir: value = WindowsFolder(); return true;
    case kBiWindowsPlatform: value = "2"; return true;  // the platform of current systems
    case kBiWindowsVer: {
      utsname u{};
      ::uname(&u);
      int major = 0, minor = 0;
      // Only the leading "major.minor" of the kernel release is kept: "6.5.0-x" gives "6.5". Parts
      // that do not parse stay 0.
      std::sscanf(u.release, "%d.%d", &major, &minor);
      value = Num(major) + "." + Num(minor);
      return true;
    }
    case kBiClientWidth: value = Num(centralWidget()->width()); return true;
    case kBiClientHeight: value = Num(centralWidget()->height()); return true;
    case kBiSystemLanguage: value = FromQString(QLocale::languageToString(QLocale().language())); return true;
    case kBiHDSerialNum: value = MachineSerial(); return true;
    case kBiMyDocuments: value = DocumentsFolder(); return true;
    case kBiProgramFiles: value = ProgramFilesFolder(); return true;
    // pubMode is clamped to 0..3 and picks one letter, so 2 gives "T" and 7 gives "W".
    case kBiLDType: value = std::string(1, "ASTW"[std::clamp(container_.header().pubMode, 0, 3)]); return true;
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
      // Two printed pages per index: page 3 with offset 0 gives left 5 and right 6. A result of 0
      // or less reads as empty.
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
    // One less than the list's count, never below 0.
    case kBiPageCount: value = Num(std::max(0, pageList_->count() - 1)); return true;
    // The page area's top-left corner in screen coordinates.
    case kBiPubLeft: value = Num(pageList_->mapToGlobal(QPoint(0, 0)).x()); return true;
    case kBiPubTop: value = Num(pageList_->mapToGlobal(QPoint(0, 0)).y()); return true;
    default: return false;
  }
}

// n is the trimmed value as an integer, 0 when it is not a number; only the numeric cases use it.
void TWorkForm::WriteBuiltin(int index, const std::string& value) {
  int n = TextToIntDef(TrimView(value), 0);
  switch (index) {
    case kBiClipboard:
      // Clearing first means an empty value leaves the clipboard empty instead of keeping old
      // text.
      QGuiApplication::clipboard()->clear();
      if (!value.empty()) QGuiApplication::clipboard()->setText(ToQString(value));
      break;
    case kBiWindowLeft: move(n, frameGeometry().y()); break;
    case kBiWindowTop: move(frameGeometry().x(), n); break;
    // The value is the frame's outer size, so the frame's extra is taken off. With a frame 20
    // wider than the window, 900 resizes to 880.
    case kBiWindowWidth: resize(n - (frameGeometry().width() - width()), height()); break;
    case kBiWindowHeight: resize(width(), n - (frameGeometry().height() - height())); break;
    case kBiWindowState: {
      std::string v = AnsiUpperCase(TrimView(value));
      if (v == "MINIMIZED") showMinimized();
      else if (v == "MAXIMIZED") showMaximized();
      else if (isMinimized() || isMaximized() || isHidden()) showNormal();
      break;
    }
    case kBiPubWidth: pageList_->setFixedWidth(n); break;
    case kBiPubHeight: pageList_->setFixedHeight(n); break;
    case kBiPubTitle: setWindowTitle(ToQString(value)); break;
    case kBiCurrentDir: {
      if (value.empty()) break;
      // A failed change of directory is reported as error 304 with the asked path.
      if (::chdir(ToNativePath(value).c_str()) != 0) engine_->vars().FormatError(304, value);
      break;
    }
    // The window changes by the gap between the asked and the current central width. A window of
    // 1000 with a central widget of 960, asked for 800, becomes 840.
    case kBiClientWidth: resize(width() + n - centralWidget()->width(), height()); break;
    case kBiClientHeight: resize(width(), height() + n - centralWidget()->height()); break;
    case kBiWindowOrder: {
      std::string v = AnsiUpperCase(TrimView(value));
      Qt::WindowFlags f = windowFlags() & ~(Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint);
      // The setting is stored so that reading the variable reports what was written. Unknown text
      // means "Normal".
      pub_.settings.windowOrder = v == "ONTOP" ? 1 : v == "ONBOTTOM" ? 2 : 0;
      if (pub_.settings.windowOrder == 1) f |= Qt::WindowStaysOnTopHint;
      if (pub_.settings.windowOrder == 2) f |= Qt::WindowStaysOnBottomHint;
      bool visible = isVisible();
      setWindowFlags(f);
      // Qt hides a widget whose window flags change, so a visible window is shown again.
      if (visible) show();
      break;
    }
    case kBiAppTitle: QGuiApplication::setApplicationDisplayName(ToQString(value)); break;
    case kBiPageNumberOffset:
      pageNumberOffset_ = n;
      // Each page-number variable depends on the offset, so each is notified for the page shown
      // and the menus to follow.
      for (const char* v : {"[PAGENUMBER]", "[P]", "[PAGENUMBERLEFT]", "[PAGENUMBERRIGHT]"}) Notify(v);
      break;
    default: break;
  }
}

// Navigation commands are tried first. False means the command is not one the window carries out.
bool TWorkForm::RunCommand(TActionEval& eval) {
  if (RunNavigation(eval)) return true;
  const PublicationSettings& s = pub_.settings;
  switch (eval.command()) {
    case Cmd::Exit: {
      const std::string &title = eval.param(1), &message = eval.param(2);
      if (!title.empty() || !message.empty()) {
        // Exit asks only when a title or message is given. Any answer but the first button (yes)
        // keeps the publication open.
        int answer = ShowQuery(title, message, s.Lang(L_YES) + "|" + s.Lang(L_NO), ResolvedImage(s.exitBoxImage),
                               dialogStyle(), this);
        if (answer != 1) return true;
      }
      // The source is set before close() so the close sequence knows Exit asked.
      shutdownSource_ = 1;
      close();
      return true;
    }
    case Cmd::AlertBox: AlertBox(eval.param(1), eval.param(2)); return true;
    case Cmd::RunLudora: RunLudora(eval); return true;
    case Cmd::MessageBox: {
      int answer = ShowQuery(eval.param(1), eval.param(2), eval.param(3), ResolvedImage(s.msgBoxImage), dialogStyle(), this);
      // The number of the chosen button is stored in the variable named by the fourth parameter.
      engine_->vars().SetVariable(eval.param(4), std::to_string(answer));
      return true;
    }
    case Cmd::InputBox: {
      std::string var = eval.param(3);
      // The variable's current value fills the box first. A cancelled box stores an empty string.
      auto text = ShowInputBox(eval.param(1), eval.param(2), engine_->vars().GetVariableValue(var), dialogStyle(), this);
      engine_->vars().SetVariable(var, text.value_or(std::string()));
      return true;
    }
    default: return false;
  }
}

}  // namespace ludora
