// Commands that run and control other programs. Built so far: RunLudora.
#pragma once

namespace ludora {

class CommandTable;
class TWorkForm;

void RegisterApplicationCommands(CommandTable& table, TWorkForm& window);

}  // namespace ludora
