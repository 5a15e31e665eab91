// Registry figures: 16,000 RegistryWrite calls (a read of the value, then its write, as the
// command does) of distinct values, under one key and spread over 160 keys, and 16,000 rewrites
// of one value in the full store. Baseline of the same run: one full read of the final store
// (what every read and every write paid when each of them read and parsed the whole file
// again), which gives a lower bound of that older way for the same 16,000 commands.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/registry_store.h"

using namespace ludora;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// One RegistryWrite: the existing value decides the type, then the write.
void RegistryWrite(RegistryStore& store, const std::string& key, const std::string& name, const std::string& text) {
  (void)store.Read(RegistryRoot::CurrentUser, key, name);
  store.Write(RegistryRoot::CurrentUser, key, name, {RegistryType::String, text});
}

double WriteDistinct(const std::string& file, int count, int keys) {
  RegistryStore store(file);
  auto start = Clock::now();
  for (int i = 0; i < count; ++i)
    RegistryWrite(store, "Software\\Bench\\Key" + std::to_string(i % keys), "Value" + std::to_string(i),
                  "texte de la valeur " + std::to_string(i));
  return Seconds(start);
}

// A full read of the store after another process replaced the file.
double FullRead(const std::string& file) {
  RegistryStore store(file);
  const int rounds = 20;
  double total = 0;
  for (int i = 0; i < rounds; ++i) {
    fs::path copy = file + ".copy";
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    fs::rename(copy, file);  // a new file: the store reads it again
    auto start = Clock::now();
    (void)store.Read(RegistryRoot::CurrentUser, "Software\\Bench\\Key0", "Value0");
    total += Seconds(start);
  }
  return total / rounds;
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / ("ludora-registry-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const int count = 16000;

  std::string one = (dir / "one").string();
  double oneKey = WriteDistinct(one, count, 1);
  std::string spread = (dir / "spread").string();
  double spreadKeys = WriteDistinct(spread, count, 160);

  RegistryStore store(one);
  auto start = Clock::now();
  for (int i = 0; i < count; ++i)
    RegistryWrite(store, "Software\\Bench\\Key0", "Value8000", "nouvelle valeur " + std::to_string(i));
  double rewrites = Seconds(start);

  double read = FullRead(one);
  // The command reads the value, then writes it: two full reads a command the older way.
  double before = 2 * read * count;

  std::printf("registry file: %ju bytes, %d values\n", static_cast<std::uintmax_t>(fs::file_size(one)), count);
  std::printf("%d distinct values, one key:        %8.2f s  (%6.1f us a write)\n", count, oneKey, oneKey / count * 1e6);
  std::printf("%d distinct values, 160 keys:       %8.2f s  (%6.1f us a write)\n", count, spreadKeys,
              spreadKeys / count * 1e6);
  std::printf("%d rewrites of one value, full store: %6.2f s  (%6.1f us a write)\n", count, rewrites,
              rewrites / count * 1e6);
  std::printf("baseline, one full read of the store: %8.2f ms\n", read * 1e3);
  std::printf("reading it at every read and write would add at least %.1f s: %.1fx the writes above (one key)\n", before,
              before / oneKey);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
