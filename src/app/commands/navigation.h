// Commands of the page navigation: the GotoPage family, ReturnToPage and the slide show.
#pragma once

namespace ludora {

class CommandTable;
class PageNavigator;

void RegisterNavigationCommands(CommandTable& table, PageNavigator& navigator);

}  // namespace ludora
