// Plays one whole-publication case of tests/publications/ and compares what the player wrote
// (and, when asked, the page it showed) with what the case expects. The folder format is in
// tests/publications/README.md.
//
//   ludora_publication_runner FOLDER [--player PATH] [--timeout SECONDS]
//
// Exit status 0 when the case passes (or, marked known_failure, still fails), else 1.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/png_image.h"
#include "common/test_util.h"
#include "script/datafiles.h"
#include "tools/core/process.h"
#include "tools/core/tool.h"

namespace fs = std::filesystem;
using namespace ludora;

namespace {

// Files of a case that belong to the runner, not to the publication.
constexpr const char* kRunnerFiles[] = {"expected.txt", "expected.png", "input.txt", "args", "answers", "known_failure",
                                        "built_files", "memory_limit", "timeout",
                                        "sound_server"};
constexpr int kDefaultTimeout = 60;
// Largest difference of one colour channel between the expected and the rendered picture.
constexpr int kChannelTolerance = 2;
// Qt's own messages are marked by this prefix and kept out of the comparison.
constexpr std::string_view kQtMark = "[qt] ";

// A line of the web engine's own log ("[pid:tid:MMDD/HHMMSS.micros:LEVEL:file.cc(line)] ..."): it
// comes from the engine's processes, not from the player, and not at the same place every run.
bool IsEngineLogLine(std::string_view line) {
  if (!line.starts_with('[')) return false;
  const std::size_t close = line.find("] ");
  if (close == std::string_view::npos) return false;
  const std::string_view head = line.substr(1, close - 1);
  if (std::count(head.begin(), head.end(), ':') < 4 || head.find('/') == std::string_view::npos) return false;
  for (std::string_view level : {":ERROR:", ":WARNING:", ":INFO:", ":VERBOSE"})
    if (head.find(level) != std::string_view::npos) return true;
  return false;
}
constexpr std::string_view kTempToken = "$TMP";

using Lines = std::vector<std::string>;

// The lines of a text, without the empty ones at its end.
Lines TextLines(const std::string& text) {
  Lines lines;
  for (std::string_view line : SplitLines(text)) lines.emplace_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

void ReplaceAll(std::string& s, const std::string& from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// The two texts line by line: "  " both, "- " expected only, "+ " written only.
std::string Diff(const Lines& expected, const Lines& actual) {
  const std::size_t n = expected.size(), m = actual.size();
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      common[i][j] = expected[i] == actual[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  std::string out;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && expected[i] == actual[j]) {
      out += "  " + expected[i++] + "\n";
      ++j;
    } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
      out += "- " + expected[i++] + "\n";
    } else {
      out += "+ " + actual[j++] + "\n";
    }
  }
  return out;
}

// Empty when the pictures agree, else what differs.
std::string ComparePictures(const std::string& expectedFile, const std::string& actualFile) {
  test::PngImage expected, actual;
  std::string error;
  if (!test::ReadPng(expectedFile, expected, &error)) return error;
  if (!fs::exists(actualFile))
    return "no page was rendered (did the publication close before the end of input.txt?)";
  if (!test::ReadPng(actualFile, actual, &error)) return error;
  if (expected.width != actual.width || expected.height != actual.height)
    return "the page is " + std::to_string(actual.width) + " x " + std::to_string(actual.height) + ", expected " +
           std::to_string(expected.width) + " x " + std::to_string(expected.height);
  std::string report;
  int differing = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      std::uint32_t e = expected.At(x, y) | 0xFF000000u, a = actual.At(x, y) | 0xFF000000u;
      bool close = true;
      for (int shift = 0; shift < 24; shift += 8)
        close = close && std::abs(static_cast<int>((e >> shift) & 0xFF) - static_cast<int>((a >> shift) & 0xFF)) <= kChannelTolerance;
      if (close) continue;
      if (++differing <= 5)
        report += "  at " + std::to_string(x) + "," + std::to_string(y) + ": " + test::ColorText(a) + ", expected " +
                  test::ColorText(e) + "\n";
    }
  }
  if (differing == 0) return {};
  return std::to_string(differing) + " pixels differ by more than " + std::to_string(kChannelTolerance) +
         " in a channel:\n" + report;
}

bool IsRunnerFile(const fs::path& p) {
  return std::any_of(std::begin(kRunnerFiles), std::end(kRunnerFiles), [&](const char* n) { return p.filename() == n; });
}

