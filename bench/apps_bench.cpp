// Printing and other programs. A text file of 500 pages printed to PDF by the player's text
// printing (per page), against the same text printed by QTextDocument::print in the same run.
// IsAppRunning among 100 started programs: what identifying one costs (the process check and
// the search of the running processes by name), against a bare kill(pid, 0).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QTextDocument>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/commands/printing.h"
#include "platform/qt/printer.h"
#include "platform/qt/processes.h"

#include "qt_bench_main.h"

using namespace ludora;

namespace {

// Times a 500-page text printed to PDF by PrintText and by QTextDocument::print. Then times three
// ways of checking 100 started sleep programs: by pid through the process service, by name, and by
// a bare kill(pid, 0). Both printing benchmarks write into the folder that Folder() gives. The
// three process benchmarks share one set of programs from Started(), which are started on first
// use and terminated at exit.
constexpr int kPages = 500;

// The folder is made once per run, and any folder left by an earlier run is removed first, so the
// PDFs start from an empty folder.
std::string Folder() {
  static std::string dir = [] {
    std::string d = QDir::tempPath().toStdString() + "/ludora_apps_bench";
    QDir(QString::fromStdString(d)).removeRecursively();
    QDir().mkpath(QString::fromStdString(d));
    return d;
  }();
  return dir;
}

const std::string& Text() {
  static std::string text = [] {
    std::string t;
    // The text has 60 lines for each page, 30,000 lines ending in CRLF. The byte above 127 is
    // Latin-1, which is why the baseline converts with fromLatin1.
    for (int i = 0; i < kPages * 60; ++i) t += "Ligne " + std::to_string(i) + " d'un long rapport \xE0 imprimer\r\n";
    return t;
  }();
  return text;
}

void BM_PrintTextPerPage(benchmark::State& state) {
  // The last argument of setenv, 1, replaces any value already in the environment, so PrintText
  // always writes into this run's folder.
  setenv("LUDORA_PRINT_DIR", Folder().c_str(), 1);
  QtPrinter printer(nullptr);
  for (auto _ : state) {
    std::string error;
    if (!PrintText(printer, Text(), "rapport", "Page &p / &n", "&f", 1, error)) state.SkipWithError(error.c_str());
  }
  // Counting iterations times kPages with kIsRate and kInvert turns the rate into seconds per
  // page.
  state.counters["per_page"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Wipes and remakes the folder so the PDFs of these iterations do not pile up beside the
  // baseline's output.
  QDir(QString::fromStdString(Folder())).removeRecursively();
  QDir().mkpath(QString::fromStdString(Folder()));
}
BENCHMARK(BM_PrintTextPerPage)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_QTextDocumentPrintBaseline(benchmark::State& state) {
  QString text = QString::fromLatin1(Text().c_str());
  for (auto _ : state) {
    QTextDocument doc;
    doc.setPlainText(text);
    // A new printer each iteration, so each pass opens and writes baseline.pdf again.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(Folder() + "/baseline.pdf"));
    doc.print(&printer);
  }
  state.counters["per_page"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QTextDocumentPrintBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);

// Holds the pids that Start returned for 100 "sleep 60" programs, and terminates each of them when
// destroyed.
struct Programs {
  std::unique_ptr<ProcessService> service = CreateProcessService();
  std::vector<long long> pids;
  Programs() {
    std::string error;
    for (int i = 0; i < 100; ++i) pids.push_back(service->Start("sleep", {"60"}, "", error));
  }
  ~Programs() {
    for (long long pid : pids) service->Terminate(pid, true);
  }
};

Programs& Started() {
  // As a function-local static, the programs are started once, by the first benchmark that needs
  // them and before its timed loop, and stay until program exit.
  static Programs programs;
  return programs;
}

void BM_IsAppRunningAmong100(benchmark::State& state) {
  Programs& p = Started();
  std::size_t i = 0;
  for (auto _ : state) {
    int code = 0;
    // The index wraps modulo the pid count, so each check targets the next program; for example,
    // iteration 101 checks pids[1].
    benchmark::DoNotOptimize(p.service->Running(p.pids[i++ % p.pids.size()], code));
  }
}
BENCHMARK(BM_IsAppRunningAmong100);

void BM_IsAppRunningByNameAmong100(benchmark::State& state) {
  Programs& p = Started();
  for (auto _ : state) benchmark::DoNotOptimize(p.service->FindByName("sleep"));
}
BENCHMARK(BM_IsAppRunningByNameAmong100)->Unit(benchmark::kMicrosecond);

void BM_KillZeroBaseline(benchmark::State& state) {
  Programs& p = Started();
  std::size_t i = 0;
  // Signal 0 sends nothing and only tests that the pid exists and can be signalled, which gives
  // the floor for the pid check above.
  for (auto _ : state) benchmark::DoNotOptimize(kill(static_cast<pid_t>(p.pids[i++ % p.pids.size()]), 0));
}
BENCHMARK(BM_KillZeroBaseline);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
