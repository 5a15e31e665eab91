#include "platform/core/system_folders.h"

#include <pwd.h>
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

std::string Home() {
  std::string h = Env("HOME");
  if (h.empty())
    if (passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir;
  return h.empty() ? "/" : h;
}

std::string Folder(const std::string& native) { return IncludeTrailingPathDelimiter(FromNativePath(native)); }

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
      std::string v = line.substr(18);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      if (v.starts_with("$HOME")) v = Home() + v.substr(5);
      dir = v;
    }
  }
  if (dir.empty() || !DirectoryExistsNative(dir)) dir = Home();
  return Folder(dir);
}

std::string ProgramFilesFolder() { return "/usr/local/"; }

std::string LoggedOnUserName() {
  if (passwd* pw = ::getpwuid(::getuid())) return FromNativePath(pw->pw_name);
  return FromNativePath(Env("USER"));
}

}  // namespace ludora
