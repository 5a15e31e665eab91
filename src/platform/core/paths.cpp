/*
 * Splits, joins and normalises cp1252 path strings that use both "\" and "/" as separators, and
 * looks paths up on disk through POSIX stat, getcwd and directory reads. The name-splitting
 * functions share LastDelimiter, which also treats ":" as a boundary, so a drive prefix never ends
 * up in a bare name or an extension. ExpandFileName builds on JoinPath and FromNativePath to make
 * a path absolute, then resolves "." and ".." purely as text. FindPathNoCase turns a native path
 * that does not exist as written into the real one by matching each missing component without
 * regard to case inside its parent folder.
 */
#include "platform/core/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/core/ansi.h"

namespace ludora {
namespace {

// Scans from the end for the last "\", "/" or ":" and returns its index, or npos when there is
// none; e.g. "C:\a\b.txt" gives 4.
std::size_t LastDelimiter(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '\\' || c == '/' || c == ':') return i - 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::string ExtractFileName(std::string_view path) {
  std::size_t p = LastDelimiter(path);
  // With no delimiter the whole input is the name; e.g. "C:\a\b.txt" gives "b.txt" and "C:x" gives
  // "x".
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractFilePath(std::string_view path) {
  std::size_t p = LastDelimiter(path);
  // The delimiter is kept, so "C:\a\b.txt" gives "C:\a\".
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view path) {
  std::string dir = ExtractFilePath(path);
  // Drops the trailing separator unless it is the only character or follows a drive colon, so "/"
  // and "C:\" stay whole while "C:\a\" becomes "C:\a".
  if (dir.size() > 1 && IsPathSep(dir.back()) && dir[dir.size() - 2] != ':') dir.pop_back();
  return dir;
}

std::string ExtractFileExt(std::string_view path) {
  std::size_t start = LastDelimiter(path);
  start = start == std::string_view::npos ? 0 : start + 1;
  std::size_t dot = path.rfind('.');
  // A dot before the start of the bare name belongs to a folder: "dir.x/file" has its dot at 3 and
  // its name starting at 6, so it has no extension.
  if (dot == std::string_view::npos || dot < start) return {};
  return std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::size_t start = LastDelimiter(path);
  start = start == std::string_view::npos ? 0 : start + 1;
  std::size_t dot = path.rfind('.');
  // Uses the same dot rule as ExtractFileExt: "a/b.txt" with ".bmp" gives "a/b.bmp", and "a.d/b"
  // gives "a.d/b.bmp".
  std::string out(dot == std::string_view::npos || dot < start ? path : path.substr(0, dot));
  out += ext;
  return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view folder) {
  std::string out(folder);
  // An empty input also gets the separator, so "" becomes "/".
  if (out.empty() || !IsPathSep(out.back())) out += '/';
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view folder) {
  std::string out(folder);
  while (out.size() > 1 && IsPathSep(out.back())) out.pop_back();
  return out;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  // An empty folder returns the name unchanged, so it stays relative instead of being rooted at
  // "/".
  if (folder.empty()) return std::string(name);
  while (!name.empty() && IsPathSep(name.front())) name.remove_prefix(1);
  return IncludeTrailingPathDelimiter(folder) + std::string(name);
}

std::string ForwardSlashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string ExpandFileName(std::string_view path) {
  std::string full = ForwardSlashes(path);
  // After slash conversion, anything not starting with "/" counts as relative, including a
  // drive-letter path such as "C:/x".
  if (full.empty() || full[0] != '/') {
    std::string cwd;
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size()) && buf.size() < (1u << 20)) buf.resize(buf.size() * 2);
    cwd = buf.data();
    // The working folder is converted to cp1252 first, because the rest of the function works on
    // publication-style paths.
    full = JoinPath(FromNativePath(cwd), full);
  }
  std::vector<std::string_view> parts;
  std::string_view rest = full;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Empty parts, which come from "//" or a trailing "/", and "." parts are dropped.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." at the root is ignored, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  if (out.empty()) out = "/";
  // A trailing "/" in the input is kept, so "/a/./b/" gives "/a/b/".
  if (full.back() == '/' && out.back() != '/') out += '/';
  return out;
}

std::string ToNativePath(std::string_view ansiPath) { return AnsiToUtf8(ForwardSlashes(ansiPath)); }

std::string FromNativePath(std::string_view nativePath) { return Utf8ToAnsi(nativePath); }

bool FileExistsNative(const std::string& p) {
  struct stat st;
  // stat follows links; the result is false for an empty path, a missing entry or a folder.
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExistsNative(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> FindPathNoCase(const std::string& nativePath) {
  struct stat st;
  if (nativePath.empty()) return std::nullopt;
  // When the path exists as written it is returned unchanged, without reading any folder.
  if (::stat(nativePath.c_str(), &st) == 0) return nativePath;
  // Walk the components, keeping the longest prefix that exists as written.
  std::string current = nativePath[0] == '/' ? "/" : "";
  std::size_t pos = nativePath[0] == '/' ? 1 : 0;
  // The "<=" lets the last component be processed; pos then moves past the end and the loop ends.
  while (pos <= nativePath.size()) {
    std::size_t next = nativePath.find('/', pos);
    if (next == std::string::npos) next = nativePath.size();
    std::string part = nativePath.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    std::string candidate = current.empty() ? part : (current.back() == '/' ? current + part : current + "/" + part);
    // Only a component that is missing as written starts a folder scan; for "/home/u/Pics/A.BMP"
    // where only "a.bmp" exists, only "/home/u/Pics" is read.
    if (::stat(candidate.c_str(), &st) != 0) {
      DIR* d = ::opendir(current.empty() ? "." : current.c_str());
      if (!d) return std::nullopt;
      std::string want = Utf8ToAnsi(part);
      std::string found;
      while (dirent* e = ::readdir(d)) {
        // Both names are folded to cp1252 and compared with AnsiSameText. The first match in
        // readdir order wins, so when two entries differ only in case, the one chosen depends on
        // directory order.
        if (AnsiSameText(Utf8ToAnsi(e->d_name), want)) {
          found = e->d_name;
          break;
        }
      }
      ::closedir(d);
      if (found.empty()) return std::nullopt;
      candidate = current.empty() ? found : (current.back() == '/' ? current + found : current + "/" + found);
    }
    current = candidate;
  }
  return current;
}

}  // namespace ludora
