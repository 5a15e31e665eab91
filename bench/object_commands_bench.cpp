// Object commands in the main window, offscreen, on a publication of 100 pages of 200
// rectangles each (20,000 objects), the last page shown:
//  - GetObjectInfo and ShowObject without effect on the last object of the page shown, in a
//    script loop of 10,000 (the lookup must not walk the other pages nor the page's objects);
//  - a MoveObject animation of 1,000 steps, each step repainting the old and new areas;
// each against the same loop running SetVar, so that the figures show what the command itself
// costs. Time per command is the figure divided by the loop's count.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "bench_form.h"
#include "qt_bench_main.h"

using namespace ludora;

namespace {

constexpr int kPages = 100;
constexpr int kObjectsPerPage = 200;

std::string Source() {
  std::string s = "TITLE=Bench\nBUILD=1\nSCREENWIDTH=800\nSCREENHEIGHT=600\n";
  for (int p = 1; p <= kPages; ++p) {
    s += "NEWPAGE=P" + std::to_string(p) + "\n";
    for (int i = 0; i < kObjectsPerPage; ++i) {
      s += "OBJECTTYPE=5\nNAME=P" + std::to_string(p) + "_O" + std::to_string(i) + "\nX=" +
           std::to_string((i % 20) * 38) + "\nY=" + std::to_string((i / 20) * 55) + "\nW=30\nH=40\nFILLCOLOR=" +
           std::to_string(0x102030 * (i % 7)) + "\n";
    }
  }
  return s;
}

TWorkForm& Form() {
  static TWorkForm& form = bench::KeepForm([] {
    auto f = bench::OpenBenchForm(bench::BenchFolder("ludora_object_commands_bench"), Source());
    f->ChangePage(kPages, false);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    return f;
  }());
  return form;
}

const std::string kTarget = "P" + std::to_string(kPages) + "_O" + std::to_string(kObjectsPerPage - 1);

void RunLoop(benchmark::State& state, const std::string& body, int count) {
  TWorkForm& form = Form();
  const std::string script = "Loop \"1\" \"" + std::to_string(count) + "\" \"[I]\"\n" + body + "\nEndLoop";
  for (auto _ : state) form.RunAction(script, "", 0, 0);
  state.counters["per_command"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SetVarLoop(benchmark::State& state) { RunLoop(state, "SetVar \"[X]\" \"[I]\"", 10000); }
BENCHMARK(BM_SetVarLoop)->Unit(benchmark::kMillisecond);

void BM_GetObjectInfoLoop(benchmark::State& state) {
  RunLoop(state, "GetObjectInfo \"" + kTarget + "\" \"Left\" \"[X]\"", 10000);
}
BENCHMARK(BM_GetObjectInfoLoop)->Unit(benchmark::kMillisecond);

void BM_ShowObjectLoop(benchmark::State& state) {
  RunLoop(state, "ShowObject \"" + kTarget + "\" \"\" \"\"", 10000);
}
BENCHMARK(BM_ShowObjectLoop)->Unit(benchmark::kMillisecond);

// Each step moves the object one pixel and repaints the union of its old and new areas.
void BM_MoveObjectAnimation(benchmark::State& state) {
  RunLoop(state, "MoveObject \"" + kTarget + "\" \"100+[I]/5\" \"300\"", 1000);
}
BENCHMARK(BM_MoveObjectAnimation)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
