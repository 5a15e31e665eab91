// Commands of the player's dialogs: AlertBox, MessageBox, InputBox and Exit (its question).
#pragma once

namespace ludora {

class CommandTable;
class TWorkForm;

void RegisterDialogCommands(CommandTable& table, TWorkForm& window);

}  // namespace ludora
