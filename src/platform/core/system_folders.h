// The Windows folders that publications ask for, mapped onto places of a Linux desktop. Every
// folder is returned as cp1252 text ending with "/".
//   Windows folder, system folder -> the player's per-user data folder ($XDG_DATA_HOME/ludora)
//   temporary folder              -> $TMPDIR or /tmp
//   documents folder              -> the XDG documents folder, else the home folder
//   program files                 -> /usr/local
#pragma once

#include <string>

namespace ludora {

std::string WindowsFolder();
std::string SystemFolder();
std::string TempFolder();
std::string DocumentsFolder();
std::string ProgramFilesFolder();
// The logged-on user's name, or empty when it cannot be read.
std::string LoggedOnUserName();

}  // namespace ludora
