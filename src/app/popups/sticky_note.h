// The sticky note of StickyNote: a flat note in the tool-tip colour with a shadow to the right
// and below.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "app/popups/popup_palette.h"

namespace ludora {

class TLudoraStickyNote : public TPopUpPalette {
  Q_OBJECT
 public:
  TLudoraStickyNote(QWidget* owner, const QString& caption, const QFont& font);

  int ShadowSize = 5;
  QColor BackgroundColor;  // the system's tool-tip background
  int XOffset = 8;
  int YOffset = 8;
  Qt::Alignment Alignment = Qt::AlignLeft;

  // The window's size for that screen width: the text's width + 2 x XOffset (narrowed to the
  // screen's width minus the shadow minus 10, the text then wrapping) and the shadow.
  QSize NoteSize(int screenWidth);
  // At the point (global), kept on its screen.
  void PlaceAt(const QPoint& topLeft);
  bool wraps() const { return wrap_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString caption_;
  bool wrap_ = false;
};

}  // namespace ludora
