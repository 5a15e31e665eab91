#include "objects/kinds/button.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "pages/qt/colors.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/qt/picture.h"
#include "script/vars.h"

namespace ludora {

namespace {

constexpr QRgb kShadow = 0xFF808080u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

std::uint32_t PictureTransColor(std::uint32_t v) {
  if (v == kTransparentBottomLeft || v == kNoTransparentColor) return v;
  return ResolveColor(v);
}

// A 3-D frame `width` pixels wide: topLeft colour on the top and left, bottomRight on the others.
void Frame3D(QPainter& p, const QRect& r, int width, QColor topLeft, QColor bottomRight) {
  for (int i = 0; i < width; ++i) {
    const QRect f = r.adjusted(i, i, -i, -i);
    if (f.width() <= 0 || f.height() <= 0) break;
    p.fillRect(QRect(f.left(), f.top(), f.width(), 1), topLeft);
    p.fillRect(QRect(f.left(), f.top(), 1, f.height()), topLeft);
    p.fillRect(QRect(f.left(), f.bottom(), f.width(), 1), bottomRight);
    p.fillRect(QRect(f.right(), f.top(), 1, f.height()), bottomRight);
  }
}

constexpr int kTextFlags = Qt::TextShowMnemonic | Qt::TextSingleLine;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TLudoraButton

TLudoraButton::TLudoraButton(QWidget* parent, int objType) : TLudoraObj(parent, objType) {}

bool TLudoraButton::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "Alignment") alignment_ = v.i;
  else if (name == "AutoSize") SetAutoSize(v.i != 0);
  else if (name == "InitialState") initialState_ = std::clamp(v.i, 0, 2);
  else if (name == "HotKey") hotKey_ = v.i & 0xFFFF;
  else if (name == "VarName") {
    varName_ = v.s;
    SetBinding(varName_);
  } else if (name == "UseXPTheme") SetUseXPTheme(v.i != 0);
  else if (name == "ClickAction") clickAction_ = v.s;
  else if (name == "StandAlone") standAlone_ = v.i != 0;
  else return TLudoraObj::SetProperty(name, v);
  return true;
}

void TLudoraButton::Loaded() {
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

std::string TLudoraButton::Caption() const { return PrepareCaption(txt_, host_ ? &host_->vars() : nullptr); }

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

void TLudoraButton::SetState(int s) {
  if (s == state_) return;
  state_ = s;
  repaint();
}

void TLudoraButton::PressAt() {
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
    case bsToggle: s = inside ? (savedState_ == 1 ? 0 : 1) : savedState_; break;
    case bsRadio: s = inside ? 1 : savedState_; break;
    default: s = inside ? savedState_ : 0; break;
  }
  if (buttonStyle_ != bsToggle && buttonStyle_ != bsRadio && s == 1) s = 0;
  SetState(s);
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
  SetState(inside ? (buttonStyle_ == bsToggle || buttonStyle_ == bsRadio ? 2 : 1) : savedState_);
}

void TLudoraButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) ReleaseAt(rect().contains(e->position().toPoint()));
}

void TLudoraButton::keyPressEvent(QKeyEvent* e) {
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
  focusRect_ = r;
  if (!hasFocus() || !host_ || !host_->ShowMarquee() || r.isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(Qt::black);
  pen.setStyle(Qt::DotLine);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.restore();
}

// ---------------------------------------------------------------------------------------------
// TLudoraPushBtn

TLudoraPushBtn::TLudoraPushBtn(QWidget* parent) : TLudoraButton(parent, 3) {
  useXPTheme_ = false;
  alignment_ = 2;
  RecomputeFlags();
}

bool TLudoraPushBtn::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "ImageStyle") return SetImageStyle(v.i);
  if (name == "LibImage") libImage_ = v.s;
  else if (name == "UpImage") upImage_ = v.s;
  else if (name == "DownImage") downImage_ = v.s;
  else if (name == "OverImage") overImage_ = v.s;
  else if (name == "UpTransparentColor") upTrans_ = static_cast<std::uint32_t>(v.i);
  else if (name == "DownTransparentColor") downTrans_ = static_cast<std::uint32_t>(v.i);
  else if (name == "OverTransparentColor") overTrans_ = static_cast<std::uint32_t>(v.i);
  else if (name == "OverlayText") overlayText_ = v.i != 0;
  else if (name == "BevelWidth") bevelWidth_ = std::clamp(v.i, 0, 255);
  else if (name == "DepressEffect") depressEffect_ = v.i != 0;
  else if (name == "RClickAction") rClickAction_ = v.s;
  else return TLudoraButton::SetProperty(name, v);
  RecomputeFlags();
  update();
  return true;
}

