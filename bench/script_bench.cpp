// Script engine speed, against tclsh 8.6 running the same loops in the same run (the time of
// the loop alone on both sides, so neither start-up counts):
//  - a 1,000,000-pass Loop whose body does a SetVar with arithmetic on variables and an If;
//  - a 1,000,000-pass Loop of a SetVar with arithmetic and a SetVar of a text made of
//    variables (goal: at least as fast as tclsh with braced expressions);
// and the memory of 100,000 array variables.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// Arithmetic and a text built of variables: the text is no number, so the evaluator must find
// that out on every pass.
const char* kTextScript =
    "SetVar \"x\" \"0\"\r\n"
    "Loop \"1\" \"1000000\" \"[i]\"\r\n"
    "SetVar \"x\" \"[x]+[i]*2\"\r\n"
    "SetVar \"s\" \"item[i]:[x]\"\r\n"
    "EndLoop\r\n";
// Lines executed per pass: Loop, SetVar, SetVar, EndLoop.
constexpr int kTextLinesPerPass = 4;

const char* kTclText =
    "set x 0\n"
    "set t0 [clock microseconds]\n"
    "for {set i 1} {$i <= 1000000} {incr i} {\n"
    "  set x [expr {$x + $i*2}]\n"
    "  set s \"item$i:$x\"\n"
    "}\n"
    "set t1 [clock microseconds]\n"
    "puts \"[expr {$t1-$t0}] $s\"\n";

double RunScriptOnce(const char* script, const char* resultVar, std::string* result) {
  BenchHost host;
  ludora::ScriptEngine engine(host);
  auto t0 = std::chrono::steady_clock::now();
  engine.RunAction(script, 0, 51, 25, "");
  auto t1 = std::chrono::steady_clock::now();
  if (result) *result = engine.vars().GetVariableValue(resultVar);
  return std::chrono::duration<double>(t1 - t0).count();
}

double RunScriptOnce(std::string* result) { return RunScriptOnce(kScript, "x", result); }

// The best of three runs of each of our script and of the Tcl script.
struct Comparison {
  double ours = 1e9;
  std::string ourResult;
  std::vector<double> tcl;  // seconds of each figure the Tcl script prints, best of three
  std::string tclResult;    // the last word the Tcl script prints
  bool tclRan = false;
};

// tclsh 8.6 under its versioned name, else the default tclsh.
const char* TclShell() { return std::system("command -v tclsh8.6 >/dev/null 2>&1") == 0 ? "tclsh8.6" : "tclsh"; }

// The Tcl script prints `figures` microsecond counts and then its result.
Comparison Compare(const char* script, const char* resultVar, const char* tcl, int figures) {
  Comparison c;
  for (int i = 0; i < 3; ++i) c.ours = std::min(c.ours, RunScriptOnce(script, resultVar, &c.ourResult));
  char path[] = "/tmp/ludora_bench_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return c;
  FILE* f = fdopen(fd, "w");
  std::fputs(tcl, f);
  std::fclose(f);
  std::string cmd = std::string(TclShell()) + " " + path + " 2>/dev/null";
  c.tcl.assign(static_cast<std::size_t>(figures), 1e18);
  for (int i = 0; i < 3; ++i) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) break;
    bool ok = true;
    for (double& best : c.tcl) {
      double us = 0;
      ok = ok && std::fscanf(p, "%lf", &us) == 1;
      best = std::min(best, us / 1e6);
    }
    char word[128] = {};
    ok = ok && std::fscanf(p, "%127s", word) == 1;
    pclose(p);
    if (!ok) break;
    c.tclRan = true;
    c.tclResult = word;
  }
  std::remove(path);
  if (c.tclRan && c.tclResult != c.ourResult)
    std::printf("warning: tcl result %s differs from ours %s\n", c.tclResult.c_str(), c.ourResult.c_str());
  return c;
}

constexpr const char* kNoTcl = "tclsh not found: install it (apt-get install -y tcl8.6) for the comparison\n";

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

// A value that is no number: the evaluator gives up on it and the text is stored as it is.
void BM_SetVarTextCommand(benchmark::State& state) {
  BenchHost host;
  ludora::ScriptEngine engine(host);
  engine.vars().SetVariable("i", "12");
  engine.vars().SetVariable("x", "345");
  std::string script = "SetVar \"s\" \"item[i]:[x]\"\r\n";
  for (auto _ : state) engine.RunAction(script, 0, 51, 25, "");
}
BENCHMARK(BM_SetVarTextCommand);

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
  // The same loops in tclsh.
  Comparison c = Compare(kScript, "x", kTcl, 2);
  if (!c.tclRan) {
    std::printf("%s", kNoTcl);
    return;
  }
  double ours = c.ours, bestBraced = c.tcl[0], bestUnbraced = c.tcl[1];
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

  Comparison t = Compare(kTextScript, "s", kTclText, 1);
  std::printf("arithmetic and text loop: %.3f s for %d passes (%d lines a pass), tclsh braced %.3f s; "
              "speed ratio ours / tclsh %.2f (goal >= 1.0)\n",
              t.ours, kPasses, kTextLinesPerPass, t.tcl[0], t.tcl[0] / t.ours);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReportMemoryAndTcl();
  return 0;
}