struct Case {
  fs::path folder;
  std::string name;
  std::string player = LUDORA_PLAYER;
  int timeout = kDefaultTimeout;
  bool Has(const char* file) const { return fs::exists(folder / file); }
  std::string Read(const char* file) const { return test::ReadFileBytes((folder / file).string()); }
};

// Plays the case; the report of what differs, or empty when it matched.
std::string Play(const Case& c, const test::TempDir& tmp) {
  // The publication's own files, without the runner's.
  fs::path pub = fs::path(tmp.path()) / "pub";
  fs::create_directories(pub);
  for (const auto& entry : fs::directory_iterator(c.folder)) {
    if (IsRunnerFile(entry.path())) continue;
    fs::copy(entry.path(), pub / entry.path().filename(), fs::copy_options::recursive);
  }
  // Files the build made (the sample plug-in), named relative to the build's bin/ folder.
  if (c.Has("built_files")) {
    std::string list = c.Read("built_files");
    for (std::size_t pos = 0; (pos = list.find_first_not_of(" \t\r\n", pos)) != std::string::npos;) {
      std::size_t end = list.find_first_of(" \t\r\n", pos);
      fs::path from = fs::path(LUDORA_BINARY_DIR) / "bin" / list.substr(pos, end - pos);
      std::error_code ec;
      fs::copy_file(from, pub / from.filename(), fs::copy_options::overwrite_existing, ec);
      if (ec) return "built file " + from.string() + " could not be copied: " + ec.message() + "\n";
      pos = end;
    }
  }
  std::string packed = tmp.file("case.pub");
  if (tool::Pack({pub.string(), packed}) != 0) return "ludora-tool pack failed on the folder (message above)\n";

  tool::ProcessRun run;
  run.argv = {c.player, "/R", packed};
  std::string args = c.Has("args") ? c.Read("args") : "";
  for (std::size_t pos = 0; (pos = args.find_first_not_of(" \t\r\n", pos)) != std::string::npos;) {
    std::size_t end = args.find_first_of(" \t\r\n", pos);
    run.argv.push_back(args.substr(pos, end - pos));
    pos = end;
  }
  std::string answers = c.Has("answers") ? c.Read("answers") : "";
  while (!answers.empty() && (answers.back() == '\n' || answers.back() == '\r')) answers.pop_back();
  run.env = {{"QT_QPA_PLATFORM", "offscreen"},
             {"QT_MESSAGE_PATTERN", std::string(kQtMark) + "%{message}"},
             {"LUDORA_DIALOG_ANSWERS", answers},
             {"LUDORA_TRACE", tmp.file("trace")},
             {"LUDORA_REGISTRY", tmp.file("registry")},
             {"LUDORA_PRINT_DIR", tmp.file("print")},
             // The web engine's sandbox cannot start as root, where the tests run.
             {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
             // Its many-line report of the graphics it found offscreen is not the player's.
             {"QT_LOGGING_RULES", "qt.webenginecontext=false"},
             {"XDG_RUNTIME_DIR", tmp.path()},
             {"TMPDIR", tmp.path()}};
  // Without input.txt or expected.png no driver runs: the publication ends by itself.
  bool picture = c.Has("expected.png");
  std::optional<std::string> driveFile;
  if (c.Has("input.txt") || picture) {
    std::string drive = c.Has("input.txt") ? c.Read("input.txt") : "";
    if (!drive.empty() && drive.back() != '\n') drive += '\n';
    if (picture) drive += "render actual.png\n";
    driveFile = tmp.file("drive");
    test::WriteFileBytes(*driveFile, drive);
  }
  run.env.emplace_back("LUDORA_DRIVE", driveFile);
  // Sounds go to a PulseAudio null sink of the runner's (without it the player has no sound
  // server and says so).
  if (c.Has("sound_server")) {
    const std::string server = test::NullSinkServer();
    if (server.empty()) return "no PulseAudio null sink could be started for the case's sounds\n";
    run.env.emplace_back("PULSE_SERVER", server);
  }
  run.workDir = tmp.path();
  run.outFile = tmp.file("stdout");
  run.errFile = tmp.file("stderr");
  run.timeoutSeconds = c.timeout;
  if (c.Has("memory_limit")) {
    unsigned long long megabytes = std::strtoull(c.Read("memory_limit").c_str(), nullptr, 10);
    if (megabytes == 0) return "memory_limit holds no number of megabytes\n";
    run.addressSpace = megabytes << 20;
  }
  tool::ProcessResult result = tool::RunProcess(run);

  std::string written = test::ReadFileBytes(run.errFile);
  ReplaceAll(written, tmp.path(), kTempToken);
  std::error_code ec;
  ReplaceAll(written, fs::canonical(tmp.path(), ec).string(), kTempToken);
  Lines actual, qtMessages;
  bool afterQt = false;
  for (std::string& line : TextLines(written)) {
    // A Qt message that ends in a line break leaves an empty line after it.
    if (afterQt && line.empty()) continue;
    afterQt = line.starts_with(kQtMark);
    if (afterQt || IsEngineLogLine(line)) qtMessages.push_back(std::move(line));
    else actual.push_back(std::move(line));
  }
  if (!result.Succeeded()) actual.push_back("[" + result.Describe(c.timeout) + "]");

  std::string report;
  Lines expected = TextLines(c.Read("expected.txt"));
  if (actual != expected) report += "standard error differs from expected.txt (- expected, + written):\n" + Diff(expected, actual);
  if (picture) {
    std::string differs = ComparePictures((c.folder / "expected.png").string(), tmp.file("actual.png"));
    if (!differs.empty()) {
      report += "the page differs from expected.png: " + differs;
      if (fs::exists(tmp.file("actual.png"))) {
        fs::path kept = fs::current_path() / (c.name + ".actual.png");
        fs::copy_file(tmp.file("actual.png"), kept, fs::copy_options::overwrite_existing, ec);
        if (!ec) report += "the page as rendered: " + kept.string() + "\n";
      }
    }
  }
  if (!report.empty()) {
    for (const auto& q : qtMessages) report += "(not compared) " + q + "\n";
    Lines trace = TextLines(test::ReadFileBytes(tmp.file("trace")));
    if (!trace.empty()) {
      report += "end of the trace:\n";
      // Lines cut at 300 bytes: a variable may hold megabytes.
      for (std::size_t i = trace.size() > 30 ? trace.size() - 30 : 0; i < trace.size(); ++i)
        report += "  " + (trace[i].size() > 300 ? trace[i].substr(0, 300) + "..." : trace[i]) + "\n";
    }
  }
  return report;
}

int Usage() {
  std::fprintf(stderr, "usage: ludora_publication_runner FOLDER [--player PATH] [--timeout SECONDS]\n");
  return 2;
}

constexpr int kSkipped = 77;  // CTest's SKIP_RETURN_CODE for the cases

}  // namespace

