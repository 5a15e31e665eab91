/*
 * A slider that the object draws itself: a track and a thumb, each either a plain rectangle or a
 * picture, with an integer value held between minimum and maximum. The value moves by scripts
 * (SetValue, SetMinimum, SetMaximum, the bound variable through OM_VARCHANGED), by dragging the
 * thumb, or by clicks beside the thumb that step by one. During a drag, each new value writes the
 * variable and runs ChangingAction at once. On release, the change event follows (the variable
 * plus ChangeAction, or OnChange), but only if the value differs from where the press began.
 */
#include "objects/kinds/track_bar.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "objects/base/kind_commands.h"
#include "pages/qt/colors.h"
#include "platform/core/ansi.h"
#include "platform/qt/picture.h"
#include "script/mathparser.h"
#include "script/vars.h"

namespace ludora {

namespace {

// Event codes passed with the runs of ChangeAction and ChangingAction.
inline constexpr int kTrackBarChange = 17;
inline constexpr int kTrackBarChanging = 22;

// Nearest integer, halves to the even neighbour.
long long RoundEven(double v) { return static_cast<long long>(std::nearbyint(v)); }

}  // namespace

TLudoraTrackBar::TLudoraTrackBar(QWidget* parent) : TLudoraObj(parent, 16) {
  // Always transparent: the page shows around the track and the thumb.
  isTransparent_ = true;
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool TLudoraTrackBar::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "Orientation") orientation_ = v.i == 1 ? slVertical : slHoriz;
  else if (name == "Minimum") minimum_ = v.i;
  else if (name == "Maximum") maximum_ = v.i;
  else if (name == "InitialValue") initialValue_ = v.i;
  else if (name == "VarName") {
    varName_ = v.s;
    SetBinding(varName_);
  } else if (name == "ThumbWidth") thumbWidth_ = std::max(0, v.i);
  else if (name == "ThumbHeight") thumbHeight_ = std::max(0, v.i);
  else if (name == "TrackWidth") trackWidth_ = std::max(0, v.i);
  else if (name == "TrackHeight") trackHeight_ = std::max(0, v.i);
  else if (name == "ThumbImageFile") thumbImageFile_ = v.s;
  else if (name == "TrackImageFile") trackImageFile_ = v.s;
  else if (name == "ThumbTransColor") thumbTransColor_ = static_cast<std::uint32_t>(v.i);
  else if (name == "TrackTransColor") trackTransColor_ = static_cast<std::uint32_t>(v.i);
  else if (name == "ChangeAction") changeAction_ = v.s;
  else if (name == "ChangingAction") changingAction_ = v.s;
  else return TLudoraObj::SetProperty(name, v);
  return true;
}

void TLudoraTrackBar::Loaded() {
  // A value set before loading is clamped once the range is known.
  value_ = Clamped(value_);
  LoadPictures();
  if (host_) setCursor(host_->ObjectCursor(kCursorHotSpot));
}

void TLudoraTrackBar::LoadPictures() {
  if (!host_) return;
  // A picture that loads replaces the image and overwrites the matching width and height with its
  // own size; a missing or empty picture keeps the plain rectangle and the sizes that were set.
  auto load = [this](const std::string& file, std::uint32_t trans, QImage& out, int& w, int& h) {
    if (file.empty()) return;
    auto pic = host_->LoadPicture(Expanded(file));
    if (!pic || pic->isNull()) return;
    out = pic->WithTransparency(PictureTransColor(trans));
    w = pic->width();
    h = pic->height();
  };
  load(trackImageFile_, trackTransColor_, trackImage_, trackWidth_, trackHeight_);
  load(thumbImageFile_, thumbTransColor_, thumbImage_, thumbWidth_, thumbHeight_);
}

// E.g. with range 0..100, 150 gives 100 and -5 gives 0; with minimum 10 and maximum 5, every value
// gives 10.
int TLudoraTrackBar::Clamped(long long v) const {
  // A maximum below the minimum leaves the value at the minimum.
  return static_cast<int>(std::max<long long>(minimum_, std::min<long long>(v, maximum_)));
}

