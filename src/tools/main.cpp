// ludora-tool: packs, lists, extracts, dumps, checks and renders publications; makes cartoon files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "startup/command_line.h"
#include "tools/core/tool.h"

namespace {

// Each entry pairs the word after ludora-tool, the function that receives the remaining arguments,
// and the line Usage prints for it.
struct SubCommand {
  const char* name;
  int (*run)(const ludora::tool::Args&);
  const char* usage;
};

// The table is searched in order by name; thumbnail exists only in builds that define
// LUDORA_TOOL_THUMBNAIL, so elsewhere it is reported as an unknown command.
const SubCommand kCommands[] = {
    {"pack", ludora::tool::Pack, ludora::tool::kPackUsage},
    {"list", ludora::tool::List, "list FILE"},
    {"extract", ludora::tool::Extract, "extract FILE NAME DEST"},
    {"execute", ludora::tool::Execute, "execute [--timeout S] NAME LINE...   (lines for a running publication)"},
    {"dump", ludora::tool::Dump, "dump [--pages] FILE"},
    {"check", ludora::tool::Check, "check FILE|FOLDER"},
    {"render", ludora::tool::Render, "render FILE PAGE OUT.png [--display] [--timeout SECONDS] [--scale N]   (a page as PNG)"},
#ifdef LUDORA_TOOL_THUMBNAIL
    {"thumbnail", ludora::tool::Thumbnail, "thumbnail FILE OUT.png SIZE   (the preview picture or the start page, for file managers)"},
#endif
    {"cartoon", ludora::tool::Cartoon, ludora::tool::kCartoonUsage},
    {"reference", ludora::tool::Reference, "reference FOLDER   (the publication format's reference pages, as docs/reference/ holds them)"},
};

// Goes to standard output for --help (status 0) and to standard error after a mistake (status 2).
void Usage(std::FILE* to) {
  std::fprintf(to, "usage: ludora-tool COMMAND ...\n");
  for (const auto& c : kCommands) std::fprintf(to, "  ludora-tool %s\n", c.usage);
  std::fprintf(to, "  ludora-tool --help | --version\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  // --help and --version count only as the sole argument; "ludora-tool --help x" goes on to the
  // lookup and fails as an unknown command.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    Usage(stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("ludora-tool %s\n", std::string(ludora::ProgramVersion()).c_str());
    return 0;
  }
  for (const auto& c : kCommands) {
    // The sub-command gets argv[2] onwards, and its return value becomes the process exit status.
    if (std::strcmp(argv[1], c.name) == 0) return c.run(ludora::tool::Args(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "ludora-tool: unknown command '%s'\n", argv[1]);
  Usage(stderr);
  return 2;
}
