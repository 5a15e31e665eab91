// Time from entering a page to the first frame of its Flash movie on the screen, against a bare
// QWebEngineView that loads the same movie into the same player with a minimal page, in the
// same run. The movie is made by scripts/make_swf.py (one red frame, 200 x 150, 24 frames a
// second). Best of three runs each, after one warm-up run of each (the player's web assembly
// compile is cached then). Measured here: about 1.1 (the host movie's extra load and frame).
#include <QApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/object_lookup.h"
#include "app/work_form.h"
#include "objects/kinds/flash.h"
#include "pages/source_form.h"
#include "platform/web/flash_player.h"
#include "platform/web/flash_scheme.h"
#include "startup/container_writer.h"

using namespace ludora;
namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 60000;

bool IsRed(QWidget* w) {
  if (!w) return false;
  const QImage img = w->grab().toImage();
  const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
  return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// Milliseconds until the widget that control() gives shows red, -1 on time-out.
template <class F>
double WaitForRed(F control) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < kTimeoutMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (IsRed(control())) return static_cast<double>(t.nsecsElapsed()) / 1e6;
  }
  return -1;
}

// The minimal page: the player and the movie, with the fetch route the scheme needs.
constexpr char kBarePage[] = R"html(<!doctype html><html><head>
<style>html,body{margin:0;overflow:hidden} ruffle-player{display:block;width:200px;height:150px}</style>
<script>
window.RufflePlayer = { config: { polyfills: false } };
const nativeFetch = window.fetch.bind(window);
window.fetch = (input, init) => {
  const url = new URL(input instanceof Request ? input.url : String(input), document.baseURI);
  if (url.protocol !== location.protocol) return nativeFetch(input, init);
  return new Promise((resolve, reject) => {
    const x = new XMLHttpRequest(); x.open("GET", url.href); x.responseType = "arraybuffer";
    x.onload = () => { const r = new Response(x.response, { headers: { "Content-Type": x.getResponseHeader("Content-Type") } });
      Object.defineProperty(r, "url", { value: url.href }); resolve(r); };
    x.onerror = () => reject(new TypeError("failed")); x.send();
  });
};
</script><script src="player/ruffle.js"></script></head><body><script>
const p = window.RufflePlayer.newest().createPlayer(); document.body.appendChild(p);
p.ruffle().load({ url: "m/1/movie.swf", autoplay: "on", splashScreen: false, unmuteOverlay: "hidden",
  preferredRenderer: "canvas" });
</script></body></html>)html";

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);  // benchmarks run as root here
  ::setenv("LUDORA_DIALOG_ANSWERS", "", 1);
  RegisterFlashScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const QString playerDir = FindFlashPlayerDir();
  if (playerDir.isEmpty()) {
    std::fprintf(stderr, "flash_bench: the Flash player's files are missing (scripts/setup.sh)\n");
    return 1;
  }
  fs::path dir = fs::temp_directory_path() / ("ludora-flash-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string movie = (dir / "film.swf").string();
  const std::string make = "python3 " LUDORA_SOURCE_DIR "/scripts/make_swf.py " + movie + " --colors ff0000 --size 200x150 --fps 24";
  if (std::system(make.c_str()) != 0) return 1;
  std::ostringstream bytes;
  bytes << std::ifstream(movie, std::ios::binary).rdbuf();

  // The player: a page "Film" with the movie, entered from an empty page.
  const std::string pub = (dir / "pub.pub").string();
  {
    const std::string source = "TITLE=Bench\nBUILD=1\nSCREENWIDTH=240\nSCREENHEIGHT=180\nNEWPAGE=Vide\nNEWPAGE=Film\n"
                               "OBJECTTYPE=22\nNAME=Film\nX=0\nY=0\nW=200\nH=150\nFILENAME=" + movie + "\n";
    std::vector<PackEntry> entries{{"RUNTIME.PUB", 1, SourceToPublicationText(source), false}};
    const std::string container = BuildContainer(entries, {});
    std::ofstream(pub, std::ios::binary).write(container.data(), static_cast<std::streamsize>(container.size()));
  }
  TWorkForm form(ParseCommandLine("/opt/DEZada5", {"/R", pub}));
  if (form.Create() != 0) return 1;
  form.ShowAtStart();
  auto ours = [&] {
    form.RunAction("GotoPage \"Film\"", "", 0, 0);
    auto* film = qobject_cast<TLudoraFlash*>(form.objectLookup().FindObject("Film"));
    const double ms = WaitForRed([&] { return film ? film->InnerControl() : nullptr; });
    form.RunAction("GotoPage \"Vide\"", "", 0, 0);
    return ms;
  };

  // The bare view: its own profile and the same scheme, serving the same files.
  QWebEngineProfile profile;
  profile.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  FlashSchemeHandler scheme(playerDir, QByteArray(kBarePage), &profile);
  scheme.AddMovie(1, {{}, bytes.str(), {}});
  profile.installUrlSchemeHandler(kFlashScheme, &scheme);
  auto bare = [&] {
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&profile, &view));
    view.resize(200, 150);
    view.show();
    view.load(QUrl(QString("%1://player/page.html").arg(kFlashScheme)));
    return WaitForRed([&] { return &view; });
  };

  ours();
  bare();
  double best = 1e9, baseline = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double a = ours(), b = bare();
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "flash_bench: no frame within %d s\n", kTimeoutMs / 1000);
      return 1;
    }
    best = std::min(best, a);
    baseline = std::min(baseline, b);
  }
  std::printf("page entry to first Flash frame: %.0f ms; bare QWebEngineView: %.0f ms; ratio %.2f\n", best, baseline,
              best / baseline);
  fs::remove_all(dir);
  return 0;
}
