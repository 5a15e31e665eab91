// The player: finds the publication, opens the main window and runs until it closes.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QWindow>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/display_scale.h"
#include "app/driver.h"
#include "app/start_messages.h"
#include "app/termination_signals.h"
#include "app/work_form.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/core/pe_icon.h"
#include "platform/core/player_files.h"
#include "platform/core/system_folders.h"
#include "startup/command_line.h"
#include "startup/container.h"
#include "startup/start_sequence.h"

using namespace ludora;

namespace {

// Qt paints the sibling widgets of a holder recursively, one stack frame each: a page of tens of
// thousands of objects needs far more stack than the usual 8 MB. The main thread's stack grows on
// demand up to its limit, and the room for it was set aside when the program started (at least
// 128 MB below the libraries), so raising the limit now lets it grow there.
void RaiseStackLimit() {
  constexpr rlim_t kWanted = 120u << 20;
  rlimit r{};
  if (::getrlimit(RLIMIT_STACK, &r) != 0 || r.rlim_cur == RLIM_INFINITY || r.rlim_cur >= kWanted) return;
  r.rlim_cur = r.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, r.rlim_max);
  ::setrlimit(RLIMIT_STACK, &r);
}

// The program's own file, before the application exists to say it.
std::string OwnExecutable(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return FromNativePath(ec ? std::string(argv0) : self.string());
}

// Screen-saver preview: the preview picture fills the window whose handle the system gave.
int RunPreview(QApplication& app, const CommandLine& cl) {
  Container container;
  if (container.OpenContainer(cl.publicationFile) != kContainerOk) return 1;
  container.SetExtractionFolder(PrivateTempFolder());
  QWindow* parent = QWindow::fromWinId(static_cast<WId>(cl.screenSaverWindow));
  QLabel view;
  view.setWindowTitle("ScreenSaver");
  view.setScaledContents(true);
  Container::Resolved r = container.ResolveFile(container.header().previewName);
  if (r.found) view.setPixmap(QPixmap(QString::fromStdString(ToNativePath(r.path))));
  view.winId();
  if (parent && view.windowHandle()) {
    view.windowHandle()->setParent(parent);
    view.resize(parent->size());
  }
  view.show();
  int rc = app.exec();
  container.CloseContainer(true);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  RaiseStackLimit();
  {
    // --help and --version, and a player with nothing appended to it (not a damaged
    // publication), answer on the terminal without a window.
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) given.push_back(Utf8ToAnsi(argv[i]));
    const std::string self = OwnExecutable(argv[0]);
    if (auto text = InfoSwitchText(self, given)) {
      std::fputs(AnsiToUtf8(*text).c_str(), stdout);
      return 0;
    }
    if (!IsGenericPlayerName(self) && !CarriesPublication(self)) {
      std::fprintf(stderr, "%s: no publication is appended to this program\n%s", AnsiToUtf8(ExtractFileName(self)).c_str(),
                   AnsiToUtf8(PlayerUsage(self)).c_str());
      return 2;
    }
  }
  ChooseXWaylandWhenBoth(argc, argv);
  ScreenFit fit;
  std::string scaleError;
  if (!TakeScaleSwitches(argc, argv, fit, scaleError)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], scaleError.c_str());
    return 2;
  }
  // The scale is Qt's, set before the application is made: what the publication asks for is read
  // from its file first.
  ScaleEnvironment scaleEnvironment;
  {
    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i) params.push_back(Utf8ToAnsi(argv[i]));
    CommandLine early = ParseCommandLine(FromNativePath(ProgramPath()), params);
    if (early.screenSaverMode != kScreenSaverPreview && early.screenSaverMode != kScreenSaverPassword) {
      AddPublicationWishes(early.publicationFile, fit);
      scaleEnvironment = ApplyScreenFit(argc, argv, fit);
    }
  }
  // Web views (opened on demand from the web module) share the application's graphics context,
  // which must be asked for before the application is made.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // A native window made for one object (the rectangle that hosts another program) leaves its
  // siblings as they were: made native too, the see-through ones (a cartoon's layer) would no
  // longer show.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  RestoreScaleEnvironment(scaleEnvironment);  // programs the publication starts keep their own
  // The desktop file names the program's icon (and Wayland's windows their desktop file).
  QGuiApplication::setDesktopFileName(QStringLiteral("ludora"));
  if (QIcon own = QIcon::fromTheme(QStringLiteral("ludora")); !own.isNull()) app.setWindowIcon(own);
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.push_back(Utf8ToAnsi(argv[i]));
  // The termination signals end the player from the start on: a box of the start is closed, a
  // preview ends, a running publication closes as the end of the session closes it. They stay
  // handled until the window and what it holds (media, extracted files) are gone: a second signal
  // during that teardown (a process group's, after the first) finds nothing left to close instead
  // of killing the process half-way.
  std::function<void()> onTermination = [] { EndStartBox(); };
  TerminationSignals termination([&onTermination](int) { onTermination(); });
  std::string exe = FromNativePath(QCoreApplication::applicationFilePath().toStdString());
  CommandLine cl = ParseCommandLine(exe, params);

  if (cl.genericPlayer) {
    // The box of the original says nothing about the cause: standard error does.
    const std::string self = AnsiToUtf8(ExtractFileName(exe));
    if (cl.publicationFile.empty()) {
      std::fputs(AnsiToUtf8(PlayerUsage(exe)).c_str(), stderr);
      ShowStartFailure(std::string(kGenericPlayerTitle), std::string(kNotAnApplicationText));
      return 1;
    }
    if (!FileExistsNative(ToNativePath(cl.publicationFile))) {
      std::fprintf(stderr, "%s: %s: %s\n", self.c_str(), AnsiToUtf8(cl.publicationFile).c_str(),
                   OpenFailureReason(cl.publicationFile, kContainerReadError).c_str());
      ShowStartFailure(std::string(kGenericPlayerTitle), std::string(kNotAnApplicationText));
      return 1;
    }
    // The application takes the first small icon of the publication file.
    if (auto ico = ReadFirstSmallIcon(ToNativePath(cl.publicationFile))) {
      QPixmap icon;
      if (icon.loadFromData(reinterpret_cast<const uchar*>(ico->data()), static_cast<uint>(ico->size()), "ICO"))
        app.setWindowIcon(QIcon(icon));
    }
  }
  // The system's own screen-saver password dialog does not exist here.
  if (cl.screenSaverMode == kScreenSaverPassword && cl.screenSaverWindow != 0) return 0;
  if (cl.screenSaverMode == kScreenSaverPreview && cl.screenSaverWindow != 0) {
    onTermination = [] { QCoreApplication::quit(); };
    return RunPreview(app, cl);
  }

  TWorkForm form(cl);
  onTermination = [&form] { form.CloseBySystem(); };
  // Gone before the form: a signal during the form's own teardown finds nothing left to close.
  struct ForgetForm {
    std::function<void()>& onTermination;
    ~ForgetForm() { onTermination = [] {}; }
  } forget{onTermination};
  form.SetFullScreenFit(fit.fullScreen);
  int rc = form.Create();
  if (rc == -1) return 0;  // a running copy took the command line
  if (rc != 0) return rc;
  form.ShowAtStart();
  StartDriver(form);  // LUDORA_DRIVE: input lines of a test run
  return app.exec();
}
