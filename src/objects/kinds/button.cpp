/*
 * Implements the shared button behaviour: property loading, auto sizing from the caption, and the
 * press and release cycle that the mouse, Return, Enter, Space and hot keys all drive. PressAt
 * keeps the current state in savedState_ and shows the pressing look. Mouse moves switch between
 * that look and the saved state, and ReleaseAt picks the final state from the button style and
 * calls DoClick when the release is inside. A stand-alone button sends its click to the owner's
 * handler; any other runs its ClickAction script. Tab stops follow the host's marquee setting.
 */
#include "objects/kinds/button.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "objects/base/focus_rect.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "script/vars.h"

namespace ludora {

namespace buttonlook {

// Each pass draws a one-pixel ring inset by i, so a width of 2 gives two nested rings; the loop
// stops early once the inset rectangle has no area left.
void Frame3D(QPainter& p, const QRect& r, int width, QColor topLeft, QColor bottomRight) {
  for (int i = 0; i < width; ++i) {
    const QRect f = r.adjusted(i, i, -i, -i);
    if (f.width() <= 0 || f.height() <= 0) break;
    p.fillRect(QRect(f.left(), f.top(), f.width(), 1), topLeft);
    p.fillRect(QRect(f.left(), f.top(), 1, f.height()), topLeft);
    // QRect's bottom() and right() are the last pixels inside f, so the ring stays within the
    // rectangle.
    p.fillRect(QRect(f.left(), f.bottom(), f.width(), 1), bottomRight);
    p.fillRect(QRect(f.right(), f.top(), 1, f.height()), bottomRight);
  }
}

}  // namespace buttonlook

using namespace buttonlook;

// ---------------------------------------------------------------------------------------------
// TLudoraButton

TLudoraButton::TLudoraButton(QWidget* parent, int objType) : TLudoraObj(parent, objType) {}

// Returns true for the names handled here; any other name goes to TLudoraObj, whose answer is
// returned.
bool TLudoraButton::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "Alignment") alignment_ = v.i;
  else if (name == "AutoSize") SetAutoSize(v.i != 0);
  else if (name == "InitialState") initialState_ = std::clamp(v.i, 0, 2);
  else if (name == "HotKey") hotKey_ = v.i & 0xFFFF;
  else if (name == "VarName") {
    varName_ = v.s;
    // The name is stored before SetBinding is called with it.
    SetBinding(varName_);
  } else if (name == "UseXPTheme") SetUseXPTheme(v.i != 0);
  else if (name == "ClickAction") clickAction_ = v.s;
  else if (name == "StandAlone") standAlone_ = v.i != 0;
  else return TLudoraObj::SetProperty(name, v);
  return true;
}

void TLudoraButton::Loaded() {
  // The cursor is set only when a host exists.
  if (host_) setCursor(host_->ObjectCursor(kCursorHotSpot));
  if (autoSize_) DoAutoSize();
}

void TLudoraButton::SetUseXPTheme(bool v) {
  useXPTheme_ = v;
  update();
}

void TLudoraButton::SetAutoSize(bool v) {
  autoSize_ = v;
  if (v) DoAutoSize();
}

bool TLudoraButton::Themed() const { return useXPTheme_; }

// Without a host, the caption is prepared with no variables.
std::string TLudoraButton::Caption() const { return PrepareCaption(txt_, host_ ? &host_->vars() : nullptr); }

// Example: a caption measuring 40x15 with alignment 2 (box above caption) gives h = 15+13+4 = 32,
// so 43x35; any other alignment gives w = 40+17 = 57, so 60x18. Without a caption it is the box
// width by the height of "X". Each side is at least 13.
QSize TLudoraButton::AutoSizeExtent() const {
  const QFontMetrics fm(font_);
  const std::string caption = Caption();
  int w, h;
  if (!caption.empty()) {
    const QSize t = fm.size(kTextFlags, ToQString(caption));
    w = t.width();
    h = t.height();
    if (alignment_ == 2) h += kCheckBoxSize + kCheckBoxSpacing;
    else w += kCheckBoxSize + kCheckBoxSpacing;
  } else {
    w = kCheckBoxSize;
    h = fm.boundingRect(QLatin1Char('X')).height();
  }
  return QSize(std::max(13, w + 3), std::max(13, h + 3));
}

void TLudoraButton::DoAutoSize() { resize(AutoSizeExtent()); }

void TLudoraButton::FontChanged() {
  if (autoSize_) DoAutoSize();
}

// repaint draws at once instead of queuing, so the new look is on screen before any wait that
// follows (see KeyClick).
void TLudoraButton::SetState(int s) {
  if (s == state_) return;
  state_ = s;
  repaint();
}

