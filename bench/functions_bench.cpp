// Call of a function file against GoSub of the same body (100,000 calls in a Loop; the file
// is read once), and a plug-in command (the sample plug-in) against a built-in command.
// Each pair runs in the same process; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "script/engine.h"
#include "script/host.h"
#include "script/plugins.h"

namespace {

// Script host for the function benchmarks: it serves a fixed subroutine script and exactly one
// embedded file, "add.fnc".
class BenchHost : public ludora::ScriptHost {
 public:
  // The Add subroutine adds [n] to [x]. kGoSub sets [n] to 1 before its loop, so each GoSub adds
  // 1, the same amount Call adds with its "1" argument.
  std::string subroutines = ":Add\r\nSetVar \"[x]\" \"[x]+[n]\"\r\nReturn\r\n";
  std::string SubroutineScript() override { return subroutines; }
  bool ReadEmbeddedFile(std::string_view name, std::string& contents) override {
    // Any other name reports failure.
    if (name != "add.fnc") return false;
    ++reads;
    // Header declares [Out] as a Variable parameter and [n] as a Number parameter. Call "add.fnc"
    // "[x]" "1" therefore adds 1 to [x].
    contents = "{Ludora Function}\r\nParam=[Out]|Variable\r\nParam=[n]|Number\r\n{End}\r\nSetVar \"[Out]\" \"[Out]+[n]\"";
    return true;
  }
  int reads = 0;
};

constexpr int kCalls = 100000;

// Builds a fresh host, engine and plug-in manager on every run, so no variable or loaded plug-in
// carries over between runs. Only RunAction lies between the two clock readings, so setup and
// plug-in loading are not timed.
double Seconds(const char* script, std::string* x = nullptr, bool withPlugin = false) {
  BenchHost host;
  ludora::ScriptEngine engine(host);
  ludora::PluginHost pluginHost;
  ludora::PluginManager plugins(engine, pluginHost);
  // Only the plug-in run loads the sample plug-in.
  if (withPlugin) plugins.LoadPlugIn(std::string(LUDORA_PLUGIN_DIR) + "/sample.so", nullptr);
  auto t0 = std::chrono::steady_clock::now();
  engine.RunAction(script, 0, 51, 25, "");
  auto t1 = std::chrono::steady_clock::now();
  if (x) *x = engine.vars().GetVariableValue("x");
  return std::chrono::duration<double>(t1 - t0).count();
}

const char* kCall = "Loop \"1\" \"100000\" \"[i]\"\r\nCall \"add.fnc\" \"[x]\" \"1\"\r\nEndLoop\r\n";
const char* kGoSub = "SetVar \"[n]\" \"1\"\r\nLoop \"1\" \"100000\" \"[i]\"\r\nGoSub \"Add\"\r\nEndLoop\r\n";
const char* kPlugin = "Loop \"1\" \"100000\" \"[i]\"\r\nSampleQuery \"6\" \"\" \"[x]\"\r\nEndLoop\r\n";
const char* kBuiltin = "Loop \"1\" \"100000\" \"[i]\"\r\nStrParse \"571.0\" \".\" \"[x]\" \"[y]\"\r\nEndLoop\r\n";

// Fastest iteration in seconds, keyed by pair member name. It is filled during the benchmarks and
// read by main once they have all run.
std::map<std::string, double> best;

void Run(benchmark::State& state, const char* name, const char* script, bool plugin) {
  for (auto _ : state) {
    double s = Seconds(script, nullptr, plugin);
    state.SetIterationTime(s);
    // The first iteration inserts its time, and later ones keep the minimum: 0.42, 0.38, 0.40
    // leaves 0.38.
    auto [it, fresh] = best.try_emplace(name, s);
    if (!fresh && s < it->second) it->second = s;
  }
  // With 3 iterations this is 300,000 calls divided by the summed manual times.
  state.counters["calls/s"] =
      benchmark::Counter(static_cast<double>(kCalls) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_CallFunction(benchmark::State& s) { Run(s, "Call", kCall, false); }
void BM_GoSubSameBody(benchmark::State& s) { Run(s, "GoSub", kGoSub, false); }
void BM_PluginCommand(benchmark::State& s) { Run(s, "plug-in", kPlugin, true); }
void BM_BuiltinCommand(benchmark::State& s) { Run(s, "built-in", kBuiltin, false); }
BENCHMARK(BM_CallFunction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GoSubSameBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PluginCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuiltinCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Sanity: the function file is read once and both loops add the same.
  std::string viaCall, viaGoSub;
  // These runs are outside the benchmarks and are used only for the final value of x. Both loops
  // add 1 per pass, 100,000 times.
  Seconds(kCall, &viaCall);
  Seconds(kGoSub, &viaGoSub);
  std::printf("Call gives %s, GoSub gives %s\n", viaCall.c_str(), viaGoSub.c_str());
  // A pair is printed only if both of its members ran; a benchmark filter can leave one out.
  // Example: 0.50 s / 0.25 s gives 2.00x, and 0.50 / 100000 * 1e6 gives 5.00 us a call.
  if (best.count("Call") && best.count("GoSub"))
    std::printf("Call / GoSub of the same body: %.2fx (%.2f us a call)\n", best["Call"] / best["GoSub"],
                best["Call"] / kCalls * 1e6);
  if (best.count("plug-in") && best.count("built-in"))
    std::printf("plug-in command / built-in command: %.2fx (%.2f us a call)\n", best["plug-in"] / best["built-in"],
                best["plug-in"] / kCalls * 1e6);
  return 0;
}
