// Container figures: opening a directory of 10,000 entries and looking each one up; extracting
// a 100 MB compressed entry against zlib's own inflate of the same stream, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "startup/container.h"
#include "startup/container_writer.h"

using namespace ludora;
namespace fs = std::filesystem;

namespace {

// Builds two containers in a per-process temporary folder. One holds 10,000 small entries plus
// RUNTIME.PUB and is timed by opening it and looking up every entry. The other holds 100 MB of
// text compressed at zlib level 1, which is read three ways: zlib's uncompress on the stored
// bytes, ReadEntryToMemory, and ExtractEntry to a file. Each builder is a function-local static,
// so its file is written once on first use and shared by the benchmarks. main removes the folder
// after all benchmarks have run.
fs::path BenchDir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("ludora-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Truncates any existing file, so a rebuilt container never keeps trailing bytes of a longer
// earlier one.
void Write(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

const std::string& ManyEntriesFile() {
  static std::string path = [] {
    std::vector<PackEntry> entries;
    for (int i = 0; i < 10000; ++i)
      entries.push_back({"C:\\Author\\media\\file" + std::to_string(i) + ".bmp", 3, "x" + std::to_string(i), false});
    entries.push_back({"RUNTIME.PUB", 1, "BUILD=1\r\n", false});
    fs::path p = BenchDir() / "many.pub";
    Write(p, BuildContainer(entries, PackOptions{}));
    return p.string();
  }();
  return path;
}

// 100 MB of text-like data: words from a small vocabulary with random numbers between them.
const std::string& BigData() {
  static std::string data = [] {
    const char* words[] = {"page ", "objet ", "bouton ", "image ", "texte ", "variable ", "script ", "son "};
    // The fixed seed keeps the data, and so the compressed size, the same from run to run.
    std::mt19937 rng(42);
    std::string s;
    s.reserve(100u << 20);
    while (s.size() < (100u << 20)) {
      s += words[rng() % 8];
      s += std::to_string(rng() % 100000);
      s += '\n';
    }
    // The loop can overshoot by one word and number, so this cuts the data to exactly 104,857,600
    // bytes, the size the byte counters below assume.
    s.resize(100u << 20);
    return s;
  }();
  return data;
}

const std::string& BigFile() {
  static std::string path = [] {
    std::vector<PackEntry> entries{{"big.txt", 0, BigData(), true}, {"RUNTIME.PUB", 1, "BUILD=1\r\n", false}};
    PackOptions o;
    // Level 1 is zlib's fastest, least compressing setting.
    o.zlibLevel = 1;
    fs::path p = BenchDir() / "big.pub";
    Write(p, BuildContainer(entries, o));
    return p.string();
  }();
  return path;
}

void BM_OpenAndLookUp10000Entries(benchmark::State& state) {
  const std::string& file = ManyEntriesFile();
  for (auto _ : state) {
    Container c;
    if (c.OpenContainer(file) != kContainerOk) state.SkipWithError("open failed");
    int found = 0;
    for (int i = 0; i < 10000; ++i)
      found += c.FindEntry("c:\\author\\MEDIA\\file" + std::to_string(i) + ".bmp") != nullptr;
    if (found != 10000) state.SkipWithError("lookups failed");
  }
}
BENCHMARK(BM_OpenAndLookUp10000Entries)->Unit(benchmark::kMillisecond);

// zlib's own inflate of the entry's stream, read from the same file into memory.
void BM_ZlibInflate100MB(benchmark::State& state) {
  Container c;
  c.OpenContainer(BigFile());
  const ContainerEntry* e = c.FindEntry("big.txt");
  // Both buffers are sized once from the entry's directory record, which keeps allocation out of
  // the timed loop. Only the disk read and the inflate are timed.
  std::string packed(static_cast<std::size_t>(e->storedSize), '\0');
  std::string out(static_cast<std::size_t>(e->unpackedSize), '\0');
  for (auto _ : state) {
    std::ifstream in(BigFile(), std::ios::binary);
    in.seekg(e->dataPos);
    in.read(packed.data(), e->storedSize);
    uLongf n = out.size();
    // n carries the output capacity in and the unpacked length out. uncompress fails if the stored
    // bytes are not a complete zlib stream that fits.
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(packed.data()),
                   packed.size()) != Z_OK)
      state.SkipWithError("uncompress failed");
    benchmark::DoNotOptimize(out.data());
  }
  // Bytes are counted unpacked, so the three 100 MB benchmarks report throughput on the same
  // scale.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * e->unpackedSize);
}
BENCHMARK(BM_ZlibInflate100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadEntryToMemory100MB(benchmark::State& state) {
  Container c;
  c.OpenContainer(BigFile());
  std::string out;
  for (auto _ : state)
    if (c.ReadEntryToMemory("big.txt", out) != 0) state.SkipWithError("read failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (100 << 20));
}
BENCHMARK(BM_ReadEntryToMemory100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractEntry100MB(benchmark::State& state) {
  Container c;
  c.OpenContainer(BigFile());
  fs::create_directories(BenchDir() / "x");
  c.SetExtractionFolder((BenchDir() / "x").string());
  for (auto _ : state) {
    // Deletes the previous copy so each iteration writes the whole file anew. Without an
    // error_code, remove returns false when the file is absent and throws on other errors.
    fs::remove(BenchDir() / "x" / "big.txt");
    if (c.ExtractEntry(*c.FindEntry("big.txt"), false).result != kExtractDone) state.SkipWithError("extract failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (100 << 20));
}
BENCHMARK(BM_ExtractEntry100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The library's steps are run by hand, rather than through its default main, so the temporary
// folder can be removed afterwards. The error_code overload keeps a failed removal from throwing.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(BenchDir(), ec);
  return 0;
}
