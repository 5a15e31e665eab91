// Pop-up windows: Balloon, StickyNote, PopUpImage, and the menu of choices behind Menu and
// MenuEx (bound with the dialogs).
#pragma once

#include <string>

namespace ludora {

class CommandTable;
class TWorkForm;

void RegisterPopUpCommands(CommandTable& t, TWorkForm& w);

// The menu of choices: items separated by "|", x and y in the main window's client area (-1
// centres), width below 1 fits the longest item, maxRows below 1 shows every item. The chosen
// item (1-based) or 0; count receives the number of items.
int ShowChoiceMenu(TWorkForm& w, int x, int y, const std::string& items, int width, int maxRows, int& count);

}  // namespace ludora
