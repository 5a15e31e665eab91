// Media in the main window, offscreen, with a PulseAudio null sink as the sound server:
//  - from a PlaySoundFile script line to its first sample arriving at the sink (heard on the
//    sink's monitor), against paplay and against a bare libpulse stream given the same file in
//    the same run (the ratio is what the player adds: resolving, the media list, the mixer);
//  - the CPU that 16 looping sounds mixed take, against the mixer holding no voice (percent of
//    one core over a second);
//  - how far from its length a MIDI tune's "Wait" returns (milliseconds, by the wall clock);
//  - the memory the media module takes once loaded, and once a MIDI tune opened its synthesizer;
//  - the CPU an idle page takes while its media player object holds a paused video, against the
//    same page without the player.
#include <benchmark/benchmark.h>

#include <pulse/simple.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/work_form.h"
#include "bench_form.h"
#include "common/test_util.h"
#include "platform/services/media_control.h"

#include "qt_bench_main.h"

using namespace ludora;
using Clock = std::chrono::steady_clock;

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

long RssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

// Page 1 empty, page 2 the same with a media player holding the test video.
TWorkForm& Form() {
  static TWorkForm& form = bench::KeepForm([] {
    for (const char* f : {"beep.wav", "clip.mp4", "tune.mid"})
      QFile::copy(QString::fromStdString(Media(f)), QString::fromStdString(Folder() + "/" + f));
    const std::string source =
        "TITLE=Bench\nBUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=240\nNEWPAGE=Vide\nNEWPAGE=Lecteur\n"
        "OBJECTTYPE=18\nNAME=MP\nX=10\nY=10\nW=200\nH=180\nFILENAME=clip.mp4\n";
    auto f = bench::OpenBenchForm(Folder(), source);
    Pump(200);
    return f;
  }());
  return form;
}

// Listens to the null sink's monitor: the moment the first sound (a sample above the noise
// floor) arrives after Arm().
class SinkListener {
 public:
  SinkListener() {
    pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = 44100 * 2 * 2 / 1000;  // 2 ms a read
    int error = 0;
    rec_ = pa_simple_new(nullptr, "bench", PA_STREAM_RECORD, "nullsink.monitor", "listen", &spec, nullptr, &attr, &error);
    if (rec_) thread_ = std::thread([this] { Loop(); });
  }
  ~SinkListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (rec_) pa_simple_free(rec_);
  }
  bool ok() const { return rec_ != nullptr; }
  void Arm() {
    heard_ = false;
    armed_ = true;
  }
  bool heard() const { return heard_; }
  Clock::time_point when() const { return when_; }

 private:
  void Loop() {
    int16_t buf[88];
    while (!stop_) {
      int error = 0;
      if (pa_simple_read(rec_, buf, sizeof buf, &error) < 0) return;
      if (!armed_) continue;
      for (int16_t s : buf)
        if (std::abs(s) > 300) {
          when_ = Clock::now();
          armed_ = false;
          heard_ = true;
          break;
        }
    }
  }
  pa_simple* rec_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false}, armed_{false}, heard_{false};
  Clock::time_point when_{};
};

SinkListener& Listener() {
  static SinkListener listener;
  return listener;
}

// Time from start() to the first sound at the sink, in the benchmark's manual time.
void TimeToSink(benchmark::State& state, const std::function<void()>& start, const std::function<void()>& stop) {
  SinkListener& l = Listener();
  if (!l.ok()) return state.SkipWithError("no monitor of the null sink");
  for (auto _ : state) {
    Pump(150);  // what played before has left the sink
    l.Arm();
    const Clock::time_point t0 = Clock::now();
    start();
    if (!PumpUntil([&] { return l.heard(); }, 5000)) {
      state.SkipWithError("nothing arrived");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(l.when() - t0).count());
    stop();
  }
}