QRect TLudoraTrackBar::TrackRect() const {
  // The track is centred across the bar and runs its full length.
  if (orientation_ == slVertical) return QRect((width() - trackWidth_) / 2, 0, trackWidth_, height());
  return QRect(0, (height() - trackHeight_) / 2, width(), trackHeight_);
}

QRect TLudoraTrackBar::ThumbRect() const {
  // frac is the value's place in the range, 0 at minimum and 1 at maximum; an empty or inverted
  // range puts the thumb at the start. Vertically the minimum is at the bottom. E.g. width 110,
  // thumb 10, range 0..100, value 50 gives left = round(0.5 * 100) = 50.
  const double range = static_cast<double>(maximum_) - minimum_;
  const double frac = range > 0 ? (static_cast<double>(value_) - minimum_) / range : 0.0;
  if (orientation_ == slVertical) {
    const int bottom = height() - static_cast<int>(RoundEven(frac * (height() - thumbHeight_)));
    return QRect((width() - thumbWidth_) / 2, bottom - thumbHeight_, thumbWidth_, thumbHeight_);
  }
  const int left = static_cast<int>(RoundEven(frac * (width() - thumbWidth_)));
  return QRect(left, (height() - thumbHeight_) / 2, thumbWidth_, thumbHeight_);
}

// Inverse of ThumbRect: pos over the thumb's travel gives a fraction of the range. Vertically pos
// counts from the top, so the value counts down from maximum. span is at least 1, so a thumb as
// wide as the bar never divides by zero; e.g. width 110, thumb 10, range 0..100, pos 25 gives 25.
int TLudoraTrackBar::ValueAtThumbPos(int pos) const {
  const double range = static_cast<double>(maximum_) - minimum_;
  if (orientation_ == slVertical) {
    const double span = std::max(1, height() - thumbHeight_);
    return Clamped(static_cast<long long>(maximum_) - RoundEven(pos / span * range));
  }
  const double span = std::max(1, width() - thumbWidth_);
  return Clamped(RoundEven(pos / span * range) + minimum_);
}

