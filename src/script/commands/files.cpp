// File and folder commands: FileExists, FileSize, FolderExists, CreateFolder, RemoveFolder,
// FileErase, FileCopy, ExtractFile, FileList, FileRead, FileWrite, FileInsLine, FileDelLine,
// FileLen, FileToVar, ExtractFilePath, ExtractFileName, ExtractFileExt, ExtractFileDrive,
// ChangeFileExt. Failures only set [LastError]; the script goes on.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/commands/data.h"
#include "script/errorcodes.h"
#include "script/host.h"
#include "script/mathparser.h"
#include "script/options.h"

namespace ludora {

namespace {

using data::DataPath;
using data::SetErrorCode;

// Returned by a rewrite that decides to leave the file as it is.
constexpr int kUnchanged = -1;

void SetText(TActionEval& e, const char* text) { e.vars().SetLastError(text); }

// The part of an "embedded:\\\" name after the prefix.
std::string_view EmbeddedRest(std::string_view name) {
  // The prefix is cut by length after trimming, so callers must already know the name starts with
  // it.
  name = TrimView(name);
  return name.substr(kEmbeddedFilePrefix.size());
}

// The stored name to ask the publication for: an "embedded:\\\" name without its prefix.
std::string_view StoredName(std::string_view name) {
  return IsEmbeddedFileName(name) ? EmbeddedRest(name) : TrimView(name);
}

// The system's name of a data file; "" for a blank name (which every file function reports as
// an invalid name).
std::string DataNative(TActionEval& e, std::string_view name) {
  name = TrimView(name);
  return name.empty() ? std::string() : NativeFileName(DataPath(e, name));
}

// Any backslash, slash or colon counts as a folder part, so "C:x.txt" is taken as having one.
bool HasFolder(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

// The message of a list index out of range (a line number below 1).
std::string IndexError(long long index) { return "Index de liste hors limites (" + std::to_string(index) + ")"; }

void CmdFileExists(TActionEval& e) {
  ScriptHost& host = e.engine().host();
  const std::string& name = e.param(1);
  bool exists = false;
  // When RunKind is not 0, the host maps an embedded name to a real file, which is then tested on
  // disk; when it is 0, only the publication's stored names are searched. A blank name gives False
  // without touching the disk.
  if (IsEmbeddedFileName(name)) {
    if (host.RunKind() != 0) exists = FileExistsNative(NativeFileName(host.MapEmbeddedName(TrimView(name))));
    else exists = !host.FindEmbeddedName(EmbeddedRest(name)).empty();
  } else if (!TrimView(name).empty()) {
    exists = FileExistsNative(NativeFileName(DataPath(e, name)));
  }
  e.vars().SetLastError("");
  e.vars().SetVariable(e.param(2), exists ? "True" : "False");
}

void CmdFileSize(TActionEval& e) {
  ScriptHost& host = e.engine().host();
  const std::string& name = e.param(1);
  long long size = -1;
  std::string contents;
  // With RunKind 0, an embedded file's size is the length of its contents, read whole into memory.
  // Otherwise the mapped or data path is measured with stat, and only a regular file counts.
  if (IsEmbeddedFileName(name) && host.RunKind() == 0) {
    if (host.ReadEmbeddedFile(StoredName(name), contents)) size = static_cast<long long>(contents.size());
  } else if (!TrimView(name).empty()) {
    std::string path = IsEmbeddedFileName(name) ? host.MapEmbeddedName(TrimView(name)) : DataPath(e, name);
    struct stat st;
    std::string native = NativeFileName(path);
    if (::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) size = st.st_size;
  }
  Vars& v = e.vars();
  // A missing file, a folder or a blank name all leave size at -1, giving error 2 and an empty
  // variable.
  if (size < 0) {
    v.SetLastError(ErrorCodeText(2));
    v.SetVariable(e.param(2), "");
    return;
  }
  v.SetLastError("");
  v.SetVariable(e.param(2), std::to_string(size));
}

void CmdFolderExists(TActionEval& e) {
  std::string_view name = TrimView(e.param(1));
  // Unlike the file commands, the folder name is not put through the data path rule.
  bool exists = !name.empty() && DirectoryExistsNative(NativeFileName(name));
  e.vars().SetLastError("");
  e.vars().SetVariable(e.param(2), exists ? "True" : "False");
}

void CmdCreateFolder(TActionEval& e) {
  std::string_view name = TrimView(e.param(1));
  if (name.empty()) return SetErrorCode(e, 3);
  std::string native = NativeFileName(name);
  // A failed mkdir has its errno turned into the classic number; a blank name was already reported
  // as 3 above.
  int code = ::mkdir(native.c_str(), 0777) == 0 ? 0 : ClassicErrorCode(errno, IoDirection::Write, native);
  SetErrorCode(e, code);
}

void CmdRemoveFolder(TActionEval& e) {
  std::string_view name = TrimView(e.param(1));
  std::string native = NativeFileName(name);
  if (!name.empty() && ::rmdir(native.c_str()) == 0) return e.vars().SetLastError("");
  // Any failure, a blank name included, gives one message: the name as given in quotes, "||", then
  // resource text 316.
  e.vars().SetLastError("\"" + e.param(1) + "\"||" + DataResourceText(316));
}

void CmdFileErase(TActionEval& e) {
  std::string_view name = TrimView(e.param(1));
  if (name.empty()) return SetErrorCode(e, 2);
  std::string native = NativeFileName(DataPath(e, name));
  struct stat st;
  // lstat is used so that a symbolic link is judged and unlinked itself, not its target; the
  // write-access test below is skipped for links.
  if (::lstat(native.c_str(), &st) != 0) return SetErrorCode(e, 2);
  // Folders and read-only files are refused, as the platform of the publications does.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && ::access(native.c_str(), W_OK) != 0)) return SetErrorCode(e, 5);
  if (::unlink(native.c_str()) != 0) {
    int err = errno;
    // A file that vanished between lstat and unlink still reports 2.
    return SetErrorCode(e, err == ENOENT ? 2 : ClassicErrorCode(err, IoDirection::Write, native));
  }
  e.vars().SetLastError("");
}

// FileCopy's rules: a source without folder is in the publication folder; a destination without
// folder goes to the source's folder, an empty destination name keeps the source's name.
void CopyAsFileCopy(TActionEval& e, std::string_view source, std::string_view dest) {
  source = TrimView(source);
  dest = TrimView(dest);
  if (source.empty() || dest.empty()) return SetText(e, DataResourceText(301));
  // Example: source "a.txt" with destination "b.txt" copies from PubDir + "a.txt" to "b.txt" in
  // that same folder. A destination "out/" has a folder but no file name, so it becomes
  // "out/a.txt".
  std::string src = HasFolder(source) ? std::string(source) : JoinPath(data::PubDir(e), source);
  std::string dst(dest);
  if (!HasFolder(dst)) dst = ExtractFilePath(src) + dst;
  if (ExtractFileName(dst).empty()) dst += ExtractFileName(src);
  int code = CopyFileReplacing(NativeFileName(src), NativeFileName(dst));
  // Code 300 has its own resource text; any other code, 0 included, goes through SetErrorCode.
  if (code == 300) return SetText(e, DataResourceText(300));
  SetErrorCode(e, code);
}

void CmdFileCopy(TActionEval& e) { CopyAsFileCopy(e, e.param(1), e.param(2)); }

void CmdExtractFile(TActionEval& e) {
  ScriptHost& host = e.engine().host();
  std::string_view name = TrimView(e.param(1));
  // When RunKind is not 0, the embedded name maps to a real file, so extraction is a plain copy
  // under FileCopy's rules.
  if (host.RunKind() != 0) return CopyAsFileCopy(e, host.MapEmbeddedName(name), e.param(2));
  std::string contents;
  if (name.empty() || !host.ReadEmbeddedFile(StoredName(name), contents)) return SetErrorCode(e, 2);
  std::string dest(TrimView(e.param(2)));
  // A blank destination, or one ending in a separator, takes the file name part of the given name.
  if (dest.empty() || ExtractFileName(dest).empty()) dest += ExtractFileName(name);
  if (!HasFolder(dest)) dest = JoinPath(data::PubDir(e), dest);
  // The contents are moved into the rewrite's output, so the file is replaced whole whether or not
  // it existed.
  int code = RewriteFile(NativeFileName(dest), data::HostWait(e), [&](const std::string*, std::string& out) {
    out.swap(contents);
    return 0;
  });
  SetErrorCode(e, code);
}

// A mask of the file search: "*" any run, "?" any one character, without regard to case;
// "*.*" matches every name.
bool MatchMask(std::string_view mask, std::string_view name) {
  if (mask == "*.*" || mask == "*") return true;
  // This is a backtracking match: on a mismatch after a '*', the star swallows one more name
  // character and matching resumes. For mask "a*c" and name "abbc", 'a' matches and '*' is noted
  // at name index 1. 'c' then fails against both 'b's while the star grows, matches the final 'c',
  // and the mask is used up, so the result is true.
  std::size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() &&
               (mask[m] == '?' || AnsiUpperChar(static_cast<unsigned char>(mask[m])) ==
                                      AnsiUpperChar(static_cast<unsigned char>(name[n])))) {
      ++m;
      ++n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  if (m == mask.size()) return true;
  // A name without extension matches a mask ending in "." or ".*" ("*." lists such names).
  std::string_view rest = mask.substr(m);
  while (!rest.empty() && rest.back() == '*') rest.remove_suffix(1);
  // Example: mask "*." against "readme". The star swallows the whole name and "." is left over,
  // which is accepted because the name has no dot.
  return rest == "." && name.find('.') == std::string_view::npos;
}

void CmdFileList(TActionEval& e) {
  Vars& v = e.vars();
  const std::string& pattern = e.param(1);
  std::size_t bar = pattern.find('|');
  std::string first = pattern.substr(0, bar);
  std::string folder = ExtractFilePath(first);
  std::vector<std::string> masks{ExtractFileName(first)};
  while (bar != std::string::npos) {
    std::size_t next = pattern.find('|', bar + 1);
    masks.push_back(pattern.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1));
    bar = next;
  }
  for (auto& m : masks)
    if (m.empty()) m = "*";
  const std::string& options = e.param(2);
  bool folders = HasOption(options, OptionWord(Cmd::FileList, "Folders"));
  // Files are listed unless Folders is given; with Folders, files appear only if Files is also
  // given, so giving both lists both.
  bool files = !folders || HasOption(options, OptionWord(Cmd::FileList, "Files"));
  bool noExt = HasOption(options, OptionWord(Cmd::FileList, "NoExt"));
  // An empty folder part means the current directory.
  std::string native = folder.empty() ? std::string(".") : NativeFileName(folder);
  DIR* d = ::opendir(native.c_str());
  if (!d) {
    int err = errno;
    v.SetVariable(e.param(3), "");
    // A folder that is not there is a path not found.
    v.SetLastError(ErrorCodeText(err == ENOENT ? 3 : ClassicErrorCode(err, IoDirection::Read, native)));
    return;
  }
  std::string out;
  bool firstName = true;
  while (dirent* ent = ::readdir(d)) {
    std::string_view raw = ent->d_name;
    if (raw == "." || raw == "..") continue;
    bool isDir;
    // d_type saves a stat per entry; other types, such as links or an unknown type, are resolved
    // with stat, which follows links.
    if (ent->d_type == DT_DIR) isDir = true;
    else if (ent->d_type == DT_REG) isDir = false;
    else {
      struct stat st;
      std::string full = JoinPath(native, raw);
      isDir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (isDir ? !folders : !files) continue;
    std::string name = FromNativePath(raw);
    bool match = false;
    for (const auto& m : masks)
      if (MatchMask(m, name)) {
        match = true;
        break;
      }
    if (!match) continue;
    if (noExt) name = ChangeFileExt(name, "");
    // Names are separated by a lone CR with none after the last, in the order readdir gives them.
    if (!firstName) out += '\r';
    out += name;
    firstName = false;
  }
  ::closedir(d);
  v.SetLastError("");
  v.SetVariable(e.param(3), out);
}

// The line parameter of FileRead and FileWrite: "ALL" is -1, "APPEND" 0, else the number.
long long LineNumber(std::string_view text) {
  std::string_view t = TrimView(text);
  if (AnsiSameText(t, "ALL")) return -1;
  if (AnsiSameText(t, "APPEND")) return 0;
  return TruncatedNumber(t);
}

void CmdFileRead(TActionEval& e) {
  Vars& v = e.vars();
  std::string path = DataPath(e, TrimView(e.param(1)));
  std::string native = DataNative(e, e.param(1));
  long long n = LineNumber(e.param(2));
  std::string text;
  int code;
  // ALL, APPEND, 0 and negative numbers all read the whole file; a positive number reads just that
  // line.
  if (n < 1) {
    code = ReadWholeFile(native, text);
  } else {
    bool found;
    code = ReadFileLine(path, native, n, text, found);
    // A '|' inside a line becomes CR LF, the reverse of what FileWrite does to a single
    // non-literal line.
    if (code == 0 && text.find('|') != std::string::npos) text = data::ReplaceAll(text, "|", "\r\n");
  }
  if (code != 0) return SetErrorCode(e, code);
  v.SetLastError("");
  v.SetVariable(e.param(3), text);
}

// Line numbers of FileWrite and FileInsLine above this give "not enough memory" rather than a
// file of hundreds of megabytes of empty lines (the original platform ran out of memory far
// below it).
constexpr long long kMaxLineNumber = 100000000;

// Builds a file of lines joined with CR LF, none after the last.
class LineJoiner {
 public:
  void Add(std::string_view line) {
    if (!first_) out_ += "\r\n";
    out_ += line;
    first_ = false;
  }
  void AddEmpty(long long count) {
    for (long long i = 0; i < count; ++i) Add({});
  }
  std::string& text() { return out_; }

 private:
  std::string out_;
  bool first_ = true;
};

// Rewrites a file from its lines; change fills the joiner (or returns an error number or
// kUnchanged). Failures of memory become 8.
int RewriteLines(TActionEval& e, const std::string& native,
                 const std::function<int(bool exists, const std::vector<std::string_view>& lines, LineJoiner& out)>& change) {
  // The existing text, if any, is split into views over current, which stay valid while change
  // builds the new text. A non-zero result from change, whether kUnchanged or an error number, is
  // returned in place of new output.
  return RewriteFile(native, data::HostWait(e), [&](const std::string* current, std::string& out) {
    try {
      std::vector<std::string_view> lines;
      if (current) lines = SplitLines(*current);
      LineJoiner joiner;
      if (int code = change(current != nullptr, lines, joiner)) return code;
      out.swap(joiner.text());
      return 0;
    } catch (const std::bad_alloc&) {
      return 8;
    } catch (const std::length_error&) {
      return 8;
    }
  });
}

// kUnchanged is not an error: a rewrite that left the file alone still clears [LastError].
void FinishUpdate(TActionEval& e, int code) { SetErrorCode(e, code == kUnchanged ? 0 : code); }

void CmdFileWrite(TActionEval& e) {
  const std::string& text = e.param(3);
  bool literal = e.literal(3);
  // A device name is written to directly and skips all the line logic.
  if (std::string dev = DevicePath(e.param(1)); !dev.empty()) return SetErrorCode(e, WriteToDevice(dev, text));
  std::string native = DataNative(e, e.param(1));
  long long n = LineNumber(e.param(2));
  if (n == -1) {
    // ALL replaces the whole file; '|' becomes CR LF unless the text was given literally.
    std::string data = literal ? text : data::ReplaceAll(text, "|", "\r\n");
    int code = RewriteFile(native, data::HostWait(e), [&](const std::string*, std::string& out) {
      out.swap(data);
      return 0;
    });
    return SetErrorCode(e, code);
  }
  // A single line cannot hold line breaks, so CR LF becomes '|', which FileRead turns back.
  std::string line = literal ? text : data::ReplaceAll(text, "\r\n", "|");
  if (n == 0) return SetErrorCode(e, AppendToFile(native, data::HostWait(e), line));
  // Only numbers below -1 reach this, because a literal -1 reads as ALL; -3 puts the index -4 in
  // the message.
  if (n < 0) return e.vars().SetLastError(IndexError(n - 1));
  if (n > kMaxLineNumber) return SetErrorCode(e, 8);
  int code = RewriteLines(e, native, [&](bool, const std::vector<std::string_view>& lines, LineJoiner& out) {
    long long count = static_cast<long long>(lines.size());
    for (long long i = 0; i < count; ++i) out.Add(i == n - 1 ? std::string_view(line) : lines[i]);
    if (count < n) {
      out.AddEmpty(n - 1 - count);
      out.Add(line);
    }
    return 0;
  });
  FinishUpdate(e, code);
}

void CmdFileInsLine(TActionEval& e) {
  std::string native = DataNative(e, e.param(1));
  long long n = TruncatedNumber(e.param(2));
  if (n < 1) return e.vars().SetLastError(IndexError(n - 1));
  if (n > kMaxLineNumber) return SetErrorCode(e, 8);
  int code = RewriteLines(e, native, [&](bool, const std::vector<std::string_view>& lines, LineJoiner& out) {
    // Filled up to n lines, then an empty line before line n.
    long long count = static_cast<long long>(lines.size());
    for (long long i = 0; i < count; ++i) {
      if (i == n - 1) out.Add({});
      out.Add(lines[i]);
    }
    // Example: for a file of 2 lines, n = 5 adds 4 empty lines after them, 6 lines in all; n = 2
    // puts an empty line before the old second line, 3 lines in all.
    if (count < n) out.AddEmpty(n - count + 1);
    return 0;
  });
  FinishUpdate(e, code);
}

void CmdFileDelLine(TActionEval& e) {
  std::string native = DataNative(e, e.param(1));
  long long n = TruncatedNumber(e.param(2));
  if (n < 1) return e.vars().SetLastError(IndexError(n - 1));
  int code = RewriteLines(e, native, [&](bool exists, const std::vector<std::string_view>& lines, LineJoiner& out) {
    if (!exists) return 2;  // nothing to delete from: the file is not created
    long long count = static_cast<long long>(lines.size());
    // A line number past the end leaves the file untouched and, through FinishUpdate, reports no
    // error.
    if (count < n) return kUnchanged;
    for (long long i = 0; i < count; ++i)
      if (i != n - 1) out.Add(lines[i]);
    return 0;
  });
  FinishUpdate(e, code);
}

void CmdFileLen(TActionEval& e) {
  std::string text;
  int code = ReadWholeFile(DataNative(e, e.param(1)), text);
  std::size_t count = 0;
  if (code == 0) {
    // As SplitLines counts, without building the list.
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c != '\r' && c != '\n') continue;
      ++count;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') ++count;
  }
  // The count is stored even on failure, as 0.
  SetErrorCode(e, code);
  e.vars().SetVariable(e.param(2), std::to_string(count));
}

void CmdFileToVar(TActionEval& e) {
  ScriptHost& host = e.engine().host();
  std::string_view name = TrimView(e.param(1));
  std::string contents;
  // The name is first tried as a stored publication file; if that fails, or the name is blank, it
  // is read from disk under the data path rule.
  if (name.empty() || !host.ReadEmbeddedFile(StoredName(name), contents)) {
    if (int code = ReadWholeFile(DataNative(e, name), contents)) return SetErrorCode(e, code);
  }
  e.vars().SetLastError("");
  e.vars().SetVariable(e.param(2), contents);
}

void StorePart(TActionEval& e, std::string value) {
  e.vars().SetLastError("");
  e.vars().SetVariable(e.param(2), value);
}

// Only the path part has its slashes rewritten to forward ones.
void CmdExtractFilePath(TActionEval& e) { StorePart(e, ForwardSlashes(ExtractFilePath(e.param(1)))); }
void CmdExtractFileName(TActionEval& e) { StorePart(e, ExtractFileName(e.param(1))); }
void CmdExtractFileExt(TActionEval& e) { StorePart(e, ExtractFileExt(e.param(1))); }
void CmdExtractFileDrive(TActionEval& e) { StorePart(e, ExtractFileDrive(e.param(1))); }

void CmdChangeFileExt(TActionEval& e) {
  e.vars().SetLastError("");
  e.vars().SetVariable(e.param(3), ChangeFileExt(e.param(1), e.param(2)));
}

}  // namespace

// Each Bind sets the handler on a built-in row, so these twenty commands run in the engine.
void RegisterFileCommands(CommandTable& t) {
  t.Bind(Cmd::FileExists, CmdFileExists);
  t.Bind(Cmd::FileSize, CmdFileSize);
  t.Bind(Cmd::FolderExists, CmdFolderExists);
  t.Bind(Cmd::CreateFolder, CmdCreateFolder);
  t.Bind(Cmd::RemoveFolder, CmdRemoveFolder);
  t.Bind(Cmd::FileErase, CmdFileErase);
  t.Bind(Cmd::FileCopy, CmdFileCopy);
  t.Bind(Cmd::ExtractFile, CmdExtractFile);
  t.Bind(Cmd::FileList, CmdFileList);
  t.Bind(Cmd::FileRead, CmdFileRead);
  t.Bind(Cmd::FileWrite, CmdFileWrite);
  t.Bind(Cmd::FileInsLine, CmdFileInsLine);
  t.Bind(Cmd::FileDelLine, CmdFileDelLine);
  t.Bind(Cmd::FileLen, CmdFileLen);
  t.Bind(Cmd::FileToVar, CmdFileToVar);
  t.Bind(Cmd::ExtractFilePath, CmdExtractFilePath);
  t.Bind(Cmd::ExtractFileName, CmdExtractFileName);
  t.Bind(Cmd::ExtractFileExt, CmdExtractFileExt);
  t.Bind(Cmd::ExtractFileDrive, CmdExtractFileDrive);
  t.Bind(Cmd::ChangeFileExt, CmdChangeFileExt);
}

}  // namespace ludora