bool TLudoraPushBtn::SetImageStyle(int v) {
  if (v < ldbsNone || v > ldbsIndividual) return false;
  imageStyle_ = v;
  RecomputeFlags();
  update();
  return true;
}

void TLudoraPushBtn::SetUseXPTheme(bool v) {
  useXPTheme_ = v;
  RecomputeFlags();
  update();
}

bool TLudoraPushBtn::HasPicture() const {
  return (imageStyle_ == ldbsLibrary && !libImage_.empty()) ||
         (imageStyle_ == ldbsIndividual && (!upImage_.empty() || !downImage_.empty() || !overImage_.empty()));
}

bool TLudoraPushBtn::HasOverLook() const {
  return (imageStyle_ == ldbsLibrary && !libImage_.empty()) || (imageStyle_ == ldbsIndividual && !overImage_.empty()) ||
         Themed();
}

void TLudoraPushBtn::RecomputeFlags() {
  const bool baseTransparent = isTransparent_;
  doubleBuffered_ = !standAlone_ && (HasPicture() || baseTransparent || Themed());
  buttonStyle_ = baseTransparent ? bsStandardBknd : bsStandard;
}

bool TLudoraPushBtn::GetIsTransparent() const { return isTransparent_ || Themed(); }

QImage TLudoraPushBtn::LoadState(const std::string& file, std::uint32_t transColor, std::string& key, QImage& slot) {
  if (file.empty() || !host_) return {};
  const std::string name = file.find('[') != std::string::npos ? host_->vars().ExpandText(file) : file;
  const std::string k = name + '\x01' + std::to_string(transColor);
  if (k == key) return slot;
  key = k;
  slot = QImage();
  std::shared_ptr<const Picture> pic = host_->LoadPicture(name);
  if (pic && !pic->isNull()) slot = pic->WithTransparency(PictureTransColor(transColor));
  return slot;
}

QImage TLudoraPushBtn::StatePicture(int state, QRect* source) {
  QImage img;
  if (imageStyle_ == ldbsLibrary) {
    img = LoadState(libImage_, kTransparentBottomLeft, libKey_, libPic_);
    if (img.isNull()) return img;
    const int fw = img.width() / 3;
    const int frame = state == 2 ? 1 : state == 1 ? 2 : 0;
    if (source) *source = QRect(frame * fw, 0, fw, img.height());
    return img;
  }
  if (imageStyle_ != ldbsIndividual) return img;
  const QImage up = LoadState(upImage_, upTrans_, upKey_, upPic_);
  // The pressed and mouse-over pictures are loaded with the up picture, so that the first
  // press does not wait for the disk.
  const QImage down = LoadState(downImage_, downTrans_, downKey_, downPic_);
  const QImage over = LoadState(overImage_, overTrans_, overKey_, overPic_);
  if (state == 1) img = !down.isNull() ? down : !over.isNull() ? over : up;
  else if (state == 2) img = !over.isNull() ? over : up;
  else img = up;
  if (source) *source = img.rect();
  return img;
}

void TLudoraPushBtn::DrawShape(QPainter& p) { PaintButton(p, rect(), 1.0, paintingCopy_ && false); }