void TLudoraTrackBar::DrawShape(QPainter& p) {
  const QRect track = TrackRect(), thumb = ThumbRect();
  // Plain parts use the object's fill, plus a one-pixel outline when a line is drawn; the
  // rectangle is shrunk by one pixel so the outline stays inside r.
  auto plain = [&](const QRect& r) {
    const bool hollow = !HasFill();
    if (!hollow) p.fillRect(r, FillBrush(p));
    const int lw = PaintLineWidth();
    if (lw > 0 && lineStyle_ != ldpsClear) {
      p.save();
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(QPen(ColorToQColor(lineColor_), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
      p.restore();
    }
  };
  if (!trackImage_.isNull()) p.drawImage(track, trackImage_);
  else plain(track);
  if (!thumbImage_.isNull()) p.drawImage(thumb, thumbImage_);
  else plain(thumb);
  // A disabled bar is covered with a grey dotted pattern.
  if (!isEnabled()) p.fillRect(rect(), QBrush(QColor(0xC0, 0xC0, 0xC0), Qt::Dense4Pattern));
}

void TLudoraTrackBar::SetValue(int v) {
  const int nv = Clamped(v);
  if (nv == value_) return;
  value_ = nv;
  update();
  // While the thumb is dragged, the change event waits for the release.
  if (!dragging_) ChangeEvent();
}

void TLudoraTrackBar::SetMinimum(int v) {
  if (v == minimum_) return;
  minimum_ = v;
  update();
  // Re-clamps the value into the new range; SetValue raises the change event only if clamping
  // moved the value.
  SetValue(value_);
}

void TLudoraTrackBar::SetMaximum(int v) {
  if (v == maximum_) return;
  maximum_ = v;
  update();
  SetValue(value_);
}

void TLudoraTrackBar::ChangeEvent() {
  // OnChange replaces both the variable write and ChangeAction.
  if (OnChange) {
    OnChange(value_);
    return;
  }
  if (!host_) return;
  if (!varName_.empty()) host_->vars().SetVariable(varName_, std::to_string(value_));
  // ChangeAction does not run while the host is starting, but the variable is still written.
  if (!host_->IsStarting()) RunObjectScript(changeAction_, kTrackBarChange, 0);
}

void TLudoraTrackBar::ChangingEvent() {
  if (!host_) return;
  if (!varName_.empty()) host_->vars().SetVariable(varName_, std::to_string(value_));
  // changingRunning_ stops a ChangingAction that moves the bar from starting itself again.
  if (changingAction_.empty() || host_->IsStarting() || changingRunning_) return;
  // At once: the script reads the variable the drag just set.
  changingRunning_ = true;
  host_->RunScript(changingAction_, kObjRunNoPageChange, kTrackBarChanging, objType_, name_);
  changingRunning_ = false;
}

void TLudoraTrackBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return TLudoraObj::mousePressEvent(e);
  const QPoint at = e->position().toPoint();
  const QRect thumb = ThumbRect();
  if (thumb.contains(at)) {
    dragging_ = true;
    pressValue_ = value_;
    // The offset keeps the thumb at the point where it was grabbed, instead of moving its corner
    // to the pointer.
    dragOffset_ = orientation_ == slVertical ? at.y() - thumb.top() : at.x() - thumb.left();
    return;
  }
  // A click beside the thumb steps by one toward the click: vertical bars count up toward the top,
  // horizontal ones toward the right.
  if (orientation_ == slVertical) SetValue(value_ + (at.y() < thumb.top() ? 1 : -1));
  else SetValue(value_ + (at.x() < thumb.left() ? -1 : 1));
}

void TLudoraTrackBar::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return TLudoraObj::mouseMoveEvent(e);
  const QPoint at = e->position().toPoint();
  const int v = ValueAtThumbPos(orientation_ == slVertical ? at.y() - dragOffset_ : at.x() - dragOffset_);
  if (v == value_) return;
  value_ = v;
  // repaint, not update, so the thumb is drawn in place before the script runs.
  repaint();
  ChangingEvent();
}

void TLudoraTrackBar::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return TLudoraObj::mouseReleaseEvent(e);
  dragging_ = false;
  // The change event fires only when the drag ended away from its starting value.
  if (value_ != pressValue_) ChangeEvent();
}

void TLudoraTrackBar::HandleMessage(const ObjMessage& m) {
  TLudoraObj::HandleMessage(m);
  if (m.msg == OM_INITIALIZE) {
    // OM_INITIALIZE resets the value to InitialValue, clamped, and writes it to the bound
    // variable.
    value_ = Clamped(initialValue_);
    update();
    if (!varName_.empty() && host_) host_->vars().SetVariable(varName_, std::to_string(value_));
  } else if (m.msg == OM_VARCHANGED && !dragging_ && !varName_.empty() && AnsiSameText(varName_, m.text)) {
    int v = value_;
    if (!TextToInt(Trim(m.value), v)) v = value_;
    v = Clamped(v);
    if (v != value_) {
      value_ = v;
      update();
    }
  }
}

// --- Commands

namespace {

void SetMinCommand(TLudoraTrackBar& bar, TActionEval& eval) { bar.SetMinimum(TruncatedNumber(eval.param(2))); }
void SetMaxCommand(TLudoraTrackBar& bar, TActionEval& eval) { bar.SetMaximum(TruncatedNumber(eval.param(2))); }

}  // namespace

void RegisterTrackBarCommands(CommandTable& table, ObjectLookup& lookup) {
  BindKindCommand(table, Cmd::TrackBarSetMin, lookup, SetMinCommand);
  BindKindCommand(table, Cmd::TrackBarSetMax, lookup, SetMaxCommand);
}

}  // namespace ludora
