// Append figures: 10,000 FileWrite "APPEND" of a short line to a file of 1 MB, each noted in its
// journal beside the file before it is written in place (AppendToFile). Baseline of the same
// run: the same appends written in place without a journal, as the command did before. For
// scale, the other way to make an append whole: the file copied beside with the line and
// renamed into place (RewriteFile), measured on 200 appends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "script/datafiles.h"

using namespace ludora;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void MakeFile(const std::string& path) {
  std::string line = "une ligne de texte d'une soixantaine de caract\xE8res, pour le fichier\r\n";
  std::string data;
  while (data.size() < (1u << 20)) data += line;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string Line(int i) { return "score " + std::to_string(i) + " le 13/12/2024 \xE0 16:30"; }

// What an append did before it had a journal: the update lock, the end of the file, the text.
bool AppendInPlace(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0;
  char tail[2] = {0, 0};
  if (ok && st.st_size >= 2) ok = ::pread(fd, tail, 2, st.st_size - 2) == 2;
  std::string data = (tail[0] == '\r' && tail[1] == '\n') ? text : "\r\n" + text;
  ok = ok && ::pwrite(fd, data.data(), data.size(), st.st_size) == static_cast<ssize_t>(data.size());
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / ("ludora-append-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const int count = 10000;

  std::string journaled = (dir / "journaled.txt").string();
  MakeFile(journaled);
  auto start = Clock::now();
  for (int i = 0; i < count; ++i)
    if (AppendToFile(journaled, nullptr, Line(i)) != 0) std::printf("append %d failed\n", i);
  double withJournal = Seconds(start);

  std::string plain = (dir / "plain.txt").string();
  MakeFile(plain);
  start = Clock::now();
  for (int i = 0; i < count; ++i)
    if (!AppendInPlace(plain, Line(i))) std::printf("in-place append %d failed\n", i);
  double baseline = Seconds(start);

  const int copies = 200;
  std::string copied = (dir / "copied.txt").string();
  MakeFile(copied);
  start = Clock::now();
  for (int i = 0; i < copies; ++i) {
    RewriteFile(copied, nullptr, [&](const std::string* current, std::string& out) {
      out = *current + "\r\n" + Line(i);
      return 0;
    });
  }
  double copy = Seconds(start) / copies * count;

  bool same = fs::file_size(journaled) == fs::file_size(plain);
  std::printf("%d appends of a line of about 30 bytes to a file of 1 MB (%ju bytes at the end%s)\n", count,
              static_cast<std::uintmax_t>(fs::file_size(journaled)), same ? "" : ", NOT THE SAME AS THE BASELINE'S");
  std::printf("with the journal (FileWrite \"APPEND\"): %7.3f s  (%6.1f us an append)\n", withJournal,
              withJournal / count * 1e6);
  std::printf("baseline, in place without a journal: %7.3f s  (%6.1f us an append)\n", baseline, baseline / count * 1e6);
  std::printf("the journal costs %.1fx the baseline\n", withJournal / baseline);
  std::printf("for scale, copied beside and renamed:  %7.3f s for %d  (%6.1f us an append, %.0fx the baseline; "
              "measured on %d)\n",
              copy, count, copy / count * 1e6, copy / baseline, copies);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
