// pack, list and extract.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "startup/container.h"
#include "pages/pubtext.h"
#include "startup/container_writer.h"
#include "pages/source_form.h"
#include "startup/start_sequence.h"
#include "tools/core/process.h"
#include "tools/core/tool.h"

namespace fs = std::filesystem;

namespace ludora::tool {
namespace {

// Files of the folder in a stable order, named as scripts refer to them ("sub\name"). The file
// `output` (the pack's own output, when it lies inside the folder) is left out.
std::vector<PackEntry> CollectFolder(const fs::path& root, bool compress, const fs::path& output) {
  // Names starting with "." are skipped, and hidden folders are not entered. This is how the
  // hidden temporary file that Pack writes beside its output stays out of a later pack of the same
  // folder.
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename().string().starts_with(".")) {
      // Stops the iterator from descending into the hidden folder, so nothing beneath it is
      // collected either.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::error_code ec;
    // With an error_code, a missing output (the usual case on a first pack) makes equivalent
    // return false, so the walk goes on instead of throwing.
    if (fs::equivalent(it->path(), output, ec)) {
      std::printf("left out %s: the output itself\n", it->path().string().c_str());
      continue;
    }
    files.push_back(it->path());
  }
  // Sorting the paths makes the entry order independent of the order the directory iterator
  // happens to return.
  std::sort(files.begin(), files.end());
  std::vector<PackEntry> entries;
  bool haveText = false, haveSource = false;
  for (const auto& f : files) {
    // The generic form uses '/', which is then turned into '\'. For example, root/img/a.bmp
    // becomes "img\a.bmp".
    std::string rel = FromNativePath(fs::relative(f, root).generic_string());
    std::replace(rel.begin(), rel.end(), '/', '\\');
    PackEntry e;
    // The source form is never packed as it is. It is only remembered, so it can stand in for a
    // missing publication text below.
    if (AnsiSameText(rel, kSourceFormName)) {
      haveSource = true;
      continue;
    }
    e.name = rel;
    e.data = ReadWhole(f);
    e.compress = compress;
    ClassifyPackEntry(e);
    // Whatever letter case the folder uses, the entry takes the canonical spelling of the
    // publication text name.
    if (AnsiSameText(rel, kPublicationTextName)) {
      e.name = std::string(kPublicationTextName);
      haveText = true;
    }
    entries.push_back(std::move(e));
  }
  // A publication text already in the folder wins. Otherwise the source form is converted and
  // appended last, stored without compression.
  if (!haveText && haveSource) {
    for (const auto& f : files) {
      // Finds the source file again, because the first loop kept only the flag and not the path.
      if (!AnsiSameText(FromNativePath(fs::relative(f, root).generic_string()), kSourceFormName)) continue;
      PackEntry e;
      e.name = std::string(kPublicationTextName);
      e.kind = kEntryPublicationText;
      e.data = SourceToPublicationText(ReadWhole(f));
      e.compress = false;
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

// One line per entry in directory order: name, kind, stored size, unpacked size.
void PrintEntries(const Container& c) {
  // Tab-separated so scripts can split the columns. Names are converted from ANSI to UTF-8 for the
  // terminal.
  for (const auto& e : c.entries())
    std::printf("%s\t%d\t%d\t%d\n", AnsiToUtf8(e.name).c_str(), e.kind, e.storedSize, e.unpackedSize);
}

// Every failure of pack, list and extract goes through here: one prefixed line on stderr, and exit
// status 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "ludora-tool: %s\n", message.c_str());
  return 1;
}

// The first program of that name in the folders of PATH, or empty.
std::string FindProgram(const std::string& name) {
  // With PATH unset, dirs is empty and the single try is the bare name, resolved against the
  // working folder. The same happens for an empty segment such as in "a::b".
  const char* env = std::getenv("PATH");
  std::string dirs = env ? env : "";
  std::size_t pos = 0;
  // Using <= lets a trailing empty segment after the last colon be tried as well.
  while (pos <= dirs.size()) {
    std::size_t colon = dirs.find(':', pos);
    fs::path candidate = fs::path(dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return {};
}

// The player that goes in front of the container. A player built with debugging information is
// twenty times the size of what runs: an ELF player is packed without its symbols and debugging
// sections (binutils' strip) unless keepSymbols; any other player (a Windows runtime) as it is.
std::string PlayerBytes(const std::string& player, bool keepSymbols) {
  std::string bytes = ReadWhole(player);
  // Only the ELF magic bytes decide. A file starting with anything else is returned unchanged,
  // even when keepSymbols is false.
  if (keepSymbols || !bytes.starts_with("\x7F" "ELF")) return bytes;
  const std::string strip = FindProgram("strip");
  if (strip.empty()) {
    std::fprintf(stderr, "ludora-tool pack: warning: no strip program on PATH: the player goes in with its symbols\n");
    return bytes;
  }
  // mkstemp fills in the X's of the template in place and creates the file. It is closed at once
  // because strip writes to it by name through -o.
  std::string tmp = (fs::temp_directory_path() / "ludora-pack-XXXXXX").string();
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw std::runtime_error("cannot make a temporary file for the stripped player");
  ::close(fd);
  ProcessRun run;
  run.argv = {strip, "-o", tmp, player};
  ProcessResult r = RunProcess(run);
  // When strip fails, the unstripped bytes read at the start are what is returned.
  if (r.Succeeded()) bytes = ReadWhole(tmp);
  else std::fprintf(stderr, "ludora-tool pack: warning: strip failed (%s): the player goes in with its symbols\n",
                    r.Describe(0).c_str());
  std::error_code ec;
  // The temporary file is removed on both paths, and errors from the removal are ignored.
  fs::remove(tmp, ec);
  return bytes;
}

// What a publication text that the player would refuse lacks (the player's own reader judges).
void WarnIfRefused(const std::string& folder, const PackEntry& text) {
  // Only warns: the pack still goes ahead, and its exit status is unaffected.
  Publication pub;
  ReadResult r = ReadPublicationText(text.data, pub);
  if (!r.loaded)
    std::fprintf(stderr, "ludora-tool pack: warning: %s: the player will refuse this publication: %s\n", folder.c_str(),
                 r.error.c_str());
}

// The publication text with KEY=value in place of its own line of that key (among the settings,
// before the first page), else with that line first.
std::string WithKey(const std::string& text, std::string_view key, const std::string& value) {
  // Only the settings part is searched. The scan stops at the first NEWPAGE= line, so a page
  // property with the same key is never touched.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    if (AnsiStartsText("NEWPAGE=", line)) break;
    if (AnsiStartsText(key, line)) {
      // The replacement ends before the line's '\r', so the CRLF ending is kept. For example,
      // "ICON=old.ico\r\nNEWPAGE=…" with "ICON=" and "new.ico" becomes
      // "ICON=new.ico\r\nNEWPAGE=…".
      std::size_t stop = end > pos && text[end - 1] == '\r' ? end - 1 : end;
      return text.substr(0, pos) + std::string(key) + value + text.substr(stop);
    }
    pos = end + 1;
  }
  // With no such line before the first page, the key is put in front with a CRLF of its own.
  return std::string(key) + value + "\r\n" + text;
}

}  // namespace

// Options and the two positional arguments (folder, output) may come in any order. Option errors
// are caught per argument and reported through Fail.
int Pack(const Args& args) {
  std::vector<std::string> pos;
  std::string player;
  PackOptions options;
  bool compress = true;
  bool keepSymbols = false;
  std::string icon;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument by advancing i, so the option's value is not later taken as a
    // positional argument. A missing value throws, and the throw is caught below.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
      return args[++i];
    };
    try {
      if (a == "--player") player = value();
      else if (a == "--store") compress = false;
      else if (a == "--keep-symbols") keepSymbols = true;
      else if (a == "--mode") options.pubMode = std::stoi(value());
      else if (a == "--single-instance") options.singleInstance = true;
      else if (a == "--splash") options.splashName = Utf8ToAnsi(value());
      else if (a == "--preview") options.previewName = Utf8ToAnsi(value());
      else if (a == "--icon") icon = value();
      else if (a == "--display-mode") {
        const std::string mode = value();
        int w = 0, h = 0, bits = 0;
        char x1 = 0, x2 = 0;
        // "640x480x16" scans as 640, 'x', 480, 'x', 16. "640*480x16" fails the x1 check. Width and
        // height must be 1 to 32767, and bits 1 to 32.
        if (std::sscanf(mode.c_str(), "%d%c%d%c%d", &w, &x1, &h, &x2, &bits) != 5 || x1 != 'x' || x2 != 'x' || w <= 0 ||
            h <= 0 || w > 32767 || h > 32767 || bits <= 0 || bits > 32)
          return Fail("--display-mode needs WIDTHxHEIGHTxBITS, such as 640x480x16 (not \"" + mode + "\")");
        options.displayWidth = w;
        options.displayHeight = h;
        options.displayBits = bits;
      }
      else if (a.starts_with("--")) return Fail("unknown option " + a);
      else pos.push_back(a);
    } catch (const std::exception& ex) {
      return Fail(ex.what());
    }
  }
  // Exactly two positional arguments are accepted: the folder and the output file.
  if (pos.size() != 2) return Fail("usage: " + std::string(kPackUsage));
  try {
    fs::path folder = pos[0];
    if (!fs::is_directory(folder)) return Fail(pos[0] + " is not a folder");
    // The output path is passed so that an output placed inside the folder is not packed into
    // itself.
    std::vector<PackEntry> entries = CollectFolder(folder, compress, pos[1]);
    auto text = std::find_if(entries.begin(), entries.end(), [](const PackEntry& e) { return e.kind == kEntryPublicationText; });
    if (text == entries.end()) return Fail(pos[0] + " has neither RUNTIME.PUB nor RUNTIME.SRC");
    // Checked after parsing, so the order of --display-mode and --mode on the command line does
    // not matter.
    if (options.displayWidth > 0 && options.pubMode != 0) return Fail("--display-mode is for applications (--mode 0)");
    if (!icon.empty()) {
      // The publication's icon: a file of the folder by that name, else the picture packed in.
      const std::string name = FromNativePath(fs::path(icon).filename().string());
      text->data = WithKey(text->data, "ICON=", name);
      // If the folder already has an entry by that name, it is used as it is. Otherwise the given
      // file is read and packed at the front.
      if (std::none_of(entries.begin(), entries.end(), [&](const PackEntry& e) { return AnsiSameText(e.name, name); })) {
        PackEntry e;
        e.name = name;
        e.data = ReadWhole(icon);
        e.compress = compress;
        ClassifyPackEntry(e);
        entries.insert(entries.begin(), std::move(e));
        // insert may reallocate the vector, so the iterator to the publication text has to be
        // found again before it is used.
        text = std::find_if(entries.begin(), entries.end(), [](const PackEntry& e) { return e.kind == kEntryPublicationText; });
      }
    }
    WarnIfRefused(pos[0], *text);
    // With no --player, the prefix is empty and the output is the container alone.
    std::string prefix = player.empty() ? std::string() : PlayerBytes(player, keepSymbols);
    // The stamp is the final entry count, so it includes an icon added above.
    options.stamp = static_cast<std::int32_t>(entries.size());
    // BuildContainer is told how many player bytes will precede it in the output file.
    std::string body = BuildContainer(entries, options, static_cast<std::int64_t>(prefix.size()));
    // Written beside the output under a hidden name of its own (which a pack of that folder
    // leaves out), then renamed into place.
    const fs::path outPath(pos[1]);
    // For the output "dist/game", the temporary file is "dist/.game.pack-XXXXXX". The leading dot
    // keeps CollectFolder from packing it.
    std::string tmp = (outPath.parent_path() / ("." + outPath.filename().string() + ".pack-XXXXXX")).string();
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return Fail("cannot write beside " + pos[1] + ": " + std::strerror(errno));
    ::close(fd);
    // Every early return or exception from here until the rename deletes the partial file. The
    // guard holds a reference to tmp, which is declared before it and so outlives it.
    struct RemovedUnlessRenamed {
      const std::string& path;
      bool renamed = false;
      ~RemovedUnlessRenamed() {
        std::error_code ec;
        if (!renamed) fs::remove(path, ec);
      }
    } partial{tmp};
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << prefix << body;
      // Closing flushes, so the stream state is checked only after close, to catch a write that
      // failed at the flush.
      out.close();
      if (!out) return Fail("cannot write " + tmp);
    }
    // The permissions a new file gets (mkstemp makes it 0600), executable with a player.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    fs::permissions(tmp, fs::perms((player.empty() ? 0666 : 0777) & ~mask), fs::perm_options::replace);
    // On failure, fs::rename throws, the outer catch reports the error, and the guard removes the
    // temporary file.
    fs::rename(tmp, outPath);
    partial.renamed = true;
    // What was written, as list gives it.
    Container written;
    // Reopening the written file reports exactly what list would show, instead of trusting the
    // in-memory entries.
    if (written.OpenContainer(FromNativePath(pos[1])) != kContainerOk) return Fail("cannot read back " + pos[1]);
    PrintEntries(written);
    std::int64_t unpacked = 0;
    // Sums e.size() over every entry of the reopened container.
    for (const auto& e : written.entries()) unpacked += e.size();
    std::printf("wrote %s: %zu entries (%lld bytes of contents), %zu bytes", pos[1].c_str(), written.entries().size(),
                static_cast<long long>(unpacked), prefix.size() + body.size());
    if (!prefix.empty()) std::printf(" (the player %zu, the publication %zu)", prefix.size(), body.size());
    std::printf("\n");
  } catch (const std::exception& ex) {
    return Fail(ex.what());
  }
  return 0;
}

