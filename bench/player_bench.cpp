// Whole-process figures of the player, offscreen:
//  - time from process start to the first page shown (its start-up script writes a file) for a
//    publication of 500 pages with 40 simple objects each, against a bare Qt window started and
//    shown the same way, with the peak memory of both. The player's first paint lets 150 ms pass
//    before the page area shows and the start-up script runs: the ratio leaves that fixed pause
//    out, so that it compares the work done;
//  - the time of one page change without transition between two pages of 100 objects, and of
//    one to a page never shown before;
//  - start-up and peak memory of 2,000 pages x 50 objects, and of one page of 100,000 objects;
//  - peak memory once the reader paged through 800 pages x 50 objects (built pages are freed).
//  - start-up with blocks nested far too deep (a million groups, a 100,000-level menu).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "startup/container_writer.h"
#include "pages/source_form.h"

namespace fs = std::filesystem;

namespace {

struct Sample {
  double seconds = 0;       // to the marker file when one is watched, else to the exit
  long peakKb = 0;
  int status = 0;
};

// marker: a file the run writes when its first page is shown; its appearance ends the timing
// (the rest of the run, tearing the window down, is not start-up).
Sample Run(const std::vector<std::string>& argv, const std::string& marker = {}) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LUDORA_DIALOG_ANSWERS", "", 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    FILE* devnull = std::fopen("/dev/null", "w");
    ::dup2(fileno(devnull), 2);
    ::execv(args[0], args.data());
    std::_Exit(127);
  }
  Sample s;
  if (!marker.empty()) {
    while (!fs::exists(marker)) {
      int st;
      if (::waitpid(pid, &st, WNOHANG) == pid) {
        s.status = -1;
        return s;
      }
      ::usleep(500);
    }
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove(marker);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (marker.empty()) s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.peakKb = usage.ru_maxrss;
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return s;
}

// Best of n runs (the least disturbed one).
Sample Best(const std::vector<std::string>& argv, int n, const std::string& marker = {}) {
  Sample best;
  best.seconds = 1e9;
  for (int i = 0; i < n; ++i) {
    Sample s = Run(argv, marker);
    if (s.status != 0) {
      std::fprintf(stderr, "%s exited with %d\n", argv[0].c_str(), s.status);
      std::exit(1);
    }
    if (s.seconds < best.seconds) best = s;
  }
  return best;
}

std::string Objects(int count) {
  std::string s;
  for (int o = 0; o < count; ++o) {
    s += "OBJECTTYPE=" + std::string(o % 2 ? "5" : "6") + "\nNAME=O" + std::to_string(o) + "\nX=" +
         std::to_string(10 + (o % 10) * 60) + "\nY=" + std::to_string(10 + (o / 10) * 40) +
         "\nW=50\nH=30\nFILLCOLOR=" + std::to_string(o * 4097) + "\nFILLPATTERN=" + std::to_string(o % 5) + "\n";
  }
  return s;
}