void TLudoraPushBtn::PaintButton(QPainter& p, const QRect& r, double scale, bool printing) {
  const int s = state_;
  const int w = PaintLineWidth();
  const int b = static_cast<int>(bevelWidth_ * scale + 0.5);
  const bool themed = Themed() && !printing;
  const bool disabledLook = !isEnabled() && (!isTransparent_ || w > 0 || themed || standAlone_);
  QFont f = font_;
  if (printing && scale != 1.0 && f.pixelSize() > 0) f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() * scale)));
  p.setFont(f);

  QPoint shift(0, 0);
  QRect content = r;
  if (themed) {
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = r;
    opt.state = QStyle::State_Raised;
    if (isEnabled()) opt.state |= QStyle::State_Enabled;
    if (s == 1) opt.state |= QStyle::State_Sunken;
    if (s == 2) opt.state |= QStyle::State_MouseOver;
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
    if (s == 1 && depressEffect_ && imageStyle_ != ldbsLibrary) shift = QPoint(1, 1);
    content = r.adjusted(w, w, -w, -w);
  } else {
    PaintRectShape(p, r);
    QRect inner = r.adjusted(w, w, -w, -w);
    if (b > 0) {
      if (w > 0) {
        if (s == 1) {
          p.fillRect(QRect(inner.left(), inner.top(), inner.width(), b), QColor(kShadow));
          p.fillRect(QRect(inner.left(), inner.top(), b, inner.height()), QColor(kShadow));
          shift = QPoint(b, b);
        } else {
          Frame3D(p, inner, b, QColor(kWhite), QColor(kShadow));
        }
      } else if (s == 1) {
        Frame3D(p, inner, b, QColor(kShadow), QColor(kWhite));
        shift = QPoint(1, 1);
      } else {
        Frame3D(p, inner, b, QColor(kWhite), QColor(kShadow));
      }
    } else if (s == 1 && depressEffect_ && imageStyle_ != ldbsLibrary) {
      shift = QPoint(1, 1);
    }
    content = inner.adjusted(b, b, -b, -b);
  }

  QRect src;
  const QImage pic = StatePicture(s, &src);
  const QString caption = ToQString(Caption());
  const QFontMetrics fm(f);
  const QSize t = caption.isEmpty() ? QSize(0, 0) : fm.size(kTextFlags, caption);
  const QColor textColor = ColorToQColor(fontColor_);

  auto drawCaption = [&](const QRect& area, int align) {
    if (caption.isEmpty()) return;
    if (disabledLook) {
      p.setPen(QColor(kWhite));
      p.drawText(area.translated(shift), align | kTextFlags, caption);
      p.setPen(QColor(kShadow));
      p.drawText(area.translated(shift - QPoint(1, 1)), align | kTextFlags, caption);
    } else {
      p.setPen(textColor);
      p.drawText(area.translated(shift), align | kTextFlags, caption);
    }
  };
  const int hAlign = alignment_ == 2 ? Qt::AlignHCenter : alignment_ == 4 ? Qt::AlignRight : Qt::AlignLeft;

  if (pic.isNull() || src.isEmpty()) {
    drawCaption(content, Qt::AlignCenter);
  } else {
    const QSize ps = src.size() * scale;
    QPoint picAt;
    QRect textRect;
    constexpr int kSpacing = 4;
    const int gap = caption.isEmpty() ? 0 : kSpacing;
    if (overlayText_) {
      const int py = content.top() + (content.height() - ps.height()) / 2;
      if (alignment_ == 1) picAt = QPoint(content.left(), py);
      else if (alignment_ == 4) picAt = QPoint(content.right() + 1 - ps.width(), py);
      else picAt = QPoint(content.left() + (content.width() - ps.width()) / 2, py);
      textRect = content;
    } else if (alignment_ == 2) {
      const int total = ps.height() + gap + t.height();
      const int top = content.top() + (content.height() - total) / 2;
      picAt = QPoint(content.left() + (content.width() - ps.width()) / 2, top);
      textRect = QRect(content.left(), top + ps.height() + gap, content.width(), t.height());
    } else {
      const int total = ps.width() + gap + t.width();
      const int left = content.left() + (content.width() - total) / 2;
      const int ty = content.top() + (content.height() - t.height()) / 2;
      const int py = content.top() + (content.height() - ps.height()) / 2;
      if (alignment_ == 4) {
        textRect = QRect(left, ty, t.width(), t.height());
        picAt = QPoint(left + t.width() + gap, py);
      } else {
        picAt = QPoint(left, py);
        textRect = QRect(left + ps.width() + gap, ty, t.width(), t.height());
      }
    }
    p.save();
    p.setClipRect(r.adjusted(w, w, -w, -w), Qt::IntersectClip);
    if (disabledLook) p.setOpacity(0.5);
    p.drawImage(QRect(picAt + shift, ps), pic, src);
    p.restore();
    drawCaption(textRect, overlayText_ ? Qt::AlignCenter : (hAlign | Qt::AlignVCenter));
  }
  if (!printing) DrawFocus(p, r.adjusted(w + b + 2, w + b + 2, -(w + b + 2), -(w + b + 2)));
}

