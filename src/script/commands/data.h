// Shared by the data command files (strings, dates, files, registry, system): each registers
// its handlers; RegisterDataCommands calls them all.
#pragma once

#include <string>
#include <string_view>

#include "script/actioneval.h"
#include "script/datafiles.h"

namespace ludora {

void RegisterStringCommands(CommandTable& table);
void RegisterDateCommands(CommandTable& table);
void RegisterFileCommands(CommandTable& table);
void RegisterRegistryCommands(CommandTable& table);
void RegisterSystemCommands(CommandTable& table);

namespace data {

// [LastError] gets the message of a classic error number ("" for 0).
void SetErrorCode(TActionEval& e, int code);
// The data file rule applied with the publication's folder and drive.
std::string DataPath(TActionEval& e, std::string_view name);
// The publication folder, ending with a separator.
std::string PubDir(TActionEval& e);
// Waits between the tries of a file update (the host's wait, without handling events).
WaitFunction HostWait(TActionEval& e);
// Every occurrence of from replaced by to (exact comparison).
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace data
}  // namespace ludora
