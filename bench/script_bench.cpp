// Script engine speed: a 1,000,000-pass Loop whose body does a SetVar with arithmetic on
// variables and an If, against tclsh running the same loop in the same run; and the memory
// of 100,000 array variables.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/engine.h"
#include "script/host.h"

namespace {

// A host that does nothing but count change notifications (as the player's would be called).
class BenchHost : public ludora::ScriptHost {
 public:
  long notifications = 0;
  void NotifyVariableChanged(const std::string&, const std::string&) override { ++notifications; }
};

constexpr int kPasses = 1000000;
// Lines executed per pass: Loop, SetVar, If, SetVar, Endif, EndLoop.
constexpr int kLinesPerPass = 6;

const char* kScript =
    "SetVar \"x\" \"0\"\r\n"
    "Loop \"1\" \"1000000\" \"[i]\"\r\n"
    "SetVar \"x\" \"[x]+[i]*2\"\r\n"
    "If \"[x]\" \">\" \"100\"\r\n"
    "SetVar \"big\" \"1\"\r\n"
    "Endif\r\n"
    "EndLoop\r\n";

// The same loop in Tcl: braced expr (compiled once) and unbraced expr (substituted text parsed
// on every pass, as the script language does). Prints the microseconds of each.
const char* kTcl =
    "set x 0\n"
    "set t0 [clock microseconds]\n"
    "for {set i 1} {$i <= 1000000} {incr i} {\n"
    "  set x [expr {$x + $i*2}]\n"
    "  if {$x > 100} { set big 1 }\n"
    "}\n"
    "set t1 [clock microseconds]\n"
    "set x 0\n"
    "for {set i 1} {$i <= 1000000} {incr i} {\n"
    "  set x [expr $x+$i*2]\n"
    "  if {$x > 100} { set big 1 }\n"
    "}\n"
    "set t2 [clock microseconds]\n"
    "puts \"[expr {$t1-$t0}] [expr {$t2-$t1}] $x\"\n";

double RunScriptOnce(std::string* result) {
  BenchHost host;
  ludora::ScriptEngine engine(host);
  auto t0 = std::chrono::steady_clock::now();
  engine.RunAction(kScript, 0, 51, 25, "");
  auto t1 = std::chrono::steady_clock::now();
  if (result) *result = engine.vars().GetVariableValue("x");
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_ScriptLoop(benchmark::State& state) {
  for (auto _ : state) {
    double s = RunScriptOnce(nullptr);
    state.SetIterationTime(s);
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kPasses) * kLinesPerPass * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExpandText(benchmark::State& state) {
  BenchHost host;
  ludora::ScriptEngine engine(host);
  engine.vars().SetVariable("name", "World");
  engine.vars().SetVariable("i", "3");
  engine.vars().SetVariable("Arr3", "x");
  for (auto _ : state) benchmark::DoNotOptimize(engine.vars().ExpandText("Hello [name], item [Arr[i]]!"));
}
BENCHMARK(BM_ExpandText);

void BM_SetVarCommand(benchmark::State& state) {
  BenchHost host;
  ludora::ScriptEngine engine(host);
  std::string script = "SetVar \"v\" \"[v]+1\"\r\n";
  for (auto _ : state) engine.RunAction(script, 0, 51, 25, "");
}
BENCHMARK(BM_SetVarCommand);

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void ReportMemoryAndTcl() {
  // Memory of 100,000 distinct array variables.
  {
    BenchHost host;
    ludora::ScriptEngine engine(host);
    std::size_t before = HeapInUse();
    for (int i = 0; i < 100000; ++i) engine.vars().SetVariable("Arr" + std::to_string(i), std::to_string(i * 7));
    std::size_t after = HeapInUse();
    std::printf("memory: 100000 array variables use %.1f MB (%.0f bytes each)\n", (after - before) / 1048576.0,
                (after - before) / 100000.0);
    auto t0 = std::chrono::steady_clock::now();
    auto info = engine.vars().GetArrayInfo("Arr");
    auto t1 = std::chrono::steady_clock::now();
    std::printf("GetArrayInfo over them: %d members in %.1f ms\n", info.count,
                std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  // The same loop in tclsh.
  std::string result;
  double ours = 1e9;
  for (int i = 0; i < 3; ++i) ours = std::min(ours, RunScriptOnce(&result));
  char path[] = "/tmp/ludora_bench_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return;
  FILE* f = fdopen(fd, "w");
  std::fputs(kTcl, f);
  std::fclose(f);
  std::string cmd = std::string("tclsh ") + path + " 2>&1";
  double bestBraced = 1e18, bestUnbraced = 1e18;
  bool ok = false;
  for (int i = 0; i < 3; ++i) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) break;
    double braced = 0, unbraced = 0;
    char x[64] = {};
    int n = std::fscanf(p, "%lf %lf %63s", &braced, &unbraced, x);
    pclose(p);
    if (n != 3) break;
    ok = true;
    bestBraced = std::min(bestBraced, braced / 1e6);
    bestUnbraced = std::min(bestUnbraced, unbraced / 1e6);
    if (result != x) std::printf("warning: tcl result %s differs from ours %s\n", x, result.c_str());
  }
  std::remove(path);
  if (!ok) {
    std::printf("tclsh not found: install it (apt-get install -y tcl) for the comparison\n");
    return;
  }
  // Tcl executes 4 commands per pass (the for step and test, set, if, set).
  std::printf("script loop: %.3f s for %d passes, %.2f M lines/s (%d lines a pass)\n", ours, kPasses,
              kPasses * kLinesPerPass / ours / 1e6, kLinesPerPass);
  std::printf("tclsh, braced expr:   %.3f s, %.2f M lines/s (4 a pass)\n", bestBraced, kPasses * 4 / bestBraced / 1e6);
  std::printf("tclsh, unbraced expr: %.3f s, %.2f M lines/s (4 a pass)\n", bestUnbraced,
              kPasses * 4 / bestUnbraced / 1e6);
  std::printf("ratio per executed line, ours / tclsh: %.2f (braced), %.2f (unbraced); goal >= 0.5\n",
              (kPasses * kLinesPerPass / ours) / (kPasses * 4 / bestBraced),
              (kPasses * kLinesPerPass / ours) / (kPasses * 4 / bestUnbraced));
  std::printf("ratio per pass, ours / tclsh: %.2f (braced), %.2f (unbraced)\n", bestBraced / ours, bestUnbraced / ours);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReportMemoryAndTcl();
  return 0;
}
