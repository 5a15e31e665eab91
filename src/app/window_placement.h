// The window placement kept under WINDOWREGKEY= (root\key\value holding
// "left,top,width,height,maximized"): read when the window opens, written when it closes.
#pragma once

class QWidget;

namespace ludora {

struct PublicationSettings;

void RestorePlacement(QWidget& window, const PublicationSettings& settings);
void SavePlacement(const QWidget& window, const PublicationSettings& settings);

}  // namespace ludora
