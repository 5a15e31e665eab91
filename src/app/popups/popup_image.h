// The picture of PopUpImage: shown at its own size, optionally drawn over what the screen showed
// beneath it with one of the page transitions ("Transparent" also lets the picture's automatic
// transparent colour show the screen through).
#pragma once

#include <QImage>
#include <string>

#include "app/popups/popup_palette.h"

namespace ludora {

class TPopUpImage : public TPopUpPalette {
  Q_OBJECT
 public:
  // picture: the decoded picture (not null); transparent: its bottom-left colour is see-through.
  TPopUpImage(QWidget* owner, const QImage& picture, bool transparent);
  // Shows the window at its place and draws the picture with the effect (a transition name) at
  // that speed; an empty or unknown effect draws it at once.
  void Reveal(const std::string& effect, int speed);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage picture_;
  QImage shown_;  // what the window shows (the screen beneath during an effect)
};

}  // namespace ludora
