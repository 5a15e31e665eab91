// FileRead figures: a 100,000-line file read line by line from 1 to the end, through the line
// read cache (directly and through a script Loop), against a plain read of the same file split
// into lines, in the same run. Without the cache each line would start again from the top
// (quadratic); with it the whole read stays linear.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "script/datafiles.h"
#include "script/engine.h"
#include "script/host.h"

using namespace ludora;
namespace fs = std::filesystem;

namespace {

constexpr int kLines = 100000;

const std::string& TestFile() {
  static std::string path = [] {
    fs::path d = fs::temp_directory_path() / ("ludora-filereader-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::string p = (d / "lines.txt").string();
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    for (int i = 1; i <= kLines; ++i) out << "line " << i << " of the file, with a few words after it\r\n";
    return p;
  }();
  return path;
}

// The baseline: the whole file read and cut into lines.
long PlainRead() {
  std::ifstream in(TestFile(), std::ios::binary);
  std::string line;
  long n = 0, bytes = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bytes += static_cast<long>(line.size());
    ++n;
  }
  benchmark::DoNotOptimize(bytes);
  return n;
}

long CachedRead() {
  ClearLineReadCache();
  std::string line;
  bool found = true;
  long n = 0;
  for (long i = 1; found; ++i) {
    ReadFileLine(TestFile(), TestFile(), i, line, found);
    if (found) ++n;
  }
  return n;
}

// The way a publication does it: a Loop of FileRead lines.
long ScriptRead() {
  static ScriptHost host;
  static ScriptEngine engine(host);
  ClearLineReadCache();
  engine.vars().SetVariable("file", TestFile());
  engine.RunAction("Loop \"1\" \"" + std::to_string(kLines) + "\" \"i\"\r\nFileRead \"[file]\" \"[i]\" \"line\"\r\nENDLOOP\r\n",
                   0, 1, 25, "Bench");
  return engine.vars().GetVariableValue("line").empty() ? 0 : kLines;
}

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PlainRead());
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_FileReadCached(benchmark::State& state) {
  for (auto _ : state)
    if (CachedRead() != kLines) state.SkipWithError("wrong line count");
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_FileReadCached)->Unit(benchmark::kMillisecond);

void BM_FileReadScript(benchmark::State& state) {
  for (auto _ : state)
    if (ScriptRead() != kLines) state.SkipWithError("script read failed");
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_FileReadScript)->Unit(benchmark::kMillisecond);

double Seconds(long (*f)(), int rounds) {
  double best = 1e9;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double plain = Seconds(PlainRead, 5), cached = Seconds(CachedRead, 5), script = Seconds(ScriptRead, 3);
  std::printf("\n%d lines, best of several runs:\n", kLines);
  std::printf("  plain read:              %12.0f lines/s\n", kLines / plain);
  std::printf("  FileRead (line cache):   %12.0f lines/s   %.1fx the plain read's time\n", kLines / cached, cached / plain);
  std::printf("  FileRead in a script:    %12.0f lines/s   %.1fx the plain read's time\n", kLines / script, script / plain);
  std::error_code ec;
  fs::remove_all(fs::path(TestFile()).parent_path(), ec);
  return 0;
}
