/*
 * Reads the player's command line. A name ending in ".scr" sets a screen-saver mode, chosen from
 * the second character of the first parameter. The generic player takes its publication file from
 * a leading "/R file"; any other player is its own publication file. The remaining parameters are
 * joined by CR into the text that scripts see. The usage text and the answers to "--help" and
 * "--version" are built here too.
 */
#include "startup/command_line.h"

#include <cstdlib>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"

namespace ludora {

bool IsGenericPlayerName(std::string_view executable) {
  // A match with the extension dropped also counts, so "DEZada5" is found as well as
  // "DEZada5.exe".
  std::string name = ExtractFileName(executable);
  // On Linux the program usually has no extension.
  return AnsiSameText(name, kGenericPlayerName) || AnsiSameText(name, ChangeFileExt(kGenericPlayerName, ""));
}

std::optional<std::string> CommandLine::Switch(char letter) const {
  unsigned char want = AnsiUpperChar(static_cast<unsigned char>(letter));
  for (const auto& p : params) {
    // The first matching parameter wins. For 'K', "/kintro" gives "INTRO", while a bare "-K" gives
    // an empty string rather than nothing.
    if (p.size() >= 2 && (p[0] == '/' || p[0] == '-') && AnsiUpperChar(static_cast<unsigned char>(p[1])) == want)
      return AnsiUpperCase(std::string_view(p).substr(2));
  }
  return std::nullopt;
}

CommandLine ParseCommandLine(const std::string& executable, const std::vector<std::string>& params) {
  CommandLine cl;
  cl.executable = executable;
  cl.params = params;

  if (AnsiSameText(ExtractFileExt(executable), ".scr")) {
    // A lone "/" or no parameter at all falls to Configure.
    if (params.empty() || params[0].size() < 2) {
      cl.screenSaverMode = kScreenSaverConfigure;
    } else {
      // Only the letter after the first character decides the mode, so "-p" acts like "/P".
      switch (AnsiUpperChar(static_cast<unsigned char>(params[0][1]))) {
        case 'C': cl.screenSaverMode = kScreenSaverConfigureC; break;
        case 'P': cl.screenSaverMode = kScreenSaverPreview; break;
        case 'A': cl.screenSaverMode = kScreenSaverPassword; break;
        default: cl.screenSaverMode = kScreenSaverRun; break;
      }
      // strtoll gives 0 for a second parameter that is not a number.
      if ((cl.screenSaverMode == kScreenSaverPreview || cl.screenSaverMode == kScreenSaverPassword) &&
          params.size() >= 2)
        cl.screenSaverWindow = std::strtoll(params[1].c_str(), nullptr, 10);
    }
  }

  std::size_t skip = 0;
  cl.genericPlayer = IsGenericPlayerName(executable);
  if (cl.genericPlayer) {
    // "/R" counts only as the first parameter. Anywhere else it stays in the text and
    // publicationFile stays empty.
    if (params.size() >= 2 && AnsiSameText(params[0], "/R")) {
      cl.publicationFile = params[1];
      skip = 2;
    }
  } else {
    cl.publicationFile = executable;
  }
  for (std::size_t i = skip; i < params.size(); ++i) {
    // For example, {"/R","pub.dat","a","b"} gives the text "a\rb", with no leading CR.
    if (i > skip) cl.text += '\r';
    cl.text += params[i];
  }
  return cl;
}

std::string_view ProgramVersion() { return LUDORA_VERSION; }

std::string PlayerUsage(std::string_view executable) {
  const std::string name = ExtractFileName(executable);
  std::string text;
  if (IsGenericPlayerName(executable)) {
    text = "usage: " + name + " /R FILE [/Kpage] [/B] [ARGUMENT...]\n"
           "Plays the publication in FILE (made by ludora-tool pack).\n";
  } else {
    text = "usage: " + name + " [/Kpage] [/B] [ARGUMENT...]\n"
           "Plays the publication appended to this program (ludora-tool pack FOLDER OUT --player " + name +
           " makes such a program).\n";
  }
  text +=
      "  /Kpage     starts on that page (a number, else a name)\n"
      "  /B         prints without the print dialog\n"
      "  ARGUMENT   further parameters, which the publication's scripts see\n"
      "  --help     prints this text\n"
      "  --version  prints the version\n"
      "A program whose name ends in .scr is a screen saver: /S runs it, /C configures it, /P HANDLE\n"
      "shows its preview in that window.\n";
  return text;
}

std::optional<std::string> InfoSwitchText(std::string_view executable, const std::vector<std::string>& params) {
  // "--help" alongside any other parameter is passed on to the publication instead of answered.
  if (params.size() != 1) return std::nullopt;
  if (params[0] == "--help") return PlayerUsage(executable);
  if (params[0] == "--version")
    return ExtractFileName(executable) + " (Ludora 5 player) " + std::string(ProgramVersion()) + "\n";
  return std::nullopt;
}

}  // namespace ludora