int main(int argc, char** argv) {
  Case c;
  bool timeoutGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--player" && i + 1 < argc) c.player = argv[++i];
    else if (a == "--timeout" && i + 1 < argc) c.timeout = std::atoi(argv[++i]), timeoutGiven = true;
    else if (a.starts_with("--") || !c.folder.empty()) return Usage();
    else c.folder = a;
  }
  if (!c.folder.empty() && !timeoutGiven && c.Has("timeout")) c.timeout = std::atoi(c.Read("timeout").c_str());
  if (c.folder.empty() || c.timeout <= 0) return Usage();
  c.name = c.folder.filename().string();
  if (c.name.empty()) c.name = c.folder.parent_path().filename().string();
  if (!fs::is_directory(c.folder)) {
    std::fprintf(stderr, "publication %s: %s is not a folder\n", c.name.c_str(), c.folder.c_str());
    return 1;
  }
  if (!c.Has("expected.txt")) {
    std::fprintf(stderr, "publication %s: the folder has no expected.txt\n", c.name.c_str());
    return 1;
  }
  if (c.Has("memory_limit") && test::kAddressSanitizer) {
    // Its shadow memory needs more address space than any limit leaves.
    std::printf("publication %s: skipped, no address space limit under the address sanitizer\n", c.name.c_str());
    return kSkipped;
  }
  std::string report;
  try {
    test::TempDir tmp;
    report = Play(c, tmp);
  } catch (const std::exception& ex) {
    report = std::string("the runner failed: ") + ex.what() + "\n";
  }
  bool known = c.Has("known_failure");
  if (report.empty()) {
    if (known) {
      std::printf("publication %s passes now: remove its known_failure mark\n", c.name.c_str());
      return 1;
    }
    std::printf("publication %s: ok\n", c.name.c_str());
    return 0;
  }
  std::printf("publication %s %s:\n%s", c.name.c_str(), known ? "fails as known (known_failure)" : "FAILED", report.c_str());
  return known ? 0 : 1;
}
