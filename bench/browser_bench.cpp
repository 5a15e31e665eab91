// Web browsers, offscreen, on a publication of two pages: an empty one and one with a browser
// showing an embedded HTML page (navy background, a picture and a style sheet beside it):
//  - BM_PageEntryToPainted: from the change to the browser's page until the embedded page shows
//    its background (the view created on entry, the "ludora-ie:" files served from the
//    container); the page is left again between iterations, which frees the view;
//  - BM_BareViewToPainted: a bare QWebEngineView loading the same files from the disk until it
//    shows the same colour (the baseline);
//  - the memory the process grows by while the browser's page is shown (rss_delta_kb).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QUrl>
#include <QWebEngineView>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/work_form.h"
#include "bench_form.h"
#include "app/object_lookup.h"
#include "objects/kinds/web_browser.h"
#include "platform/web/web_schemes.h"

using namespace ludora;

namespace {

const char kHtml[] =
    "<html><head><title>Bench</title><link rel=stylesheet href=bench.css></head>"
    "<body><h1>Le\xE7on</h1><img src=img/pic.svg width=40 height=40><p>Un paragraphe.</p></body></html>";
const char kCss[] = "body { background: #000080; color: white; margin: 0; }";
const char kSvg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'><rect width='40' height='40' fill='red'/></svg>";

std::string Folder() {
  static const std::string dir = bench::BenchFolder("ludora_browser_bench");
  return dir;
}

void Write(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// The view shows the page's navy background (a point below the picture and the title).
bool ShowsNavy(QWidget* view) {
  const QImage img = view->grab().toImage();
  if (img.width() < 200 || img.height() < 150) return false;
  return (img.pixel(150, 140) & 0xFFFFFF) == 0x000080;
}

// Handles events until the view shows the page; false after 20 s.
bool WaitForNavy(const std::function<QWidget*()>& view) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (QWidget* v = view(); v && ShowsNavy(v)) return true;
    QThread::msleep(2);
  }
  return false;
}

long RssKb() {
  QFile f("/proc/self/statm");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

TWorkForm& Form() {
  static TWorkForm& form = bench::KeepForm([] {
    const std::string source =
        "TITLE=Bench\nBUILD=1\nSCREENWIDTH=400\nSCREENHEIGHT=300\nNEWPAGE=Vide\nNEWPAGE=Web\n"
        "OBJECTTYPE=14\nNAME=Web\nX=0\nY=0\nW=400\nH=300\nFILENAME=bench.htm\n";
    return bench::OpenBenchForm(Folder(), source,
                                {{"bench.htm", 0, kHtml, true}, {"bench.css", 0, kCss, true}, {"img\\pic.svg", 0, kSvg, true}});
  }());
  return form;
}

QWidget* BrowserView(TWorkForm& form) {
  auto* b = qobject_cast<TLudoraWebBrowser*>(form.objectLookup().FindObject("Web"));
  return b ? b->InnerControl() : nullptr;
}

void BM_PageEntryToPainted(benchmark::State& state) {
  TWorkForm& form = Form();
  for (auto _ : state) {
    form.ChangePage(2, false);
    if (!WaitForNavy([&] { return BrowserView(form); })) state.SkipWithError("the page never showed");
    state.PauseTiming();
    form.ChangePage(1, false);
    QApplication::processEvents();
    state.ResumeTiming();
  }
  const long before = RssKb();
  form.ChangePage(2, false);
  WaitForNavy([&] { return BrowserView(form); });
  state.counters["rss_delta_kb"] = static_cast<double>(RssKb() - before);
  form.ChangePage(1, false);
}
BENCHMARK(BM_PageEntryToPainted)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BareViewToPainted(benchmark::State& state) {
  Write(Folder() + "/bench.htm", kHtml);
  Write(Folder() + "/bench.css", kCss);
  Write(bench::BenchFolder("ludora_browser_bench/img") + "/pic.svg", kSvg);
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(Folder() + "/bench.htm"));
  for (auto _ : state) {
    auto view = std::make_unique<QWebEngineView>();
    view->resize(400, 300);
    view->show();
    view->setUrl(url);
    if (!WaitForNavy([&] { return view.get(); })) state.SkipWithError("the page never showed");
    state.PauseTiming();
    view.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BareViewToPainted)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] {
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);  // benchmarks run as root here
    RegisterWebSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  });
}
