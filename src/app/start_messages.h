// Boxes that the player shows when it cannot start. Also written to standard error; when
// LUDORA_DIALOG_ANSWERS is set (unattended runs) the box is not shown.
#pragma once

#include <string>

namespace ludora {

// title and text are cp1252.
void ShowStartFailure(const std::string& title, const std::string& text);

// A termination signal while the player starts: the box of the start that is up (a failure's,
// the start password's) is closed as if cancelled, and a failure's box that would come later is
// not shown, so that the player ends at once.
void EndStartBox();

}  // namespace ludora
