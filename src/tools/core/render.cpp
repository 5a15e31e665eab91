// render: one page of a publication as a PNG file. The player beside ludora-tool plays the
// publication offscreen and its test driver (LUDORA_DRIVE) goes to the page, renders the page
// area and closes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pages/pubtext.h"
#include "platform/core/ansi.h"
#include "startup/container.h"
#include "tools/core/process.h"
#include "tools/core/tool.h"

namespace fs = std::filesystem;

namespace ludora::tool {
namespace {

constexpr const char* kUsage = "usage: render FILE PAGE OUT.png [--display] [--timeout SECONDS] [--scale N]";
constexpr const char* kPlayerName = "DEZada5";

int Fail(const std::string& message) {
  std::fprintf(stderr, "ludora-tool render: %s\n", message.c_str());
  return 1;
}

// The page index a PAGE argument names: a number, else a page name; -1 when there is none.
int FindPage(const Publication& pub, const std::string& page) {
  // A PAGE made only of digits, and fewer than ten of them so that std::atoi cannot overflow an
  // int, is taken as an index; anything else, the empty argument included, is looked up as a name
  // after conversion from UTF-8 to the player's cp1252.
  bool number = !page.empty() && page.size() < 10 && page.find_first_not_of("0123456789") == std::string::npos;
  int index = number ? std::atoi(page.c_str()) : pub.FindPageByName(Utf8ToAnsi(page));
  // Index 0 is refused, so with pages.size() of 4 the indexes 1 to 3 are accepted and "0" or "4"
  // gives -1, matching the "pages 1 to N" message Render prints.
  return index >= 1 && index < static_cast<int>(pub.pages.size()) ? index : -1;
}

// A file that cannot be opened yields an empty string, which the caller takes to mean the player
// wrote nothing.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

int Render(const Args& args) {
  std::vector<std::string> pos;
  bool display = false;
  int timeout = 60;
  std::string scale;  // the player's own --scale, checked by it
  // Options may stand anywhere among the three positional arguments; any other word starting with
  // "--" ends the command.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--display") {
      display = true;
    } else if (args[i] == "--timeout") {
      // The assignment inside the test reads and checks the value at once: a missing value, "abc"
      // (atoi gives 0) or a negative number all fail.
      if (i + 1 >= args.size() || (timeout = std::atoi(args[i + 1].c_str())) <= 0)
        return Fail("--timeout needs a number of seconds");
      ++i;
    } else if (args[i] == "--scale") {
      if (i + 1 >= args.size()) return Fail("--scale needs a number");
      // Only its presence is checked here; the player judges the value.
      scale = args[++i];
    } else if (args[i].starts_with("--")) {
      return Fail("unknown option " + args[i]);
    } else {
      pos.push_back(args[i]);
    }
  }
  if (pos.size() != 3) return Fail(kUsage);
  const std::string &file = pos[0], &page = pos[1], &out = pos[2];

  Container container;
  Publication pub;
  ReadResult read;
  // LoadPublication has already printed its message when it returns false, so only the status is
  // returned.
  if (!LoadPublication("render", file, container, pub, read)) return 1;
  if (!read.loaded) return Fail(file + ": " + read.error);
  int index = FindPage(pub, page);
  if (index < 0)
    return Fail(file + " has no page \"" + page + "\" (pages 1 to " + std::to_string(pub.pages.size() - 1) +
                "; `ludora-tool dump --pages` lists them)");

  // The player is looked for only in the folder of this executable.
  std::string player = OwnExecutableFolder() + "/" + kPlayerName;
  if (::access(player.c_str(), X_OK) != 0) return Fail("no player at " + player + " (it is built beside ludora-tool)");
  ScratchFolder scratch("ludora-render");
  if (scratch.path().empty()) return Fail("cannot make a temporary folder");
  std::string drive = scratch.path() + "/drive", picture = scratch.path() + "/page.png", errors = scratch.path() + "/player.err";
  {
    std::ofstream d(drive, std::ios::binary);
    // The drive script goes to the page, writes the page area to the picture, then quits, so the
    // player normally ends on its own before the timeout.
    d << "page " << index << "\nrender " << picture << "\nquit\n";
    if (!d) return Fail("cannot write " + drive);
  }
  ProcessRun run;
  // The file is passed as an absolute path so that it does not depend on the folder the player
  // works in.
  run.argv = {player, "/R", fs::absolute(file).string()};
  if (!scale.empty()) run.argv.insert(run.argv.end(), {"--scale", scale});
  run.env = {{"LUDORA_DIALOG_ANSWERS", ""}, {"LUDORA_DRIVE", drive}};
  if (!display) run.env.emplace_back("QT_QPA_PLATFORM", "offscreen");
  run.errFile = errors;
  run.timeoutSeconds = timeout;
  ProcessResult result = RunProcess(run);
  // Success is judged by the picture's presence, not by the exit status; without it, the player's
  // standard error is quoted after the process result.
  if (!fs::exists(picture)) {
    std::string said = ReadText(errors);
    return Fail("the player did not render page " + page + " of " + file + " (" + result.Describe(timeout) + ")" +
                (said.empty() ? "" : "; it wrote:\n" + said));
  }
  std::error_code ec;
  // The copy must happen here, because the ScratchFolder destructor removes the folder and the
  // picture in it when Render returns.
  fs::copy_file(picture, out, fs::copy_options::overwrite_existing, ec);
  if (ec) return Fail("cannot write " + out + ": " + ec.message());
  return 0;
}

}  // namespace ludora::tool
