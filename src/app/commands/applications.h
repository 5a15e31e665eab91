// Commands that run and control other programs: Run, DOSCommand, RunInRectangle,
// ExecuteAddOn, the table of programs the publication started, CloseApp, IsAppRunning, the
// window commands, SendKeys, and RunLudora.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/processes.h"

namespace ludora {

class CommandTable;
class TWorkForm;

// The programs started by the publication; closed with it.
class ApplicationTable;

void RegisterApplicationCommands(CommandTable& table, TWorkForm& window);

// The publication closes: hosted programs end, every entry is dropped without writing
// variables.
void CloseApplications(TWorkForm& window);

// The keys of SendKeys as steps to type. Characters above 127 are typed as themselves (the
// system's keypad codes for them are not needed here). error: 0, or the script error of a key
// that cannot be typed (-13) or of a "{" without its "}" (-14).
std::vector<KeyAction> ParseSendKeys(std::string_view keys, int& error);

// A parameter text split as a command line: blanks separate arguments, double quotes group
// them (a doubled or backslashed quote inside stands for a quote); nothing else is special.
std::vector<std::string> SplitCommandLine(std::string_view text);

}  // namespace ludora
