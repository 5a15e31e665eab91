// Data commands run by the engine itself: strings, files and folders, dates, registry, system
// information, mouse, Random. Each handler is set on its row of the command table here; rows
// without a handler go to the host, which reports them as not available on this system.
#include "script/actioneval.h"

namespace ludora {

void RegisterDataCommands(CommandTable& table) {
  // Not written yet: StrIns, StrDel, StrLen, SubStr, SearchStr, StrUpper, StrLower, StrReplace,
  // StrParse, the file and folder commands, ExtractFile, FileToVar, the registry commands,
  // Random, DateToNum, NumToDate, SystemInfo, SetMousePos, GetMousePos, ClickMouse, LoadIcon,
  // MCICommand.
  (void)table;
}

}  // namespace ludora