std::string Pack(const fs::path& dir, const std::string& name, const std::string& source) {
  std::vector<ludora::PackEntry> entries{{"RUNTIME.PUB", 1, ludora::SourceToPublicationText(source), false}};
  fs::path file = dir / name;
  std::ofstream(file, std::ios::binary) << ludora::BuildContainer(entries, {});
  return file.string();
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / ("ludora-player-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string bin = LUDORA_BIN_DIR;
  const std::string player = bin + "/DEZada5";

  const std::string marker = (dir / "shown").string();
  std::string big = "TITLE=Bench\nBUILD=1\nSTARTUPACTION=\n  FileWrite \"" + marker + "\" \"ALL\" \"1\"\n  Exit \"\" \"\"\n";
  const std::string objects40 = Objects(40);
  for (int p = 1; p <= 500; ++p) big += "NEWPAGE=P" + std::to_string(p) + "\n" + objects40;
  std::string bigFile = Pack(dir, "big.pub", big);

  Sample bare = Best({bin + "/bare_window"}, 5);
  Sample start = Best({player, "/R", bigFile}, 5, marker);
  std::printf("start-up to the first page, 500 pages x 40 objects: %.3f s, peak %ld MB\n", start.seconds,
              start.peakKb / 1024);
  std::printf("bare Qt window shown:                              %.3f s, peak %ld MB\n", bare.seconds,
              bare.peakKb / 1024);
  constexpr double kFirstPaintPause = 0.150;
  std::printf("ratio, less the 150 ms pause of the first paint: %.2f (goal: at most 3)\n",
              (start.seconds - kFirstPaintPause) / bare.seconds);

  // Variable changes with 20,000 objects in the publication: only the objects that show or are
  // bound to a variable hear of its changes.
  auto setvars = [&](int n) {
    std::string src = "TITLE=Vars\nBUILD=1\nSTARTUPACTION=\n  While \"[i]\" \"<\" \"" + std::to_string(n) +
                      "\"\n    SetVar \"[i]\" \"[i]+1\"\n  ENDWHILE\n  FileWrite \"" + marker +
                      "\" \"ALL\" \"1\"\n  Exit \"\" \"\"\n";
    for (int p = 1; p <= 500; ++p) src += "NEWPAGE=P" + std::to_string(p) + "\n" + objects40;
    return Best({player, "/R", Pack(dir, "vars" + std::to_string(n) + ".pub", src)}, 3, marker).seconds;
  };
  const int sets = 300000;
  double base = setvars(0), loop = setvars(sets);
  std::printf("SetVar with 20,000 objects in the publication: %.2f us per line pair\n", (loop - base) * 1e6 / sets);

  // Page changes: the start-up script flips between two pages of 100 objects n times.
  auto flips = [&](int n) {
    std::string src = "TITLE=Flip\nBUILD=1\nSTARTUPACTION=\n  While \"[i]\" \"<\" \"" + std::to_string(n) +
                      "\"\n    SetVar \"[i]\" \"[i]+1\"\n    GotoPage \"B\"\n    GotoPage \"A\"\n  ENDWHILE\n  Exit \"\" \"\"\n";
    const std::string objects100 = Objects(100);
    src += "NEWPAGE=A\n" + objects100 + "NEWPAGE=B\n" + objects100;
    return Best({player, "/R", Pack(dir, "flip" + std::to_string(n) + ".pub", src)}, 3).seconds;
  };
  const int n = 500;
  double none = flips(0), many = flips(n);
  std::printf("page change without transition, 100 objects: %.3f ms\n", (many - none) * 1000.0 / (2 * n));

  // Page changes to pages never shown before: their objects are built on the way.
  auto fresh = [&](int n) {
    std::string src = "TITLE=Fresh\nBUILD=1\nSTARTUPACTION=\n  While \"[i]\" \"<\" \"" + std::to_string(n) +
                      "\"\n    SetVar \"[i]\" \"[i]+1\"\n    GotoNextPage\n  ENDWHILE\n  Exit \"\" \"\"\n";
    const std::string objects100 = Objects(100);
    for (int p = 1; p <= 201; ++p) src += "NEWPAGE=P" + std::to_string(p) + "\n" + objects100;
    return Best({player, "/R", Pack(dir, "fresh" + std::to_string(n) + ".pub", src)}, 3).seconds;
  };
  double stay = fresh(0), walk = fresh(200);
  std::printf("page change to a page never shown, 100 objects: %.3f ms\n", (walk - stay) * 1000.0 / 200);

  // A large book: 2,000 pages of 50 objects.
  std::string book = "TITLE=Book\nBUILD=1\nSTARTUPACTION=\n  FileWrite \"" + marker + "\" \"ALL\" \"1\"\n  Exit \"\" \"\"\n";
  const std::string objects50 = Objects(50);
  for (int p = 1; p <= 2000; ++p) book += "NEWPAGE=P" + std::to_string(p) + "\n" + objects50;
  Sample large = Best({player, "/R", Pack(dir, "book.pub", book)}, 3, marker);
  std::printf("start-up to the first page, 2,000 pages x 50 objects: %.3f s, peak %ld MB\n", large.seconds,
              large.peakKb / 1024);

  // The reader pages through a book of 800 pages of 50 objects (40,000 objects, twice what the
  // player keeps built): the pages left behind are freed again, so memory stays bounded.
  {
    std::string paged = "TITLE=Paged\nBUILD=1\n";
    for (int p = 1; p <= 800; ++p) paged += "NEWPAGE=P" + std::to_string(p) + "\n" + objects50;
    std::string lines;
    for (int p = 2; p <= 800; ++p) lines += "page " + std::to_string(p) + "\n";
    const fs::path stay = dir / "stay.txt", drive = dir / "paging.txt";
    std::ofstream(stay) << "";  // the first page, then closed
    std::ofstream(drive) << lines;
    const std::string pagedFile = Pack(dir, "paged.pub", paged);
    ::setenv("LUDORA_DRIVE", stay.c_str(), 1);
    Sample first = Best({player, "/R", pagedFile}, 1);
    ::setenv("LUDORA_DRIVE", drive.c_str(), 1);
    Sample through = Best({player, "/R", pagedFile}, 1);
    ::unsetenv("LUDORA_DRIVE");
    std::printf("800 pages x 50 objects, peak: %ld MB at the first page, %ld MB once paged through (%.1f s)\n",
                first.peakKb / 1024, through.peakKb / 1024, through.seconds);
  }

  // One page of 100,000 small rectangles.
  std::string crowd = "TITLE=Crowd\nBUILD=1\nSTARTUPACTION=\n  FileWrite \"" + marker + "\" \"ALL\" \"1\"\n  Exit \"\" \"\"\nNEWPAGE=P\n";
  for (int o = 0; o < 100000; ++o)
    crowd += "OBJECTTYPE=5\nX=" + std::to_string(o % 400) + "\nY=" + std::to_string((o / 400) % 300) + "\nW=3\nH=3\n";
  Sample crowded = Best({player, "/R", Pack(dir, "crowd.pub", crowd)}, 1, marker);
  std::printf("start-up to the first page, 100,000 objects on it: %.3f s, peak %ld MB\n", crowded.seconds,
              crowded.peakKb / 1024);

  // Damaged nesting: start-up to the first page with a million nested groups, and with a main
  // menu 100,000 levels deep (the reader keeps 256 levels of each and reports the rest).
  auto damaged = [&](const std::string& name, const std::string& opening, const std::string& closing, int levels,
                     bool menu) {
    std::string text = "TITLE=Deep\r\nBUILD=1\r\nSTARTUPACTION=FileWrite \"" + marker + "\" \"ALL\" \"1\"\xB6" +
                       "Exit \"\" \"\"\r\n";
    if (!menu) text += "NEWPAGE=P\r\n";
    text.reserve(text.size() + (opening.size() + closing.size()) * static_cast<std::size_t>(levels) + 64);
    for (int i = 0; i < levels; ++i) text += opening;
    for (int i = 0; i < levels; ++i) text += closing;
    if (menu) text += "NEWPAGE=P\r\n";
    std::vector<ludora::PackEntry> entries{{"RUNTIME.PUB", 1, text, false}};
    fs::path file = dir / name;
    std::ofstream(file, std::ios::binary) << ludora::BuildContainer(entries, {});
    return Best({player, "/R", file.string()}, 3, marker);
  };
  Sample groups = damaged("groups.pub", "OBJECTTYPE=20\r\nGROUPBEGIN\r\n", "GROUPEND\r\n", 1000000, false);
  std::printf("start-up, 1,000,000 nested groups (37 MB of text): %.3f s, peak %ld MB\n", groups.seconds,
              groups.peakKb / 1024);
  Sample menus = damaged("menus.pub", "MENUBEGIN\r\nMENUNAME=m\r\n", "MENUEND\r\n", 100000, true);
  std::printf("start-up, main menu 100,000 levels deep: %.3f s, peak %ld MB\n", menus.seconds, menus.peakKb / 1024);
  std::printf("ratios to the bare window: %.2f, %.2f\n", groups.seconds / bare.seconds, menus.seconds / bare.seconds);

  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
