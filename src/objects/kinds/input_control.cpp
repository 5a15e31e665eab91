/*
 * Gives input objects one inner Qt control that fills the area inside the outline and takes its
 * colours and font from the object. The object passes focus, enabled state and its hot key on to
 * that control. SetInner must be called first, since until then every method that touches inner_
 * does nothing. Changes to font, fill, line and size each restyle the control, lay it out again,
 * or both.
 */
#include "objects/kinds/input_control.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QMouseEvent>
#include <QPalette>

#include "pages/qt/colors.h"
#include "platform/core/ansi.h"

namespace ludora {

bool TLudoraInputObj::SetProperty(std::string_view name, const PropValue& v) {
  // Stores the variable name and binds the object to it.
  if (name == "VarName") {
    varName_ = v.s;
    SetBinding(varName_);
  } else if (name == "HotKey") hotKey_ = v.i & 0xFFFF;
  else if (name == "ChangeAction") changeAction_ = v.s;
  else if (name == "UseXPTheme") {
    useXPTheme_ = v.i != 0;
    StyleInner();
  } else return TLudoraObj::SetProperty(name, v);
  return true;
}

void TLudoraInputObj::HotKeyPressed() {
  if (inner_ && inner_->isEnabled()) inner_->setFocus(Qt::ShortcutFocusReason);
}

bool TLudoraInputObj::IsBoundVariable(const std::string& upperRef) const {
  return !varName_.empty() && AnsiSameText(varName_, upperRef);
}

void TLudoraInputObj::SetInner(QWidget* w) {
  inner_ = w;
  if (auto* f = qobject_cast<QFrame*>(w)) f->setFrameShape(QFrame::NoFrame);
  w->setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(w);
  StyleInner();
  LayoutInner();
  w->show();
}

void TLudoraInputObj::StyleInner() {
  if (!inner_) return;
  QPalette pal = inner_->palette();
  const QColor fill = ColorToQColor(fillColor_), text = ColorToQColor(fontColor_);
  // With the XP theme on, the style's own colours stay and the background is not filled.
  if (!useXPTheme_) {
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) pal.setColor(role, fill);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) pal.setColor(role, text);
  }
  // With the focus gone, the selection takes the base and text colours, so it cannot be seen.
  if (HidesSelection()) {
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Inactive, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Inactive, QPalette::Text));
  }
  inner_->setPalette(pal);
  inner_->setAutoFillBackground(!useXPTheme_);
  inner_->setFont(font_);
  // A scroll area paints its text on its viewport, so the viewport needs the palette too.
  if (auto* s = qobject_cast<QAbstractScrollArea*>(inner_)) s->viewport()->setPalette(pal);
}

QRect TLudoraInputObj::ClientRect() const {
  // Negative widths count as 0: a line width of 2 on a 100 by 30 object gives 96 by 26 at (2, 2).
  const int lw = std::max(0, lineWidth_);
  return rect().adjusted(lw, lw, -lw, -lw);
}

void TLudoraInputObj::LayoutInner() {
  if (inner_) inner_->setGeometry(ClientRect());
}

void TLudoraInputObj::UpdateTabStop() {
  // Off the visible page, Tab cannot reach the control, but a click still gives it the focus.
  if (inner_) inner_->setFocusPolicy(OnVisiblePage() ? Qt::StrongFocus : Qt::ClickFocus);
}

void TLudoraInputObj::FontChanged() {
  StyleInner();
  LayoutInner();
}
void TLudoraInputObj::FillChanged() { StyleInner(); }
void TLudoraInputObj::LineChanged() { LayoutInner(); }

void TLudoraInputObj::SetEnabledState(bool v) {
  TLudoraObj::SetEnabledState(v);
  if (inner_) inner_->setEnabled(v);
}

void TLudoraInputObj::resizeEvent(QResizeEvent* e) {
  TLudoraObj::resizeEvent(e);
  LayoutInner();
}

void TLudoraInputObj::mousePressEvent(QMouseEvent* e) {
  // A click on the object (its outline) gives the focus to the control.
  if (inner_ && inner_->isEnabled()) inner_->setFocus(Qt::MouseFocusReason);
  TLudoraObj::mousePressEvent(e);
}

}  // namespace ludora
