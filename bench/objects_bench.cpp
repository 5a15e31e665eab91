// Page objects: one full repaint of a 1024 x 768 page of 200 objects of mixed kinds (pattern
// tiles opaque and see-through, hollow and raised rectangles, ellipses, lines with arrow heads,
// polygons, pictures with a transparent colour, picture buttons) against the same page of 200
// plain solid rectangles, in the same run. A second figure leaves and re-enters the page and
// counts the pictures decoded again (the wallpaper and button pictures come from the cache).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>

#include "objects/base/page_objects.h"
#include "pages/pubtext.h"
#include "pages/qt/background.h"
#include "platform/qt/picture_cache.h"
#include "script/engine.h"
#include "script/host.h"

#include "qt_bench_main.h"

using namespace ludora;

namespace {

// BenchHost serves as both the script host and the object host for pages built outside a window:
// variables and scripts go through its own ScriptEngine, which receives this host when it is
// constructed.
class BenchHost : public ScriptHost, public ObjectHost {
 public:
  BenchHost() : engine(*this) {}
  ScriptEngine engine;
  Vars& vars() override { return engine.vars(); }
  int RunScript(const std::string& text, int flags, int kind, int type, const std::string& sender) override {
    return engine.RunAction(text, flags, kind, type, sender);
  }
};

std::string Folder() {
  // The static lambda runs once per process: it creates the folder and writes the three pictures,
  // and every later call returns the same path without writing them again.
  static std::string dir = [] {
    std::string d = QDir::tempPath().toStdString() + "/ludora_objects_bench";
    QDir().mkpath(QString::fromStdString(d));
    QImage wall(64, 64, QImage::Format_RGB32);
    // A gradient where red is x*4 and green is y*4, so x = 63 gives 252, inside 0..255.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) wall.setPixel(x, y, qRgb(x * 4, y * 4, 128));
    wall.save(QString::fromStdString(d + "/wall.png"));
    QImage pic(48, 48, QImage::Format_RGB32);
    pic.fill(0xFFFFFF);
    QPainter p(&pic);
    p.setBrush(QColor(200, 60, 20));
    p.drawEllipse(4, 4, 40, 40);
    p.end();
    pic.save(QString::fromStdString(d + "/pic.png"));
    QImage strip(90, 30, QImage::Format_RGB32);
    strip.fill(0x3060C0);
    strip.save(QString::fromStdString(d + "/strip.png"));
    return d;
  }();
  return dir;
}

// The publication text of one page: mixed (or only plain rectangles).
std::string PageText(bool mixed) {
  const std::string d = Folder();
  std::string t = "BUILD=1\r\nNEWPAGE=P\r\n";
  for (int i = 0; i < 200; ++i) {
    // The objects sit on a grid of 20 columns 50 px apart and 10 rows 75 px apart. For example, i
    // = 37 gives x = 17*50 = 850 and y = 75. The 60 px objects overlap their neighbours by 10 px,
    // and the last one ends at 950+60 = 1010 and 675+60 = 735, inside 1024 x 768.
    const int x = (i % 20) * 50, y = (i / 20) * 75;
    auto pos = [&](int w, int h) {
      return "X=" + std::to_string(x) + "\r\nY=" + std::to_string(y) + "\r\nW=" + std::to_string(w) + "\r\nH=" +
             std::to_string(h) + "\r\n";
    };
    if (!mixed) {
      // The plain variant gives each rectangle its own colour, from 0 up to 199*4001 = 796199.
      t += "OBJECTTYPE=5\r\n" + pos(60, 60) + "FILLCOLOR=" + std::to_string(i * 4001) + "\r\n";
      continue;
    }
    // i % 10 picks one of ten kinds, so each kind appears 20 times among the 200 objects.
    switch (i % 10) {
      // The pattern is 2 + i % 47 with i a multiple of 10, so i = 190 gives 2 + 2 = 4.
      case 0: t += "OBJECTTYPE=5\r\n" + pos(60, 60) + "FILLPATTERN=" + std::to_string(2 + i % 47) + "\r\nFILLCOLOR=255\r\n"; break;
      case 1: t += "OBJECTTYPE=5\r\n" + pos(60, 60) + "FILLPATTERN=" + std::to_string(2 + i % 47) + "\r\nFILLMODE=Yes\r\n"; break;
      case 2: t += "OBJECTTYPE=5\r\n" + pos(60, 60) + "FILLPATTERN=1\r\nLINEWIDTH=3\r\nLINESTYLE=1\r\n"; break;
      case 3: t += "OBJECTTYPE=6\r\n" + pos(60, 60) + "FILLCOLOR=16711680\r\nLINEWIDTH=2\r\n"; break;
      case 4: t += "OBJECTTYPE=17\r\n" + pos(60, 60) + "FILLPATTERN=7\r\nFILLMODE=Yes\r\n"; break;
      case 5:
        // The line is placed by its end points rather than by pos, spanning 50 by 40 from the grid
        // corner.
        t += "OBJECTTYPE=7\r\nX1=" + std::to_string(x) + "\r\nY1=" + std::to_string(y) + "\r\nX2=" + std::to_string(x + 50) +
             "\r\nY2=" + std::to_string(y + 40) + "\r\nLINEWIDTH=2\r\nENDCAPS=513\r\n";
        break;
      case 6: t += "OBJECTTYPE=23\r\n" + pos(60, 60) + "POINTS=5,0,30,30,0,60,30,45,60,15,60\r\nFILLPATTERN=20\r\n"; break;
      case 7: t += "OBJECTTYPE=4\r\n" + pos(60, 60) + "FILENAME=" + d + "/pic.png\r\nPICTTRANSCOLOR=536870912\r\nFILLPATTERN=1\r\n"; break;
      case 8: t += "OBJECTTYPE=4\r\n" + pos(60, 60) + "FILENAME=" + d + "/pic.png\r\nPICTSTYLE=1\r\nRESAMPLE=Yes\r\n"; break;
      default: t += "OBJECTTYPE=3\r\n" + pos(60, 40) + "TEXT=Go\r\nIMAGESTYLE=1\r\nLIBIMAGE=" + d + "/strip.png\r\n"; break;
    }
  }
  return t;
}

// Members are destroyed in reverse order, so bg goes before pub and host, which were both handed
// to BuildPageObjects.
struct Page {
  BenchHost host;
  Publication pub;
  std::unique_ptr<TLudoraBackground> bg;
  explicit Page(bool mixed) {
    bg = std::make_unique<TLudoraBackground>();
    bg->resize(1024, 768);
    BackgroundLook look;
    look.backgroundStyle = pbWallpaper;
    look.wallpaperFile = Folder() + "/wall.png";
    bg->SetLook(look);
    ReadPublicationText(PageText(mixed), pub);
    BuildPageObjects(pub.pages[1], bg.get(), &host);
    // Objects are initialised once after they are all built and before the first paint.
    BroadcastToPage(bg.get(), OM_INITIALIZE, 0, false);
  }
};

void Repaint(benchmark::State& state, bool mixed) {
  Page page(mixed);
  QImage img(1024, 768, QImage::Format_RGB32);
  // This paint sits outside the timed loop, so both repaint figures measure painting alone.
  page.bg->PaintPageTo(&img, 0, 0);  // pictures loaded once
  for (auto _ : state) {
    page.bg->PaintPageTo(&img, 0, 0);
    // DoNotOptimize keeps the painted pixels observable, so the paint cannot be dropped.
    benchmark::DoNotOptimize(img.constBits());
  }
}

void BM_RepaintPlainRectangles(benchmark::State& state) { Repaint(state, false); }
BENCHMARK(BM_RepaintPlainRectangles)->Unit(benchmark::kMillisecond);

void BM_RepaintMixedPage(benchmark::State& state) { Repaint(state, true); }
BENCHMARK(BM_RepaintMixedPage)->Unit(benchmark::kMillisecond);

// Leaving and entering the page again, with a full repaint: decodes per re-entry (expected 0).
void BM_ReenterPage(benchmark::State& state) {
  Page page(true);
  QImage img(1024, 768, QImage::Format_RGB32);
  page.bg->PaintPageTo(&img, 0, 0);
  // The counter is read after the warm-up paint, so only decodes caused by re-entry are counted.
  const std::uint64_t before = SharedPictureCache().decodeCount();
  for (auto _ : state) {
    // Each iteration sends exit, enter and then shown, and repaints, so the timing covers a full
    // leave and return.
    BroadcastToPage(page.bg.get(), OM_PAGEEXIT, 0, true);
    BroadcastToPage(page.bg.get(), OM_PAGEENTER, 0, true);
    BroadcastToPage(page.bg.get(), OM_PAGESHOWN, 0, true);
    page.bg->PaintPageTo(&img, 0, 0);
  }
  // Decodes are divided by the iteration count, so 40 decodes over 20 iterations give 2.0.
  state.counters["decodes_per_reentry"] =
      static_cast<double>(SharedPictureCache().decodeCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReenterPage)->Unit(benchmark::kMillisecond);

// A second page built from the same publication pictures: decodes needed (expected 0).
void BM_BuildSecondPage(benchmark::State& state) {
  // The first page stays alive through the whole loop, and its warm-up paint comes before the
  // counter is read.
  Page first(true);
  QImage img(1024, 768, QImage::Format_RGB32);
  first.bg->PaintPageTo(&img, 0, 0);
  const std::uint64_t before = SharedPictureCache().decodeCount();
  for (auto _ : state) {
    // Each iteration builds, paints and destroys a whole Page, so parsing, building and the
    // wallpaper setup are all in the timing.
    Page again(true);
    again.bg->PaintPageTo(&img, 0, 0);
  }
  state.counters["decodes_per_page"] =
      static_cast<double>(SharedPictureCache().decodeCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildSecondPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
