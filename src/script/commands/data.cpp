// Data commands run by the engine itself: strings, files and folders, dates, registry, system
// information, mouse, media control strings and icons. Each category file sets the handler on
// its rows of the command table; the mouse, media control and icon go through the services.
#include "script/commands/data.h"

#include "platform/core/ansi.h"
#include "script/errorcodes.h"
#include "script/host.h"

namespace ludora {

void RegisterDataCommands(CommandTable& table) {
  RegisterStringCommands(table);
  RegisterDateCommands(table);
  RegisterFileCommands(table);
  RegisterRegistryCommands(table);
  RegisterSystemCommands(table);
}

namespace data {

void SetErrorCode(TActionEval& e, int code) { e.vars().SetLastError(ErrorCodeText(code)); }

std::string PubDir(TActionEval& e) { return e.vars().ReadBuiltin(kBiPubDir); }

std::string DataPath(TActionEval& e, std::string_view name) {
  return ResolveDataPath(name, PubDir(e), e.vars().ReadBuiltin(kBiPubDrive));
}

WaitFunction HostWait(TActionEval& e) {
  ScriptHost* host = &e.engine().host();
  return [host](int ms) { host->Wait(-ms, false, [] { return false; }); };
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  if (from.empty()) return std::string(text);
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace data
}  // namespace ludora