int List(const Args& args) {
  // Takes exactly one argument, the container file.
  if (args.size() != 1) return Fail("usage: list FILE");
  Container c;
  int code = c.OpenContainer(FromNativePath(args[0]));
  // OpenFailureReason turns the open code into a message for this file.
  if (code != kContainerOk) return Fail(args[0] + ": " + OpenFailureReason(FromNativePath(args[0]), code));
  PrintEntries(c);
  return 0;
}

int Extract(const Args& args) {
  if (args.size() != 3) return Fail("usage: extract FILE NAME DEST");
  Container c;
  int code = c.OpenContainer(FromNativePath(args[0]));
  if (code != kContainerOk) return Fail(args[0] + ": " + OpenFailureReason(FromNativePath(args[0]), code));
  // The name from the command line is UTF-8, while entry names are ANSI, so it is converted before
  // the lookup.
  std::string name = Utf8ToAnsi(args[1]);
  // Looking the entry up first gives a missing name its own message, before ExtractToFile is
  // tried.
  if (!c.FindEntry(name)) return Fail(args[0] + ": no entry named " + args[1]);
  std::string error = c.ExtractToFile(name, FromNativePath(args[2]), false);
  // ExtractToFile reports success with an empty string. Any other text is the error, shown in
  // UTF-8.
  if (!error.empty()) return Fail(AnsiToUtf8(error));
  return 0;
}

}  // namespace ludora::tool

