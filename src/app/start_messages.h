// Boxes that the player shows when it cannot start. Also written to standard error; when
// LUDORA_DIALOG_ANSWERS is set (unattended runs) the box is not shown.
#pragma once

#include <string>

namespace ludora {

// title and text are cp1252.
void ShowStartFailure(const std::string& title, const std::string& text);

}  // namespace ludora
