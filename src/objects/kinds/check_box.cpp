/*
 * Gives the check box its behaviour on top of TLudoraButton: the constructor selects toggle style,
 * the box at the left and transparency. A click stores "Checked" or an empty string in the bound
 * variable before the shared click handling runs the script. A change of that variable sets the
 * tick from whether its expanded text reads as true. Drawing places the box and caption by
 * alignment, then draws the box either themed or as a classic sunken frame with a tick drawn line
 * by line.
 */
#include "objects/kinds/check_box.h"

#include <QPainter>

#include "pages/qt/colors.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "script/vars.h"

namespace ludora {

using namespace buttonlook;

TLudoraCheckBox::TLudoraCheckBox(QWidget* parent, int objType) : TLudoraButton(parent, objType) {
  buttonStyle_ = bsToggle;
  alignment_ = 1;
  isTransparent_ = true;
}

void TLudoraCheckBox::DoClick() {
  // ReleaseAt has already set the new state, so state_ 1 here means the click checked the box, and
  // the script run next sees the updated variable.
  if (!varName_.empty() && host_) host_->vars().SetVariable(varName_, state_ == 1 ? "Checked" : "");
  TLudoraButton::DoClick();
}

void TLudoraCheckBox::HandleMessage(const ObjMessage& m) {
  TLudoraButton::HandleMessage(m);
  if (m.msg == OM_INITIALIZE) {
    SetState(initialState_);
    if (!varName_.empty() && host_) {
      // The variable is written only for a box that starts checked, or cleared on a restart; in
      // any other case it keeps its value.
      if (initialState_ == ldbsDown) host_->vars().SetVariable(varName_, "Checked");
      else if (host_->IsRestarting()) host_->vars().SetVariable(varName_, "");
    }
  } else if (m.msg == OM_VARCHANGED && !varName_.empty() && AnsiSameText(varName_, m.text) && host_) {
    // The variable name matches regardless of case; its expanded text reading as true gives 1,
    // anything else 0.
    SetState(IsTrueText(host_->vars().ExpandText(varName_)) ? 1 : 0);
  }
}

void TLudoraCheckBox::DrawBox(QPainter& p, const QRect& box) {
  if (Themed()) {
    DrawThemedIndicator(p, box, QStyle::PE_IndicatorCheckBox);
    return;
  }
  // The classic frame control: a sunken box, white (grey when pushed or inactive), a tick.
  const bool inactive = !isEnabled();
  // The box is grey while pressing (state 2) or when disabled.
  p.fillRect(box, state_ == 2 || inactive ? QColor(0xC0, 0xC0, 0xC0) : QColor(kWhite));
  Frame3D(p, box, 1, QColor(kShadow), QColor(kWhite));
  // Two nested rings: shadow over white outside, black over light grey inside, which gives the
  // sunken look.
  Frame3D(p, box.adjusted(1, 1, -1, -1), 1, QColor(0, 0, 0), QColor(0xC0, 0xC0, 0xC0));
  if (state_ == 1) {
    p.save();
    // Antialiasing is turned off so the one-pixel strokes of the tick land on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(inactive ? QColor(kShadow) : QColor(0, 0, 0), 1));
    const int x = box.left() + 3, y = box.top() + 5;
    // With the box at (0,0), x = 3 and y = 5: three 3-pixel strokes step down to the right in
    // columns 3 to 5, then four strokes step up to the right in columns 6 to 9, drawing the tick.
    for (int i = 0; i < 3; ++i) p.drawLine(x + i, y + i, x + i, y + i + 2);
    for (int i = 0; i < 4; ++i) p.drawLine(x + 3 + i, y + 1 - i, x + 3 + i, y + 3 - i);
    p.restore();
  }
}

void TLudoraCheckBox::DrawShape(QPainter& p) {
  const QRect r = rect();
  const QString caption = ToQString(Caption());
  const QFontMetrics fm(font_);
  const QSize t = caption.isEmpty() ? QSize(0, 0) : fm.size(kTextFlags, caption);
  const int gap = caption.isEmpty() ? 0 : kCheckBoxSpacing;
  QRect box, text;
  // Alignment 2 stacks the box above the caption, both centred; 4 puts the box at the right edge
  // with the caption to its left; any other value puts the box at the left. With no caption the
  // gap is 0.
  if (alignment_ == 2) {
    const int total = kCheckBoxSize + gap + t.height();
    const int top = (r.height() - total) / 2;
    box = QRect((r.width() - kCheckBoxSize) / 2, top, kCheckBoxSize, kCheckBoxSize);
    text = QRect((r.width() - t.width()) / 2, top + kCheckBoxSize + gap, t.width(), t.height());
  } else {
    const int by = (r.height() - kCheckBoxSize) / 2;
    const int ty = (r.height() - t.height()) / 2;
    if (alignment_ == 4) {
      box = QRect(r.width() - kCheckBoxSize, by, kCheckBoxSize, kCheckBoxSize);
      text = QRect(box.left() - gap - t.width(), ty, t.width(), t.height());
    } else {
      box = QRect(0, by, kCheckBoxSize, kCheckBoxSize);
      text = QRect(kCheckBoxSize + gap, ty, t.width(), t.height());
    }
  }
  DrawBox(p, box);
  if (!caption.isEmpty()) {
    p.setFont(font_);
    if (!isEnabled()) {
      // A disabled caption is drawn in white one pixel down and right, then in shadow grey on top,
      // which gives an engraved look.
      p.setPen(QColor(kWhite));
      p.drawText(text.translated(1, 1), Qt::AlignLeft | kTextFlags, caption);
      p.setPen(QColor(kShadow));
    } else {
      p.setPen(ColorToQColor(fontColor_));
    }
    p.drawText(text, Qt::AlignLeft | kTextFlags, caption);
  }
  DrawFocus(p, text.adjusted(-1, -1, 1, 1));
}

}  // namespace ludora
