// Cartoon frames in the main window, offscreen (640 x 480 page, 8 frames of 40 x 60, walking
// across the page in a loop, 10 ms between frames):
//  - the time between two frames drawn while the interface thread only waits for events (the
//    least it can be: the pause plus one drawing);
//  - the same while a script loop of 20,000 SetVar lines runs (frames are drawn when the
//    evaluator handles events between lines), and that loop's time per line against the same
//    loop with no cartoon, so that the figures show what each costs the other.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <fstream>
#include <memory>
#include <string>

#include "bench_form.h"
#include "objects/cartoon/cartoon_player.h"
#include "platform/core/cartoon_file.h"
#include "qt_bench_main.h"

using namespace ludora;

namespace {

constexpr int kLoopLines = 20000;
constexpr int kDelayMs = 10;

std::string CartoonFile() {
  QImage strip(8 * 40, 60, QImage::Format_RGB32);
  strip.fill(Qt::magenta);
  QPainter p(&strip);
  for (int i = 0; i < 8; ++i) p.fillRect(i * 40 + 10, 5 + i * 2, 20, 40, QColor::fromHsv(i * 40, 200, 200));
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  strip.save(&buffer, "PNG");
  const std::string file = bench::BenchFolder("ludora_cartoon_bench") + "/walk.car";
  std::ofstream(file, std::ios::binary) << BuildCartoonFile(8, png.toStdString());
  return file;
}

TWorkForm& Form() {
  static TWorkForm& form = bench::KeepForm(bench::OpenBenchForm(
      bench::BenchFolder("ludora_cartoon_bench"),
      "TITLE=Bench\nBUILD=1\nSCREENWIDTH=640\nSCREENHEIGHT=480\nNEWPAGE=Un\nPAGECOLOR=8388608\n"));
  return form;
}

const std::string kLoop = "Loop \"1\" \"" + std::to_string(kLoopLines) + "\" \"[I]\"\nSetVar \"[X]\" \"[I]\"\nEndLoop";

// A walking cartoon, round and round until StopMedia.
TCartoonPlayer* StartCartoon(TWorkForm& form) {
  static const std::string file = CartoonFile();
  form.RunAction("PlayCartoonFile \"20\" \"240\" \"620\" \"240\" \"" + file + "\" \"4\" \"" + std::to_string(kDelayMs) +
                     "\" \"Loop\"",
                 "", 0, 0);
  return TCartoonPlayer::All().empty() ? nullptr : TCartoonPlayer::All().back();
}

// Frames drawn while each iteration runs body (the cartoon walking round and round), and the
// time between two of them.
template <class Body>
void MeasureFrames(benchmark::State& state, Body body) {
  TWorkForm& form = Form();
  TCartoonPlayer* player = StartCartoon(form);
  if (!player) {
    state.SkipWithError("the cartoon did not start");
    return;
  }
  std::uint64_t frames = 0;
  qint64 elapsed = 0;
  for (auto _ : state) {
    const std::uint64_t before = player->drawCount();
    QElapsedTimer clock;
    clock.start();
    body(form);
    elapsed += clock.nsecsElapsed();
    frames += player->drawCount() - before;
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["ms_per_frame"] = frames ? static_cast<double>(elapsed) / 1e6 / static_cast<double>(frames) : 0;
  form.RunAction("StopMedia \"\"", "", 0, 0);
}

void LineCounter(benchmark::State& state) {
  state.counters["per_line"] = benchmark::Counter(static_cast<double>(kLoopLines) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CartoonFrameIdle(benchmark::State& state) {
  MeasureFrames(state, [](TWorkForm&) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  });
}
BENCHMARK(BM_CartoonFrameIdle)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScriptLoop(benchmark::State& state) {
  TWorkForm& form = Form();
  for (auto _ : state) form.RunAction(kLoop, "", 0, 0);
  LineCounter(state);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptLoopWithCartoon(benchmark::State& state) {
  MeasureFrames(state, [](TWorkForm& form) { form.RunAction(kLoop, "", 0, 0); });
  LineCounter(state);
}
BENCHMARK(BM_ScriptLoopWithCartoon)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
