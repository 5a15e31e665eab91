/*
 * Maps the Windows folders a publication asks for onto places taken from environment variables,
 * with fixed fallbacks, and passes each through Folder, which converts the native path and adds a
 * final delimiter. One private temporary folder per process is kept in g_private, together with
 * the pid that made it. A forked child therefore makes its own folder, and only the maker's exit
 * may remove it. IsPrivateTempFolder can only answer true after PrivateTempFolder has made the
 * folder, and RemovePrivateTempFolderIfEmpty forgets the folder so that the next PrivateTempFolder
 * call makes a new one.
 */
#include "platform/core/system_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/paths.h"

namespace ludora {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// HOME comes first, then the password entry, then "/". Callers can always append to a non-empty
// base.
std::string Home() {
  std::string h = Env("HOME");
  if (h.empty())
    if (passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir;
  return h.empty() ? "/" : h;
}

std::string Folder(const std::string& native) { return IncludeTrailingPathDelimiter(FromNativePath(native)); }

// A failure to create the folder is swallowed by the error_code, and the path is returned either
// way.
std::string DataFolder() {
  std::string base = Env("XDG_DATA_HOME");
  if (base.empty()) base = Home() + "/.local/share";
  std::string dir = base + "/ludora";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace

std::string WindowsFolder() { return Folder(DataFolder()); }
std::string SystemFolder() { return Folder(DataFolder()); }

std::string TempFolder() {
  std::string t = Env("TMPDIR");
  return Folder(t.empty() ? "/tmp" : t);
}

namespace {

// The private folder of the process, as the system names it ("" until made).
struct PrivateFolder {
  std::string native;
  pid_t owner = 0;
  // rmdir removes only an empty folder. The pid check keeps a forked child's exit from removing
  // its parent's folder.
  ~PrivateFolder() {
    if (!native.empty() && owner == ::getpid()) ::rmdir(native.c_str());
  }
};
PrivateFolder g_private;

}  // namespace

// lstat does not follow links, so a link to a folder is refused. The test (mode & 077) == 0 means
// no group or other permission bits are set.
bool IsPrivateFolder(const std::string& native) {
  struct stat st;
  return ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

std::string PrivateTempFolder() {
  // A child process (fork) makes its own.
  if (g_private.native.empty() || g_private.owner != ::getpid() || !IsPrivateFolder(g_private.native)) {
    g_private.native.clear();
    std::string tmp = Env("TMPDIR");
    // TMPDIR (or /tmp) is tried first, then XDG_RUNTIME_DIR. mkdtemp replaces the XXXXXX in place
    // and creates the folder with mode 0700.
    for (const std::string& base : {tmp.empty() ? std::string("/tmp") : tmp, Env("XDG_RUNTIME_DIR")}) {
      if (base.empty()) continue;
      std::string tmpl = base + (base.back() == '/' ? "" : "/") + "ludora-XXXXXX";
      if (::mkdtemp(tmpl.data())) {
        g_private.native = tmpl;
        g_private.owner = ::getpid();
        break;
      }
    }
  }
  return g_private.native.empty() ? std::string() : Folder(g_private.native);
}

bool IsPrivateTempFolder(const std::string& folder) {
  return !g_private.native.empty() && g_private.owner == ::getpid() &&
         IncludeTrailingPathDelimiter(folder) == Folder(g_private.native);
}

void RemovePrivateTempFolderIfEmpty() {
  if (g_private.native.empty() || g_private.owner != ::getpid()) return;
  // The folder is forgotten only when rmdir succeeds, so a folder still holding files stays in
  // use.
  if (::rmdir(g_private.native.c_str()) == 0) g_private.native.clear();
}

std::string DocumentsFolder() {
  std::string dir = Env("XDG_DOCUMENTS_DIR");
  if (dir.empty()) {
    // user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents"
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty()) config = Home() + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
      if (!line.starts_with("XDG_DOCUMENTS_DIR=")) continue;
      // The 18 characters skipped are "XDG_DOCUMENTS_DIR=". For example, "$HOME/Documents" in
      // quotes becomes Home() + "/Documents". The loop keeps reading, so the last matching line
      // wins.
      std::string v = line.substr(18);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      if (v.starts_with("$HOME")) v = Home() + v.substr(5);
      dir = v;
    }
  }
  // A configured folder that does not exist falls back to the home folder.
  if (dir.empty() || !DirectoryExistsNative(dir)) dir = Home();
  return Folder(dir);
}

std::string ProgramFilesFolder() { return "/usr/local/"; }

std::string LoggedOnUserName() {
  if (passwd* pw = ::getpwuid(::getuid())) return FromNativePath(pw->pw_name);
  return FromNativePath(Env("USER"));
}

}  // namespace ludora
