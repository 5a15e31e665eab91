/*
 * Keeps a radio button and its named variable in step. A click while the button is down stores its
 * caption in the variable. Initialisation applies the initial state and sets or clears the
 * variable. Variable-change messages turn the button on exactly when the variable holds its
 * caption.
 */
#include "objects/kinds/radio_button.h"

#include <QPainter>

#include "platform/core/ansi.h"
#include "script/vars.h"

namespace ludora {

using namespace buttonlook;

TLudoraRadioBtn::TLudoraRadioBtn(QWidget* parent) : TLudoraCheckBox(parent, 13) { buttonStyle_ = bsRadio; }

void TLudoraRadioBtn::DoClick() {
  // The variable is set from state_ as it stands before the base click handling runs.
  if (state_ == 1 && !varName_.empty() && host_) host_->vars().SetVariable(varName_, Caption());
  TLudoraButton::DoClick();
}

void TLudoraRadioBtn::HandleMessage(const ObjMessage& m) {
  if (m.msg == OM_INITIALIZE) {
    TLudoraButton::HandleMessage(m);
    SetState(initialState_);
    if (!varName_.empty() && host_) {
      // A button that starts down claims the variable. On a restart, a button that starts up
      // empties it.
      if (initialState_ == ldbsDown) host_->vars().SetVariable(varName_, Caption());
      else if (host_->IsRestarting()) host_->vars().SetVariable(varName_, "");
    }
    return;
  }
  TLudoraButton::HandleMessage(m);
  if (m.msg != OM_VARCHANGED || !host_) return;
  // A change to this button's own variable sets it down when the value equals the caption,
  // ignoring case, and up otherwise. If the caption text contains a bracketed name that was
  // changed, a button that is down stores its caption again.
  if (!varName_.empty() && AnsiSameText(varName_, m.text))
    SetState(AnsiSameText(Caption(), host_->vars().ExpandText(varName_)) ? 1 : 0);
  else if (state_ == 1 && !varName_.empty() && txt_.find('[') != std::string::npos &&
           AnsiUpperCase(txt_).find(m.text) != std::string::npos)
    host_->vars().SetVariable(varName_, Caption());
}

void TLudoraRadioBtn::DrawBox(QPainter& p, const QRect& box) {
  if (Themed()) {
    DrawThemedIndicator(p, box, QStyle::PE_IndicatorRadioButton);
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF c = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(QColor(kShadow), 1));
  // The circle is grey when the mouse is over the button or it is disabled. The dot is inset 4
  // pixels and greyed when disabled.
  p.setBrush(state_ == 2 || !isEnabled() ? QColor(0xC0, 0xC0, 0xC0) : QColor(kWhite));
  p.drawEllipse(c);
  if (state_ == 1) {
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(0, 0, 0) : QColor(kShadow));
    p.drawEllipse(QRectF(box).adjusted(4, 4, -4, -4));
  }
  p.restore();
}

}  // namespace ludora