namespace ludora::tool {

// Reads the file in binary, whole. Failing to open throws runtime_error, which the callers in Pack
// catch and report.
std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// If mkdtemp fails, path_ stays empty, and the destructor then has nothing to remove.
ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(tmpl.data())) path_ = tmpl;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // Removes the folder and everything in it, ignoring errors.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

// Returns false only when the container cannot be opened, or when the text was not loaded and
// there is no publication text entry either. A text that is present but rejected returns true with
// result.loaded false, so the caller can still show what was read.
bool LoadPublication(const char* command, const std::string& file, Container& container, Publication& pub,
                     ReadResult& result) {
  int code = container.OpenContainer(FromNativePath(file));
  if (code != kContainerOk) {
    std::fprintf(stderr, "ludora-tool %s: %s: %s\n", command, file.c_str(), OpenFailureReason(FromNativePath(file), code).c_str());
    return false;
  }
  result = ReadPublicationFromContainer(container, pub, {});
  if (!result.loaded && !container.FindEntry(kPublicationTextName)) {
    std::fprintf(stderr, "ludora-tool %s: %s: %s\n", command, file.c_str(), result.error.c_str());
    return false;
  }
  for (const std::string& w : result.Messages())
    std::fprintf(stderr, "ludora-tool %s: %s: %s\n", command, file.c_str(), AnsiToUtf8(w).c_str());
  return true;
}

}  // namespace ludora::tool