void TLudoraButton::PressAt() {
  // Ignored while disabled or already pressed. Toggles and radios show 2 while pressing; push
  // buttons show 1.
  if (!isEnabled() || pressed_) return;
  pressed_ = true;
  savedState_ = state_;
  SetState(buttonStyle_ == bsToggle || buttonStyle_ == bsRadio ? 2 : 1);
}

void TLudoraButton::ReleaseAt(bool inside) {
  if (!pressed_) return;
  pressed_ = false;
  int s = savedState_;
  switch (buttonStyle_) {
    // Toggle: a release inside turns a checked button (1) off and any other state on; a release
    // outside restores the saved state.
    case bsToggle: s = inside ? (savedState_ == 1 ? 0 : 1) : savedState_; break;
    case bsRadio: s = inside ? 1 : savedState_; break;
    default: s = inside ? savedState_ : 0; break;
  }
  // Push buttons never stay at 1 after a release, so a saved 1 also ends as 0.
  if (buttonStyle_ != bsToggle && buttonStyle_ != bsRadio && s == 1) s = 0;
  SetState(s);
  // No click when the release is outside, or when a radio button that was already checked is
  // clicked again.
  if (inside && !(buttonStyle_ == bsRadio && savedState_ == 1)) DoClick();
}

void TLudoraButton::DoClick() {
  if (standAlone_ && OnOwnerClick) {
    OnOwnerClick();
    return;
  }
  RunObjectScript(clickAction_, objevent::kClick, 0);
}

void TLudoraButton::KeyClick(int waitMs) {
  if (!isEnabled()) return;
  PressAt();
  // The wait between press and release keeps the pressed look visible; HotKeyPressed waits 150 ms
  // and the keyboard click waits 100 ms.
  if (host_) host_->WaitMs(waitMs);
  ReleaseAt(true);
}

void TLudoraButton::HotKeyPressed() { KeyClick(150); }

void TLudoraButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) PressAt();
  e->accept();
}

void TLudoraButton::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_) return;
  const bool inside = rect().contains(e->position().toPoint());
  // Moving out of the button shows the saved state and moving back shows the pressing look again;
  // the release decides the outcome.
  SetState(inside ? (buttonStyle_ == bsToggle || buttonStyle_ == bsRadio ? 2 : 1) : savedState_);
}

void TLudoraButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) ReleaseAt(rect().contains(e->position().toPoint()));
}

void TLudoraButton::keyPressEvent(QKeyEvent* e) {
  // A keyboard click needs the host to show the marquee and the button to have the focus; any
  // other key, or any key without those, goes to the base handler.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && host_ &&
      host_->ShowMarquee() && hasFocus()) {
    KeyClick(100);
    e->accept();
    return;
  }
  TLudoraObj::keyPressEvent(e);
}

void TLudoraButton::UpdateTabStop() {
  const bool stop = host_ && host_->ShowMarquee() && OnVisiblePage();
  setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

void TLudoraButton::MouseEnter() { TLudoraObj::MouseEnter(); }
void TLudoraButton::MouseLeave() { TLudoraObj::MouseLeave(); }

void TLudoraButton::HandleMessage(const ObjMessage& m) {
  if (m.msg == OM_VARCHANGED && txt_.find('[') != std::string::npos &&
      AnsiUpperCase(txt_).find(m.text) != std::string::npos) {
    update();
    if (autoSize_) DoAutoSize();
  }
  if (m.msg == OM_INITIALIZE || m.msg == OM_REPOSITIONED) UpdateTabStop();
}

void TLudoraButton::DrawFocus(QPainter& p, const QRect& r) {
  // The rectangle is kept even when nothing is drawn.
  focusRect_ = r;
  if (!hasFocus() || !host_ || !host_->ShowMarquee() || r.isEmpty()) return;
  DrawFocusRect(p, r, false);
}

void TLudoraButton::DrawThemedIndicator(QPainter& p, const QRect& box, QStyle::PrimitiveElement element) {
  QStyleOptionButton opt;
  opt.initFrom(this);
  opt.rect = box;
  opt.state = isEnabled() ? QStyle::State_Enabled : QStyle::State_None;
  // State 1 shows the mark as on and state 2 as sunken; hovering adds the mouse-over look.
  opt.state |= state_ == 1 ? QStyle::State_On : QStyle::State_Off;
  if (state_ == 2) opt.state |= QStyle::State_Sunken;
  if (mouseInside_) opt.state |= QStyle::State_MouseOver;
  style()->drawPrimitive(element, &opt, &p, this);
}

}  // namespace ludora

namespace ludora {

bool TLudoraButton::SetCaptionText(const std::string& text) {
  SetTxt(text);
  if (autoSize_) DoAutoSize();
  update();
  return true;
}

}  // namespace ludora
