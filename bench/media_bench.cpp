// Media in the main window, offscreen, with a PulseAudio null sink as the audio output:
//  - from a PlaySoundFile script line to the first audio sample taken by the output (the
//    medium's position leaving 0), against a bare QMediaPlayer given the same file in the same
//    run (the ratio is what the player adds: resolving, the media list, the service);
//  - the CPU an idle page takes while its media player object holds a paused video, against
//    the same page without the player (percent of one core over half a second).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QApplication>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/work_form.h"
#include "bench_form.h"
#include "common/test_util.h"
#include "platform/services/media_control.h"

#include "qt_bench_main.h"

using namespace ludora;

namespace {

std::string Media(const char* name) { return test::SourceDir() + "/tests/media/" + name; }

std::string Folder() {
  static const std::string dir = bench::BenchFolder("ludora_media_bench");
  return dir;
}

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 1);
  return done();
}

// Page 1 empty, page 2 the same with a media player holding the test video.
TWorkForm& Form() {
  static TWorkForm& form = bench::KeepForm([] {
    QFile::copy(QString::fromStdString(Media("beep.wav")), QString::fromStdString(Folder() + "/beep.wav"));
    QFile::copy(QString::fromStdString(Media("clip.mp4")), QString::fromStdString(Folder() + "/clip.mp4"));
    const std::string source =
        "TITLE=Bench\nBUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=240\nNEWPAGE=Vide\nNEWPAGE=Lecteur\n"
        "OBJECTTYPE=18\nNAME=MP\nX=10\nY=10\nW=200\nH=180\nFILENAME=clip.mp4\n";
    auto f = bench::OpenBenchForm(Folder(), source);
    Pump(200);
    return f;
  }());
  return form;
}

// The newest medium of the service (ids grow by one from 1).
int NewestMedium(MediaControlService& media, int& probe) {
  while (media.PositionMs(probe + 1) >= 0 || media.LengthMs(probe + 1) >= 0) ++probe;
  return probe;
}

void BM_BareQMediaPlayerToFirstSample(benchmark::State& state) {
  Form();
  for (auto _ : state) {
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    player.setSource(QUrl::fromLocalFile(QString::fromStdString(Media("beep.wav"))));
    player.play();
    if (!PumpUntil([&] { return player.position() > 0; }, 5000)) state.SkipWithError("no sample played");
    state.PauseTiming();
    player.stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BareQMediaPlayerToFirstSample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_PlaySoundFileToFirstSample(benchmark::State& state) {
  TWorkForm& form = Form();
  MediaControlService& media = *form.engine().services().mediaControl;
  int probe = 0;
  for (auto _ : state) {
    form.RunAction("PlaySoundFile \"beep.wav\" \"\"", "", 0, 60);
    const int id = NewestMedium(media, probe);
    if (!PumpUntil([&] { return media.PositionMs(id) > 0; }, 5000)) state.SkipWithError("no sample played");
    state.PauseTiming();
    form.RunAction("StopMedia \"\"", "", 0, 60);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlaySoundFileToFirstSample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU percent of one core while the page shown idles for half a second.
void IdleCpu(benchmark::State& state, int page, bool pausedVideo) {
  TWorkForm& form = Form();
  form.ChangePage(page, false);
  Pump(100);
  if (pausedVideo) {
    form.RunAction("MediaPlayerPlay \"MP\"", "", 0, 60);
    Pump(300);
    form.RunAction("MediaPlayerPause \"MP\"", "", 0, 60);
    Pump(200);
  }
  double cpu = 0;
  int rounds = 0;
  for (auto _ : state) {
    const double before = CpuSeconds();
    QEventLoop idle;  // waits for events, as the player's own loop does
    QTimer::singleShot(500, &idle, &QEventLoop::quit);
    idle.exec();
    cpu += CpuSeconds() - before;
    ++rounds;
  }
  state.counters["cpu_percent"] = rounds ? cpu / (rounds * 0.5) * 100 : 0;
}

void BM_IdleEmptyPage(benchmark::State& state) { IdleCpu(state, 1, false); }
void BM_IdlePageWithPausedVideo(benchmark::State& state) { IdleCpu(state, 2, true); }
BENCHMARK(BM_IdleEmptyPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_IdlePageWithPausedVideo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv, [] { test::StartNullSink(); }); }
