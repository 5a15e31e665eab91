/*
 * Implements the push button. Its state_ is 0 for up, 1 for pressed and 2 for mouse-over. Each
 * property setter stores its value, then calls RecomputeFlags and repaints. Pictures are fetched
 * lazily through LoadState, which caches one image per state keyed by file and transparent colour.
 * PaintButton draws either the style's themed bevel or its own outline and bevel, then the picture
 * and caption placed by alignment and overlay, then the focus mark. The mouse handlers move
 * between up and over, and a right-button release runs the right-click action.
 */
#include "objects/kinds/push_button.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "pages/qt/colors.h"
#include "pages/qt/qt_text.h"
#include "platform/qt/picture.h"

namespace ludora {

using namespace buttonlook;

// Alignment 2 centres the caption. The flags are recomputed because the theme setting has just
// changed.
TLudoraPushBtn::TLudoraPushBtn(QWidget* parent) : TLudoraButton(parent, 3) {
  useXPTheme_ = false;
  alignment_ = 2;
  RecomputeFlags();
}

bool TLudoraPushBtn::SetProperty(std::string_view name, const PropValue& v) {
  // The image style is range-checked, so an invalid value makes SetProperty return false; every
  // other name here returns true or defers to the base button.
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
  // Only styles from ldbsNone through ldbsIndividual are accepted; anything else leaves the style
  // unchanged.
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
  // Only file names are checked, not whether the files load, so a missing file still counts as a
  // picture.
  return (imageStyle_ == ldbsLibrary && !libImage_.empty()) ||
         (imageStyle_ == ldbsIndividual && (!upImage_.empty() || !downImage_.empty() || !overImage_.empty()));
}

bool TLudoraPushBtn::HasOverLook() const {
  // MouseEnter uses this to decide whether an over state is worth entering: a library strip has an
  // over frame, and individual images need an over file.
  return (imageStyle_ == ldbsLibrary && !libImage_.empty()) || (imageStyle_ == ldbsIndividual && !overImage_.empty()) ||
         Themed();
}

void TLudoraPushBtn::RecomputeFlags() {
  const bool baseTransparent = isTransparent_;
  // A stand-alone button is never double-buffered; otherwise pictures, transparency or the themed
  // look turn it on.
  doubleBuffered_ = !standAlone_ && (HasPicture() || baseTransparent || Themed());
  buttonStyle_ = baseTransparent ? bsStandardBknd : bsStandard;
}

bool TLudoraPushBtn::GetIsTransparent() const { return isTransparent_ || Themed(); }

// The cache key is the expanded name, a separator byte and the colour, e.g. "a.bmp" with colour 5.
// When the key matches, the stored image returns without reading the disk. A failed load still
// records its key, so the same file and colour are not retried. Empty names or no host return a
// null image and leave the cache untouched.
QImage TLudoraPushBtn::LoadState(const std::string& file, std::uint32_t transColor, std::string& key, QImage& slot) {
  if (file.empty() || !host_) return {};
  const std::string name = Expanded(file);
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
    // A library strip holds three equal frames. Over (state 2) uses frame 1, pressed (state 1)
    // uses frame 2, and up uses frame 0. For a strip 90 wide, pressed reads x 60..89.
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
  // Pressed falls back to the over picture and then the up picture; over falls back to the up
  // picture.
  if (state == 1) img = !down.isNull() ? down : !over.isNull() ? over : up;
  else if (state == 2) img = !over.isNull() ? over : up;
  else img = up;
  if (source) *source = img.rect();
  return img;
}

// Paints the whole widget at scale 1 without the printing adjustments.
void TLudoraPushBtn::DrawShape(QPainter& p) { PaintButton(p, rect(), 1.0, paintingCopy_ && false); }

void TLudoraPushBtn::PaintButton(QPainter& p, const QRect& r, double scale, bool printing) {
  const int s = state_;
  const int w = PaintLineWidth();
  // The scaled bevel is rounded: width 2 at scale 1.5 gives 3.5, then 3.
  const int b = static_cast<int>(bevelWidth_ * scale + 0.5);
  const bool themed = Themed() && !printing;
  // A disabled transparent button with no outline, theme or stand-alone window keeps its normal
  // look.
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
    // A library strip has its own pressed frame, so only other styles shift by a pixel when
    // pressed.
    if (s == 1 && depressEffect_ && imageStyle_ != ldbsLibrary) shift = QPoint(1, 1);
    content = r.adjusted(w, w, -w, -w);
  } else {
    PaintRectShape(p, r);
    QRect inner = r.adjusted(w, w, -w, -w);
    if (b > 0) {
      if (w > 0) {
        if (s == 1) {
          // With an outline, pressing draws shadow along the top and left and moves the content by
          // the full bevel.
          p.fillRect(QRect(inner.left(), inner.top(), inner.width(), b), QColor(kShadow));
          p.fillRect(QRect(inner.left(), inner.top(), b, inner.height()), QColor(kShadow));
          shift = QPoint(b, b);
        } else {
          Frame3D(p, inner, b, QColor(kWhite), QColor(kShadow));
        }
      } else if (s == 1) {
        // Without an outline the bevel is reversed to look sunken and the content moves by one
        // pixel.
        Frame3D(p, inner, b, QColor(kShadow), QColor(kWhite));
        shift = QPoint(1, 1);
      } else {
        Frame3D(p, inner, b, QColor(kWhite), QColor(kShadow));
      }
    } else if (s == 1 && depressEffect_ && imageStyle_ != ldbsLibrary) {
      shift = QPoint(1, 1);
    }
    // Content sits inside both outline and bevel: a 100 by 40 button with outline 1 and bevel 2
    // leaves 94 by 34.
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
    // A disabled caption is drawn twice, white at the shifted place and shadow one pixel up-left,
    // for an engraved look.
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
  // Alignment 1 is left, 2 centre and 4 right; any other value is treated as left.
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
      // Overlaid text covers the whole content. The picture is centred vertically and placed left,
      // right or centre by alignment.
      const int py = content.top() + (content.height() - ps.height()) / 2;
      if (alignment_ == 1) picAt = QPoint(content.left(), py);
      else if (alignment_ == 4) picAt = QPoint(content.right() + 1 - ps.width(), py);
      else picAt = QPoint(content.left() + (content.width() - ps.width()) / 2, py);
      textRect = content;
    } else if (alignment_ == 2) {
      // Centred alignment stacks the picture above the caption and centres the stack. With content
      // 34 high, a 16-pixel picture, a 4-pixel gap and 12-pixel text, the total is 32, so the top
      // is one pixel down.
      const int total = ps.height() + gap + t.height();
      const int top = content.top() + (content.height() - total) / 2;
      picAt = QPoint(content.left() + (content.width() - ps.width()) / 2, top);
      textRect = QRect(content.left(), top + ps.height() + gap, content.width(), t.height());
    } else {
      const int total = ps.width() + gap + t.width();
      const int left = content.left() + (content.width() - total) / 2;
      const int ty = content.top() + (content.height() - t.height()) / 2;
      const int py = content.top() + (content.height() - ps.height()) / 2;
      // Right alignment puts the caption first with the picture after it, so the picture ends up
      // on the right.
      if (alignment_ == 4) {
        textRect = QRect(left, ty, t.width(), t.height());
        picAt = QPoint(left + t.width() + gap, py);
      } else {
        picAt = QPoint(left, py);
        textRect = QRect(left + ps.width() + gap, ty, t.width(), t.height());
      }
    }
    p.save();
    // The picture is kept inside the outline and drawn at half opacity when disabled.
    p.setClipRect(r.adjusted(w, w, -w, -w), Qt::IntersectClip);
    if (disabledLook) p.setOpacity(0.5);
    p.drawImage(QRect(picAt + shift, ps), pic, src);
    p.restore();
    drawCaption(textRect, overlayText_ ? Qt::AlignCenter : (hAlign | Qt::AlignVCenter));
  }
  // The focus mark sits two pixels inside the outline and bevel.
  if (!printing) DrawFocus(p, r.adjusted(w + b + 2, w + b + 2, -(w + b + 2), -(w + b + 2)));
}

