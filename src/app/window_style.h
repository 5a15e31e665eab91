// The window in the author's style: frame and buttons, full screen or screen-sized, shaped,
// position on the screen, the placement kept under WINDOWREGKEY= (root\\key\\value holding
// "left,top,width,height,maximized") read when the window opens and written when it closes.
#pragma once

class QMainWindow;
class QScrollArea;
class QWidget;

namespace ludora {

struct PublicationSettings;

// Window flags, background, size and position for WINDOWSTYLE= 0 to 3, then the saved placement.
void ApplyWindowStyle(QMainWindow& window, QScrollArea& scroll, QWidget& pageArea, const PublicationSettings& settings,
                      bool hasMainMenu);
// The shaped window: the SHAPEFILE= picture's alpha channel, or its pixels other than
// SHAPETRANSCOLOR=, make the window's region; the client takes the picture's size.
void ApplyWindowShape(QMainWindow& window, const PublicationSettings& settings);

void RestorePlacement(QWidget& window, const PublicationSettings& settings);
void SavePlacement(const QWidget& window, const PublicationSettings& settings);

}  // namespace ludora
