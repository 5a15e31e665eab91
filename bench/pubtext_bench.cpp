// Reading a large publication text (500 pages of 40 objects) against a plain read of the same
// bytes split into lines, measured in the same run. Prints the ratio and the peak heap use.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "pages/pubtext.h"

// The replaced operators below pair malloc with free; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// ---- heap accounting: current and peak bytes ------------------------------------------------

namespace {
// Both totals count malloc_usable_size, so they can exceed the bytes requested.
std::atomic<long long> gHeapNow{0};
std::atomic<long long> gHeapPeak{0};

// Account adds the block's usable size, then raises the peak with a CAS loop. On failure,
// compare_exchange_weak reloads peak, and the loop ends once peak is at least now or the store
// succeeds.
void Account(void* p) {
  if (!p) return;
  const long long now = gHeapNow += static_cast<long long>(malloc_usable_size(p));
  long long peak = gHeapPeak.load();
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

// A zero-byte request is made into a 1-byte malloc, so it still returns a distinct non-null
// pointer. Failure throws bad_alloc, as the standard operator does. The default array forms
// forward to these operators.
void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Account(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  // This subtracts the same usable size that Account added, so a freed block returns gHeapNow to
  // its earlier level.
  gHeapNow -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
// Sized delete ignores the size and forwards, so both delete forms keep the count balanced.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

std::string MakeText(int pages, int objectsPerPage) {
  std::string t =
      "TITLE=Bench\r\nSCREENWIDTH=800\r\nSCREENHEIGHT=600\r\nBUILD=1\r\nSTARTUPACTION=SetVar \"[a]\" \"1\"\xB6"
      "GotoPage \"P1\"\r\nMENUBEGIN\r\nMENUNAME=m\r\nMENUTEXT=Fichier\r\nMENUEND\r\nMASTERPAGE\r\n";
  for (int p = 0; p < pages; ++p) {
    t += "NEWPAGE=Page " + std::to_string(p % 50) + "\r\n";  // many collisions: renamed pages
    t += "PAGECOLOR=16777215\r\nPGENTERACTION=SetVar \"[p]\" \"" + std::to_string(p) + "\"\xB6If \"[p]\" > \"3\"\xB6"
         "GotoPage \"Next\"\xB6" "Endif\r\n";
    for (int o = 0; o < objectsPerPage; ++o) {
      // Kinds cycle 3, 8, 9, 5 by o % 4, so o = 6 gives 9.
      const int kind = (o % 4 == 0) ? 3 : (o % 4 == 1) ? 8 : (o % 4 == 2) ? 9 : 5;
      t += "OBJECTTYPE=" + std::to_string(kind) + "\r\nNAME=Obj" + std::to_string(o) + "\r\nX=" +
           std::to_string(o * 7) + "\r\nY=" + std::to_string(o * 3) + "\r\nW=120\r\nH=24\r\nVISIBLE=Yes\r\n"
           "LINECOLOR=0\r\nLINEWIDTH=1\r\nFILLCOLOR=-16777201\r\nFONT=Arial\r\nFONTSIZE=10\r\n"
           "TEXT=Un texte d'objet assez long pour ressembler aux vrais\r\n"
           "OBJACTION=SetVar \"[x]\" \"[x]+1\"\xB6GotoPage \"Page 3\"\r\nVARNAME=Var" + std::to_string(o) + "\r\n";
    }
  }
  return t;
}

const std::string& Text() {
  // The text is built once and shared by every benchmark and by main. Its 500*40 objects are what
  // the check in BM_ReadPublicationText expects.
  static const std::string text = MakeText(500, 40);
  return text;
}

// The baseline: read the bytes in chunks and split them into a vector of lines.
std::size_t PlainSplit(const std::string& text) {
  // The baseline reads through the same MemorySource in 64 KiB chunks, so it pays the same reading
  // cost as the parser.
  ludora::MemorySource src(text);
  std::vector<std::string> lines;
  std::string buf;
  char chunk[65536];
  for (std::size_t got; (got = src.Read(chunk, sizeof chunk)) > 0;) buf.append(chunk, got);
  std::size_t from = 0;
  for (;;) {
    const std::size_t p = buf.find("\r\n", from);
    if (p == std::string::npos) break;
    // Each line is copied into its own string. A last line with no CRLF is added after the loop,
    // and empty text yields 0 lines.
    lines.emplace_back(buf, from, p - from);
    from = p + 2;
  }
  if (from < buf.size()) lines.emplace_back(buf, from);
  return lines.size();
}

void BM_PlainLineSplit(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(PlainSplit(text));
  // Bytes are reported as iterations times text size, so all three benchmarks show comparable
  // throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainLineSplit)->Unit(benchmark::kMillisecond);

// A stricter baseline for reference: lines as views into one buffer, no copies.
std::size_t PlainSplitViews(const std::string& text) {
  ludora::MemorySource src(text);
  std::string buf;
  char chunk[65536];
  for (std::size_t got; (got = src.Read(chunk, sizeof chunk)) > 0;) buf.append(chunk, got);
  std::vector<std::string_view> lines;
  std::string_view all(buf);
  std::size_t from = 0;
  // The views point into buf and are valid only while it lives, so only the count leaves the
  // function.
  for (std::size_t p; (p = all.find("\r\n", from)) != std::string_view::npos; from = p + 2)
    lines.push_back(all.substr(from, p - from));
  if (from < all.size()) lines.push_back(all.substr(from));
  return lines.size();
}

void BM_PlainLineSplitViews(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) benchmark::DoNotOptimize(PlainSplitViews(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainLineSplitViews)->Unit(benchmark::kMillisecond);

void BM_ReadPublicationText(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    ludora::Publication pub;
    auto r = ludora::ReadPublicationText(text, pub);
    // SkipWithError marks the run as failed when the read fails or the object count differs.
    if (!r.loaded || pub.objectCount != 500u * 40u) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(pub.pages.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPublicationText)->Unit(benchmark::kMillisecond);

// RatioReporter records each run's adjusted real time by benchmark name, then prints as usual. A
// later run with the same name overwrites the earlier one.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    // An unknown name gives 0, which main takes as "not run" and then skips the ratio.
    return it == times_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> times_;
};

// The peak is reset to the current level, f runs, and the rise above the start is returned. For
// example, a start of 10 MB and a peak of 45 MB give 35 MB.
long long PeakHeapOf(void (*f)()) {
  const long long before = gHeapNow.load();
  gHeapPeak = before;
  f();
  return gHeapPeak.load() - before;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string& text = Text();
  // The call builds Text and splits it once before any benchmark, so neither cost falls into the
  // first timing.
  std::printf("publication text: %.1f MB, %zu lines\n", static_cast<double>(text.size()) / 1e6, PlainSplit(text));
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // These names must match the registered benchmarks. A benchmark left out by a filter reads as 0
  // and its ratio is not printed.
  const double split = reporter.Time("BM_PlainLineSplit");
  const double read = reporter.Time("BM_ReadPublicationText");
  const double views = reporter.Time("BM_PlainLineSplitViews");
  if (split > 0) std::printf("ratio read / plain split into strings: %.2f (goal: at most 3)\n", read / split);
  if (views > 0) std::printf("ratio read / plain split into views: %.2f\n", read / views);

  const long long splitPeak = PeakHeapOf([] { benchmark::DoNotOptimize(PlainSplit(Text())); });
  const long long readPeak = PeakHeapOf([] {
    ludora::Publication pub;
    ludora::ReadPublicationText(Text(), pub);
  });
  // ru_maxrss is in kilobytes on Linux, so dividing by 1e3 prints megabytes.
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("peak heap: plain split %.1f MB, read into the model %.1f MB (text %.1f MB); process max RSS %.1f MB\n",
              splitPeak / 1e6, readPeak / 1e6, static_cast<double>(text.size()) / 1e6, ru.ru_maxrss / 1e3);
  benchmark::Shutdown();
  return 0;
}