void TLudoraPushBtn::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // The right-click action runs only if the release is inside the button and it is enabled.
    // Right-button releases never reach the base button's click handling.
    if (isEnabled() && rect().contains(e->position().toPoint()))
      RunObjectScript(rClickAction_, objevent::kRightClick, 0);
    return;
  }
  TLudoraButton::mouseReleaseEvent(e);
}

void TLudoraPushBtn::MouseEnter() {
  // The button only enters the over state when it is not pressed and has an over look to show.
  if (!pressed_ && state_ != 2 && isEnabled() && !mouseInside_ && HasOverLook()) SetState(2);
  TLudoraButton::MouseEnter();
}

void TLudoraPushBtn::MouseLeave() {
  // Only the over state returns to up here; a pressed button keeps its state when the mouse
  // leaves.
  if (!pressed_ && state_ == 2) SetState(0);
  TLudoraButton::MouseLeave();
}

// Does nothing; the over look is switched in MouseEnter and MouseLeave.
void TLudoraPushBtn::MouseEnterLook(bool) {}

QString TLudoraPushBtn::SearchText() const { return ToQString(Expanded(txt_)); }

}  // namespace ludora

namespace ludora {

std::string TLudoraPushBtn::FileNameText() const {
  if (imageStyle_ == ldbsLibrary) return libImage_;
  if (imageStyle_ == ldbsIndividual) return upImage_;
  return {};
}

bool TLudoraPushBtn::SetFileNameText(const std::string& file) {
  // Routing through SetProperty recomputes the flags and repaints. For other image styles the file
  // is ignored, yet the result is still true.
  if (imageStyle_ == ldbsLibrary) SetProperty("LibImage", PropValue::Text(file));
  else if (imageStyle_ == ldbsIndividual) SetProperty("UpImage", PropValue::Text(file));
  return true;
}

}  // namespace ludora
