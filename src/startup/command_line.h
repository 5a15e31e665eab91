// The command line: switches, the screen-saver mode, the generic player and its publication
// file, and the command-line text that scripts see.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ludora {

inline constexpr std::string_view kGenericPlayerName = "DEZada5.exe";
inline constexpr std::string_view kGenericPlayerTitle = "Ludora 5 Player";
inline constexpr std::string_view kNotAnApplicationText =
    "Ce n'est pas une application ! Essayez un autre fichier EXE.";

enum ScreenSaverMode {
  kNotScreenSaver = 0,
  kScreenSaverConfigure = 1,   // no parameter, or a first parameter shorter than 2 characters
  kScreenSaverConfigureC = 2,  // "/C"
  kScreenSaverRun = 3,         // "/S" or any other letter
  kScreenSaverPreview = 4,     // "/P" with a window handle
  kScreenSaverPassword = 5,    // "/A" with a window handle
};

struct CommandLine {
  std::string executable;           // the player's own file (cp1252)
  std::vector<std::string> params;  // cp1252
  int screenSaverMode = kNotScreenSaver;
  long long screenSaverWindow = 0;  // modes 4 and 5: the handle in the second parameter
  bool genericPlayer = false;
  // The file that holds the publication; empty when the generic player was given none.
  std::string publicationFile;
  // The parameters joined by CR, without the generic player's "/R file".
  std::string text;

  // The value of a switch ("/X" or "-X", any position): the rest of the parameter from its
  // third character on, upper-cased. Nothing when the switch is absent.
  std::optional<std::string> Switch(char letter) const;
};

bool IsGenericPlayerName(std::string_view executable);
CommandLine ParseCommandLine(const std::string& executable, const std::vector<std::string>& params);

// The version of the player and of ludora-tool.
std::string_view ProgramVersion();
// How the player of that file name (the generic player when IsGenericPlayerName) is started.
std::string PlayerUsage(std::string_view executable);
// "--help" or "--version" as the only parameter: the text to print on standard output before
// the program ends, without a window; nothing for any other command line (a publication's own
// parameters, "/R file"...).
std::optional<std::string> InfoSwitchText(std::string_view executable, const std::vector<std::string>& params);

}  // namespace ludora
