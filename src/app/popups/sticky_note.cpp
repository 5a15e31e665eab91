/*
 * A tooltip-coloured note with a drop shadow. NoteSize measures the caption and decides whether it
 * wraps. PlaceAt sizes and positions the window and masks it to the note plus its shadow.
 * paintEvent draws the shadow, the note and the caption, using the same wrap decision.
 */
#include "app/popups/sticky_note.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <QToolTip>

#include <algorithm>

namespace ludora {

TLudoraStickyNote::TLudoraStickyNote(QWidget* owner, const QString& caption, const QFont& font)
    : TPopUpPalette(owner), BackgroundColor(QToolTip::palette().color(QPalette::ToolTipBase)), caption_(caption) {
  setFont(font);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TLudoraStickyNote::NoteSize(int screenWidth) {
  QFontMetrics fm(font());
  QSize text = fm.size(0, caption_);
  int w = text.width() + 2 * XOffset;
  // The note may be no wider than the screen less the shadow and 10 pixels, and never less than
  // 25.
  int widest = std::max(25, screenWidth - ShadowSize - 10);
  wrap_ = w > widest;
  if (wrap_) {
    w = widest;
    // Wrapped text is measured at the note's inner width, using the same flag that paintEvent
    // uses.
    text = fm.boundingRect(QRect(0, 0, w - 2 * XOffset, 1 << 20), Qt::TextWordWrap, caption_).size();
  }
  // The size includes the shadow on the right and at the bottom.
  return QSize(w + ShadowSize, text.height() + 2 * YOffset + ShadowSize);
}

void TLudoraStickyNote::PlaceAt(const QPoint& topLeft) {
  QRect area = WorkAreaAt(topLeft);
  QRect r(topLeft, NoteSize(area.width()));
  setGeometry(ClampToArea(r, area));
  // The note and its shadow; the two corners beside the shadow show what lies beneath.
  QRegion shape(0, 0, width() - ShadowSize, height() - ShadowSize);
  // The union of the note and its offset shadow leaves out the top-right and bottom-left corners,
  // so those corners show what lies beneath.
  shape += QRegion(ShadowSize, ShadowSize, width() - ShadowSize, height() - ShadowSize);
  setMask(shape);
}

void TLudoraStickyNote::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width() - ShadowSize, h = height() - ShadowSize;
  // The shadow is drawn first and the note is painted over it.
  p.fillRect(QRect(ShadowSize, ShadowSize, w, h), QColor(64, 64, 64));
  p.fillRect(QRect(0, 0, w, h), BackgroundColor);
  p.setPen(QColor(128, 128, 128));
  p.drawRect(0, 0, w - 1, h - 1);
  p.setPen(QColor(0, 0, 0));
  p.drawText(QRect(XOffset, YOffset, w - 2 * XOffset, h - 2 * YOffset),
             Alignment | Qt::AlignTop | (wrap_ ? Qt::TextWordWrap : 0), caption_);
}

}  // namespace ludora
