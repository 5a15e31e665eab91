// Text search through a book of 500 pages, offscreen: each page has two text labels, a button
// and an article showing its own 20 KB caret-markup file (embedded); the word searched for lies
// on the last page only. The search walks every page without building it: the figure to
// compare is the baseline, a page change to the last page and back (which builds one page).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "app/work_form.h"
#include "bench_form.h"

#include "qt_bench_main.h"

using namespace ludora;

namespace {

constexpr int kPages = 500;

std::string Folder() {
  static const std::string dir = bench::BenchFolder("ludora_search_bench");
  return dir;
}

std::string Chapter(int page) {
  std::string t;
  for (int n = 0; t.size() < 20000; ++n)
    t += "^BChapitre " + std::to_string(page) + "." + std::to_string(n) + "^b : un ^P9mot^p et du texte ordinaire.\r\n\r\n";
  if (page == kPages) t += "Enfin la ^Baiguille^b.\r\n";
  return t;
}

TWorkForm& Form() {
  static TWorkForm& form = bench::KeepForm([] {
    std::string s = "TITLE=Bench\nBUILD=1\nSCREENWIDTH=640\nSCREENHEIGHT=480\n";
    std::vector<PackEntry> entries;
    for (int p = 1; p <= kPages; ++p) {
      const std::string n = std::to_string(p);
      s += "NEWPAGE=P" + n + "\nOBJECTTYPE=8\nNAME=Titre" + n + "\nX=0\nY=0\nW=600\nH=40\nTEXT={\\rtf1\\ansi\\b Page " + n +
           "\\par}\nOBJECTTYPE=8\nNAME=Note" + n + "\nX=0\nY=40\nW=600\nH=40\nTEXT=Une note sans rien de plus.\n" +
           "OBJECTTYPE=3\nNAME=Suite" + n + "\nX=0\nY=400\nW=100\nH=30\nTEXT=Suite\nOBJACTION=GotoNextPage\n" +
           "OBJECTTYPE=2\nNAME=Texte" + n + "\nX=0\nY=80\nW=600\nH=300\nFILENAME=ch" + n + ".txt\n";
      entries.push_back({"ch" + n + ".txt", 1, Chapter(p), true});
    }
    return bench::OpenBenchForm(Folder(), s, std::move(entries));
  }());
  return form;
}

void Run(benchmark::State& state, const std::string& script) {
  TWorkForm& form = Form();
  for (auto _ : state) {
    form.RunAction(script, "", 0, 1);
    if (form.shownPage() != kPages) state.SkipWithError("the last page does not show");
    form.RunAction("GotoPage \"P1\"", "", 0, 1);
  }
}

void BM_PageChangeToLastAndBack(benchmark::State& state) { Run(state, "GotoPage \"P" + std::to_string(kPages) + "\""); }
BENCHMARK(BM_PageChangeToLastAndBack)->Unit(benchmark::kMillisecond);

// The first search reads and converts every file; the following ones find them in the cache.
void BM_SearchWholeBook(benchmark::State& state) {
  Run(state, "FindFirst \"AIGUILLE\" \"ALL\"");
}
BENCHMARK(BM_SearchWholeBook)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
