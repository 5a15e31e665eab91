// Where the player's own files are: its modules (the media, web and JavaScript engines) and its
// data (the Flash player's files). They are looked for, in order,
//   1. beside the program (the build folder's layout: modules/, flash-player/),
//   2. in the installed layout relative to the program (bin/../lib/<multiarch>/ludora/modules,
//      bin/../share/ludora), so that an installed tree can be moved whole,
//   3. in the installed layout of the prefix the player was configured for, then in the
//      package's (/usr/lib/<multiarch>/ludora/modules, /usr/share/ludora), so that a
//      publication packed into a stand-alone program finds them wherever that program was
//      copied on a machine that has the player installed,
//   4. in the folder the player was built into (not for the package's own player).
// Folders that do not exist are left out; the same folder is named once.
#pragma once

#include <string>
#include <vector>

namespace ludora {

// The running program's file and folder (from /proc/self/exe), without a trailing slash.
std::string ProgramPath();
std::string ProgramFolder();

// Folders that may hold the modules (libludora_NAME.so), in order.
std::vector<std::string> ModuleFolders(const std::string& programFolder);
// Folders that may hold the player's data (flash-player/...), in order.
std::vector<std::string> DataFolders(const std::string& programFolder);

// The first folder of a list that holds that file, else empty.
std::string FirstFolderWith(const std::vector<std::string>& folders, const std::string& file);

// The Debian package that brings the player's files, named by a program that misses them.
inline constexpr const char* kPlayerPackageName = "ludora";

}  // namespace ludora
