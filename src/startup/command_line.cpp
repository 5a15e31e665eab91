#include "startup/command_line.h"

#include <cstdlib>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"

namespace ludora {

bool IsGenericPlayerName(std::string_view executable) {
  std::string name = ExtractFileName(executable);
  // On Linux the program usually has no extension.
  return AnsiSameText(name, kGenericPlayerName) || AnsiSameText(name, ChangeFileExt(kGenericPlayerName, ""));
}

std::optional<std::string> CommandLine::Switch(char letter) const {
  unsigned char want = AnsiUpperChar(static_cast<unsigned char>(letter));
  for (const auto& p : params) {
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
    if (params.empty() || params[0].size() < 2) {
      cl.screenSaverMode = kScreenSaverConfigure;
    } else {
      switch (AnsiUpperChar(static_cast<unsigned char>(params[0][1]))) {
        case 'C': cl.screenSaverMode = kScreenSaverConfigureC; break;
        case 'P': cl.screenSaverMode = kScreenSaverPreview; break;
        case 'A': cl.screenSaverMode = kScreenSaverPassword; break;
        default: cl.screenSaverMode = kScreenSaverRun; break;
      }
      if ((cl.screenSaverMode == kScreenSaverPreview || cl.screenSaverMode == kScreenSaverPassword) &&
          params.size() >= 2)
        cl.screenSaverWindow = std::strtoll(params[1].c_str(), nullptr, 10);
    }
  }

  std::size_t skip = 0;
  cl.genericPlayer = IsGenericPlayerName(executable);
  if (cl.genericPlayer) {
    if (params.size() >= 2 && AnsiSameText(params[0], "/R")) {
      cl.publicationFile = params[1];
      skip = 2;
    }
  } else {
    cl.publicationFile = executable;
  }
  for (std::size_t i = skip; i < params.size(); ++i) {
    if (i > skip) cl.text += '\r';
    cl.text += params[i];
  }
  return cl;
}

}  // namespace ludora