void TLudoraPushBtn::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    if (isEnabled() && rect().contains(e->position().toPoint()))
      RunObjectScript(rClickAction_, objevent::kRightClick, 0);
    return;
  }
  TLudoraButton::mouseReleaseEvent(e);
}

void TLudoraPushBtn::MouseEnter() {
  if (!pressed_ && state_ != 2 && isEnabled() && !mouseInside_ && HasOverLook()) SetState(2);
  TLudoraButton::MouseEnter();
}

void TLudoraPushBtn::MouseLeave() {
  if (!pressed_ && state_ == 2) SetState(0);
  TLudoraButton::MouseLeave();
}

void TLudoraPushBtn::MouseEnterLook(bool) {}

// ---------------------------------------------------------------------------------------------
// Check boxes and radio buttons

TLudoraCheckBox::TLudoraCheckBox(QWidget* parent, int objType) : TLudoraButton(parent, objType) {
  buttonStyle_ = bsToggle;
  alignment_ = 1;
  isTransparent_ = true;
}

void TLudoraCheckBox::DoClick() {
  if (!varName_.empty() && host_) host_->vars().SetVariable(varName_, state_ == 1 ? "Checked" : "");
  TLudoraButton::DoClick();
}

void TLudoraCheckBox::HandleMessage(const ObjMessage& m) {
  TLudoraButton::HandleMessage(m);
  if (m.msg == OM_INITIALIZE) {
    SetState(initialState_);
    if (!varName_.empty() && host_) {
      if (initialState_ == ldbsDown) host_->vars().SetVariable(varName_, "Checked");
      else if (host_->IsRestarting()) host_->vars().SetVariable(varName_, "");
    }
  } else if (m.msg == OM_VARCHANGED && !varName_.empty() && AnsiSameText(varName_, m.text) && host_) {
    SetState(IsTrueText(host_->vars().ExpandText(varName_)) ? 1 : 0);
  }
}

void TLudoraButton::DrawThemedIndicator(QPainter& p, const QRect& box, QStyle::PrimitiveElement element) {
  QStyleOptionButton opt;
  opt.initFrom(this);
  opt.rect = box;
  opt.state = isEnabled() ? QStyle::State_Enabled : QStyle::State_None;
  opt.state |= state_ == 1 ? QStyle::State_On : QStyle::State_Off;
  if (state_ == 2) opt.state |= QStyle::State_Sunken;
  if (mouseInside_) opt.state |= QStyle::State_MouseOver;
  style()->drawPrimitive(element, &opt, &p, this);
}

void TLudoraCheckBox::DrawBox(QPainter& p, const QRect& box) {
  if (Themed()) {
    DrawThemedIndicator(p, box, QStyle::PE_IndicatorCheckBox);
    return;
  }
  // The classic frame control: a sunken box, white (grey when pushed or inactive), a tick.
  const bool inactive = !isEnabled();
  p.fillRect(box, state_ == 2 || inactive ? QColor(0xC0, 0xC0, 0xC0) : QColor(kWhite));
  Frame3D(p, box, 1, QColor(kShadow), QColor(kWhite));
  Frame3D(p, box.adjusted(1, 1, -1, -1), 1, QColor(0, 0, 0), QColor(0xC0, 0xC0, 0xC0));
  if (state_ == 1) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(inactive ? QColor(kShadow) : QColor(0, 0, 0), 1));
    const int x = box.left() + 3, y = box.top() + 5;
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

TLudoraRadioBtn::TLudoraRadioBtn(QWidget* parent) : TLudoraCheckBox(parent, 13) { buttonStyle_ = bsRadio; }

void TLudoraRadioBtn::DoClick() {
  if (state_ == 1 && !varName_.empty() && host_) host_->vars().SetVariable(varName_, Caption());
  TLudoraButton::DoClick();
}

void TLudoraRadioBtn::HandleMessage(const ObjMessage& m) {
  if (m.msg == OM_INITIALIZE) {
    TLudoraButton::HandleMessage(m);
    SetState(initialState_);
    if (!varName_.empty() && host_) {
      if (initialState_ == ldbsDown) host_->vars().SetVariable(varName_, Caption());
      else if (host_->IsRestarting()) host_->vars().SetVariable(varName_, "");
    }
    return;
  }
  TLudoraButton::HandleMessage(m);
  if (m.msg != OM_VARCHANGED || !host_) return;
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
