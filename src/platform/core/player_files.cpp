/*
 * Finds the folders that hold the player's own modules and data. ModuleFolders and DataFolders
 * each build a list of candidates: beside the program, in the installed layout relative to it,
 * then folders fixed by build macros. Existing then narrows that list to folders that exist, in
 * canonical form, each named once and in the original order. ProgramFolder comes from ProgramPath,
 * which reads /proc/self/exe, and falls back to "." when that link cannot be read. FirstFolderWith
 * picks the first folder of such a list that holds a given file.
 */
#include "platform/core/player_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace ludora {
namespace {

// Set by the build (src/CMakeLists.txt) for this file alone: paths relative to the program's
// folder once installed, the installed prefix's absolute folders, the package's, and the build
// folder.
#ifndef LUDORA_REL_MODULE_DIR
#define LUDORA_REL_MODULE_DIR "../lib/ludora/modules"
#endif
#ifndef LUDORA_REL_DATA_DIR
#define LUDORA_REL_DATA_DIR "../share/ludora"
#endif

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder with ".." and "." resolved and links followed, as far as it exists.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  // When resolving fails, the path is used as given.
  return ec ? path : p.string();
}

// Keeps the first of the candidates that name the same folder, and returns its canonical form
// instead of the text given; e.g. with the program in /usr/bin, "/usr/bin/../share/ludora" and
// "/usr/share/ludora" both become "/usr/share/ludora" and are listed once.
std::vector<std::string> Existing(const std::vector<std::string>& candidates) {
  std::vector<std::string> out, seen;
  for (const std::string& c : candidates) {
    if (!IsFolder(c)) continue;
    std::string key = Canonical(c);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    out.push_back(key);
  }
  return out;
}

}  // namespace

std::string ProgramPath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // On any error reading the link the result is empty, and ProgramFolder then uses ".".
  return ec ? std::string() : self.string();
}

std::string ProgramFolder() {
  const std::string self = ProgramPath();
  // With "." every relative candidate is resolved against the working folder instead of the
  // program's.
  if (self.empty()) return ".";
  return std::filesystem::path(self).parent_path().string();
}

std::vector<std::string> ModuleFolders(const std::string& programFolder) {
  // The macro is a string literal, so it joins "/" at compile time; e.g. "/opt/x/bin" +
  // "/../lib/ludora/modules".
  std::vector<std::string> c{programFolder + "/modules", programFolder + "/" LUDORA_REL_MODULE_DIR};
#ifdef LUDORA_INSTALLED_MODULE_DIR
  c.push_back(LUDORA_INSTALLED_MODULE_DIR);
#endif
#ifdef LUDORA_PACKAGE_MODULE_DIR
  c.push_back(LUDORA_PACKAGE_MODULE_DIR);
#endif
#ifdef LUDORA_BUILD_DIR
  c.push_back(LUDORA_BUILD_DIR "/modules");
#endif
  return Existing(c);
}

std::vector<std::string> DataFolders(const std::string& programFolder) {
  std::vector<std::string> c{programFolder, programFolder + "/" LUDORA_REL_DATA_DIR};
#ifdef LUDORA_INSTALLED_DATA_DIR
  c.push_back(LUDORA_INSTALLED_DATA_DIR);
#endif
#ifdef LUDORA_PACKAGE_DATA_DIR
  c.push_back(LUDORA_PACKAGE_DATA_DIR);
#endif
#ifdef LUDORA_BUILD_DIR
  c.push_back(LUDORA_BUILD_DIR);
#endif
  return Existing(c);
}

std::string FirstFolderWith(const std::vector<std::string>& folders, const std::string& file) {
  struct stat st {};
  for (const std::string& f : folders)
    if (::stat((f + "/" + file).c_str(), &st) == 0) return f;
  return {};
}

}  // namespace ludora