// The memory of the module, first of all: nothing of the media is loaded before.
void BM_MediaModuleMemory(benchmark::State& state) {
  TWorkForm& form = Form();
  long before = 0, loaded = 0, tune = 0;
  for (auto _ : state) {
    before = RssKb();
    form.RunAction("MCICommand \"status nothing mode\"", "", 0, 60);
    Pump(100);
    loaded = RssKb();
    form.RunAction("MCICommand \"open tune.mid alias t\"", "", 0, 60);
    form.RunAction("MCICommand \"close t\"", "", 0, 60);
    Pump(100);
    tune = RssKb();
  }
  state.counters["module_kb"] = static_cast<double>(loaded - before);
  state.counters["with_synth_kb"] = static_cast<double>(tune - before);
}
BENCHMARK(BM_MediaModuleMemory)->Iterations(1);

void BM_PaplayToSink(benchmark::State& state) {
  Form();
  const std::string cmd = "paplay " + Media("beep.wav") + " >/dev/null 2>&1 &";
  TimeToSink(
      state, [&] { (void)!std::system(cmd.c_str()); }, [] { Pump(400); });
}
BENCHMARK(BM_PaplayToSink)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// A bare libpulse stream opened and given the file's samples (the WAV's header skipped).
void BM_BareLibpulseStreamToSink(benchmark::State& state) {
  Form();
  QFile f(QString::fromStdString(Media("beep.wav")));
  f.open(QIODevice::ReadOnly);
  const QByteArray samples = f.readAll().mid(44);
  std::thread player;
  TimeToSink(
      state,
      [&] {
        player = std::thread([&] {
          pa_sample_spec spec{PA_SAMPLE_S16LE, 8000, 1};
          int error = 0;
          pa_simple* s = pa_simple_new(nullptr, "bare", PA_STREAM_PLAYBACK, nullptr, "beep", &spec, nullptr, nullptr, &error);
          if (!s) return;
          pa_simple_write(s, samples.constData(), static_cast<size_t>(samples.size()), &error);
          pa_simple_drain(s, &error);
          pa_simple_free(s);
        });
      },
      [&] { player.join(); });
}
BENCHMARK(BM_BareLibpulseStreamToSink)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

void BM_PlaySoundFileToSink(benchmark::State& state) {
  TWorkForm& form = Form();
  TimeToSink(
      state, [&] { form.RunAction("PlaySoundFile \"beep.wav\" \"\"", "", 0, 60); },
      [&] { form.RunAction("StopMedia \"\"", "", 0, 60); });
}
BENCHMARK(BM_PlaySoundFileToSink)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU percent of one core over a second with that many looping sounds (MCI "play ... repeat").
void MixCpu(benchmark::State& state) {
  TWorkForm& form = Form();
  const int voices = static_cast<int>(state.range(0));
  for (int i = 0; i < voices; ++i) {
    const std::string n = std::to_string(i);
    form.RunAction("MCICommand \"open " + std::string(i % 4 ? "beep.wav" : "tune.mid") + " alias v" + n + "\"", "", 0, 60);
    form.RunAction("MCICommand \"play v" + n + " repeat\"", "", 0, 60);
  }
  Pump(200);
  double cpu = 0;
  int rounds = 0;
  for (auto _ : state) {
    const double before = CpuSeconds();
    QEventLoop idle;
    QTimer::singleShot(1000, &idle, &QEventLoop::quit);
    idle.exec();
    cpu += CpuSeconds() - before;
    ++rounds;
  }
  form.RunAction("MCICommand \"close all\"", "", 0, 60);
  state.counters["cpu_percent"] = rounds ? cpu / rounds * 100 : 0;
}
BENCHMARK(MixCpu)->Name("BM_MixerCpu/voices")->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// "Wait" on a tune of 1000 ms: how far from its length the line returns.
void BM_MidiWaitAgainstItsLength(benchmark::State& state) {
  TWorkForm& form = Form();
  double worst = 0, total = 0;
  int rounds = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    form.RunAction("PlaySoundFile \"tune.mid\" \"Wait\"", "", 0, 60);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const double off = std::abs(ms - 1000.0);
    worst = std::max(worst, off);
    total += off;
    ++rounds;
  }
  state.counters["mean_off_ms"] = rounds ? total / rounds : 0;
  state.counters["worst_off_ms"] = worst;
}
BENCHMARK(BM_MidiWaitAgainstItsLength)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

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
