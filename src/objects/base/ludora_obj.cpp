/*
 * Provides the shared base of page objects: pattern tiles and outline pens for painting, caption
 * escaping, property dispatch by name, scripts run at once or posted back to the object,
 * variable-watch registration, and anchored layout of holder members. SetProperty routes each
 * published name to a setter, and most setters repaint and call their Changed hook only when the
 * value really changes. A script reaches the host either directly or as an ObjScriptEvent that
 * event() delivers later, and the host is told when each posted script is queued and when it is
 * delivered. Painting runs PaintObject, then DrawShape, then PaintRectShape, and PaintToDC reuses
 * that path to copy an object and its children into another painter.
 */
#include "objects/base/ludora_obj.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>

#include "objects/base/focus_rect.h"
#include <QPainterPath>
#include <QToolTip>

#include "objects/base/variable_watch.h"
#include "pages/qt/background.h"
#include "pages/qt/colors.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/qt/picture.h"
#include "script/vars.h"
#include "script/varname.h"

namespace ludora {

namespace {

// One row per tile pattern from kFirstPatternTile to kLastPatternTile, in order, so
// PatternTileRows indexes with the pattern minus kFirstPatternTile; 47 rows cover patterns 2 to
// 48.
constexpr std::array<std::array<std::uint8_t, 8>, 47> kTiles = {{
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},  // 2
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0x20, 0x04, 0x90, 0x01, 0x04, 0x20, 0x88, 0x01},
    {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF},
    {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55},
    {0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xAA},
    {0x77, 0x77, 0x77, 0x88, 0xDD, 0xDD, 0xDD, 0x22},
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},
    {0x7E, 0xBD, 0xDB, 0xE7, 0xEF, 0xDF, 0xBF, 0x7F},  // 10
    {0xE7, 0xE7, 0xE7, 0xC3, 0xDB, 0xDB, 0xBD, 0x7E},
    {0xFF, 0xFF, 0xFF, 0xE7, 0xE7, 0xFF, 0xFF, 0xFF},
    {0xFE, 0x80, 0xBC, 0xB4, 0xA4, 0xBC, 0x80, 0x00},
    {0xDD, 0xAA, 0x77, 0xFF, 0xFF, 0xDD, 0xAA, 0x77},
    {0xE7, 0xDB, 0xBD, 0x7E, 0x7E, 0xBD, 0xDB, 0xE7},
    {0x1F, 0x5F, 0x5F, 0x1F, 0xF1, 0xF1, 0xF1, 0xF1},
    {0xFF, 0xFF, 0xFF, 0xEF, 0xD7, 0xBB, 0xFF, 0xFF},
    {0xBC, 0x38, 0xF1, 0xE3, 0xC7, 0x8F, 0x1C, 0x3D},
    {0xF7, 0xF7, 0xF7, 0xEF, 0x1C, 0xFB, 0xF7, 0xF7},
    {0xBD, 0x3C, 0xC3, 0xDB, 0xDB, 0xC3, 0x3C, 0xBD},  // 20
    {0xFF, 0x40, 0x9F, 0xC0, 0x77, 0x18, 0xCF, 0x10},
    {0x7C, 0xC6, 0xBA, 0xAA, 0xBA, 0xC6, 0x7D, 0x03},
    {0xFF, 0xC7, 0xBB, 0xBB, 0x01, 0x45, 0x01, 0xBB},
    {0xFF, 0xC0, 0x81, 0xC0, 0xFF, 0x18, 0x0C, 0x18},
    {0x7C, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0x7D, 0x03},
    {0x3C, 0x3C, 0xC3, 0xC3, 0xC3, 0xC3, 0x3C, 0x3C},
    {0x7E, 0xBD, 0xDB, 0xDB, 0xDB, 0xDB, 0xBD, 0x7E},
    {0x7E, 0x99, 0xBD, 0xE7, 0xE7, 0xBD, 0x99, 0x7E},
    {0xFF, 0x90, 0x88, 0x84, 0xFF, 0x48, 0x88, 0x09},
    {0x6F, 0xB7, 0xDB, 0x6D, 0xB5, 0xDB, 0xE5, 0xFE},  // 30
    {0x00, 0xC3, 0xE7, 0x66, 0x66, 0xE7, 0xC3, 0x00},
    {0xFF, 0xFF, 0xD7, 0xEF, 0xD7, 0xD7, 0xEF, 0xFF},
    {0xFF, 0x81, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0xFF},
    {0x00, 0x7F, 0x7F, 0x7F, 0x00, 0xF7, 0xF7, 0xF7},
    {0xDF, 0xAF, 0x77, 0xAF, 0xDF, 0xFF, 0xFF, 0xFF},
    {0xFD, 0xDA, 0xAD, 0xDF, 0xFB, 0xB5, 0x5B, 0xBF},
    {0xFF, 0xFF, 0xEF, 0xC7, 0x83, 0x83, 0x8B, 0xC7},
    {0xFF, 0x01, 0x01, 0x79, 0x79, 0x79, 0x79, 0x01},
    {0x82, 0xBB, 0x28, 0xEE, 0x82, 0xEE, 0x28, 0xBB},
    {0x55, 0xFE, 0xBB, 0xD6, 0xEF, 0xD6, 0xBB, 0xFE},  // 40
    {0x27, 0x27, 0xDF, 0x27, 0x27, 0xFF, 0xFF, 0xFF},
    {0xFF, 0x93, 0x01, 0x01, 0x01, 0x83, 0xC7, 0xEF},
    {0x77, 0xBB, 0xDD, 0xEE, 0xEE, 0xDD, 0xBB, 0x77},
    {0x07, 0x83, 0xC1, 0xE0, 0xEE, 0xDD, 0xBB, 0x77},
    {0x87, 0x1F, 0x3F, 0x01, 0x80, 0xFE, 0xF8, 0xE1},
    {0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00},
    {0xFF, 0x80, 0xBE, 0xA2, 0xBA, 0x82, 0xFE, 0x00},
    {0x03, 0x79, 0x79, 0x79, 0x79, 0x01, 0x81, 0xFF},  // 48
}};

// One renderer choice shared by all objects; PaintObject and ShapePen read it on every paint, so a
// change shows on each object's next repaint.
bool g_smooth = true;

// Offsetting from QEvent::User keeps the script event outside Qt's own event types; event()
// recognises it by this value alone.
constexpr QEvent::Type kRunScriptEvent = static_cast<QEvent::Type>(QEvent::User + OM_RUNSCRIPT);

// Carries a posted script until event() runs it; the event holds its own copy of the text, so the
// caller's string may change meanwhile.
struct ObjScriptEvent : QEvent {
  ObjScriptEvent(std::string t, int c, int f) : QEvent(kRunScriptEvent), text(std::move(t)), code(c), flags(f) {}
  std::string text;
  int code;
  int flags;
};

}  // namespace

const std::array<std::uint8_t, 8>& PatternTileRows(int pattern) {
  // Out-of-range patterns are clamped, not refused: 0 or 1 read tile 2's rows and anything above
  // 48 reads tile 48's, so the index always stays within the table.
  pattern = std::clamp(pattern, kFirstPatternTile, kLastPatternTile);
  return kTiles[static_cast<std::size_t>(pattern - kFirstPatternTile)];
}

QImage PatternTile(int pattern, QRgb ink, bool transparent) {
  QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
  const auto& rows = PatternTileRows(pattern);
  // A transparent light pixel is all zeros, which is a valid fully clear pixel in the
  // premultiplied format.
  const QRgb light = transparent ? qRgba(0, 0, 0, 0) : qRgb(255, 255, 255);
  for (int y = 0; y < 8; ++y) {
    auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
    // Each row byte is read from its most significant bit: x = 0 tests 0x80 and x = 7 tests 0x01.
    // A set bit gives a light pixel, a clear bit gives ink with alpha forced to 0xFF; a row of
    // 0x80 is light only in column 0.
    for (int x = 0; x < 8; ++x) line[x] = (rows[static_cast<std::size_t>(y)] & (0x80 >> x)) ? light : (ink | 0xFF000000u);
  }
  return tile;
}

void SetSmoothRenderer(bool on) { g_smooth = on; }
bool SmoothRenderer() { return g_smooth; }

std::string PrepareCaption(std::string_view text, Vars* vars) {
  // Variables are expanded only when Vars is given and the text holds '['. Expansion comes before
  // escaping, so ampersands that come from variable values are doubled too.
  std::string s = vars && text.find('[') != std::string_view::npos ? vars->ExpandText(text) : std::string(text);
  std::string out;
  out.reserve(s.size() + 4);
  for (char c : s) {
    // '&' is doubled so Qt shows a literal ampersand, and '^' becomes the single '&' that marks a
    // mnemonic: "^Fish & Chips" gives "&Fish && Chips".
    if (c == '&') out += "&&";
    else if (c == '^') out += '&';
    else out += c;
  }
  return out;
}

std::uint32_t PictureTransColor(std::uint32_t v) {
  // The two marker values are returned before ResolveColor, so the picture loader still receives
  // them as markers rather than as colours.
  if (v == kTransparentBottomLeft || v == kNoTransparentColor) return v;
  return ResolveColor(v);
}

void DrawFocusRect(QPainter& p, const QRect& r, bool invert) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(invert ? Qt::white : Qt::black);
  pen.setStyle(Qt::DotLine);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // With invert, a white dotted pen XORed onto the destination flips the pixels under it, so the
  // dots stay visible on any background.
  if (invert) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // Shrunk by one on the right and bottom because an aliased drawRect covers one pixel past the
  // width and height; this keeps the frame inside r.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.restore();
}

QRectF ShapeRect(const QRect& r, int lineWidth, int lineStyle) {
  // Worked example: r of 100 x 50 at 0,0 starts as (0,0,99,49). A 4-pixel outline insets it by 2
  // to (2,2,95,45), so the pen centred on that edge spans 0 to 99. A 1-pixel outline moves the
  // edges onto pixel centres, and width 0 or a clear style leaves the rectangle as it is.
  QRectF s(r.left(), r.top(), r.width() - 1, r.height() - 1);
  if (lineWidth > 1 && lineStyle != ldpsClear) {
    const double h = lineWidth / 2.0;
    s.adjust(h, h, -h, -h);
  } else if (lineWidth == 1 && lineStyle != ldpsClear) {
    s.adjust(0.5, 0.5, -0.5, -0.5);
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// TLudoraObj

TLudoraObj::TLudoraObj(QWidget* parent, int objType) : QWidget(parent), objType_(objType) {
  // No system background and no autofill: only what PaintObject draws is painted, and the page
  // shows through everywhere else.
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
  font_.setFamily(QStringLiteral("Sans Serif"));
  font_.setPixelSize(11);  // 8 points at 96 pixels per inch
  // The font is set on the widget only after family and size are chosen; ApplyFontProperty sets it
  // again after each font property.
  setFont(font_);
  // The object starts empty until its Width and Height properties arrive.
  resize(0, 0);
}

// Removes this object from the shared watcher registry, so later variable notices no longer name
// it.
TLudoraObj::~TLudoraObj() { VariableWatchers::Instance().Forget(this); }

void TLudoraObj::SetName(const std::string& v) {
  name_ = v;
  // Mirrored as the Qt object name, so Qt's lookups by object name find it too.
  setObjectName(ToQString(v));
}

void TLudoraObj::SetTxt(const std::string& v) {
  // Unchanged text returns early and skips both re-registering the watched variables and the
  // repaint.
  if (v == txt_) return;
  txt_ = v;
  UpdateWatch();
  update();
}

void TLudoraObj::SetBinding(const std::string& varName) {
  // Stored normalised and upper-cased, so spellings that differ only in letter case give one
  // binding; an empty name clears the binding.
  binding_ = varName.empty() ? std::string() : AnsiUpperCase(NormalizeVariableName(varName));
  UpdateWatch();
}

void TLudoraObj::UpdateWatch() {
  // The watch list is rebuilt each time from the variables the text shows, plus the binding only
  // when that list lacks it, so the binding never appears twice.
  std::vector<std::string> names = VariableWatchers::NamesShownIn(txt_);
  if (!binding_.empty() && std::find(names.begin(), names.end(), binding_) == names.end()) names.push_back(binding_);
  VariableWatchers::Instance().Watch(this, std::move(names));
}

void TLudoraObj::SetVisibleState(bool v) {
  visibleState_ = v;
  setVisible(v);
}

void TLudoraObj::SetEnabledState(bool v) {
  // Skips work only when both the stored state and the widget's effective state already match v,
  // so a widget disabled through its parent still gets setEnabled called again.
  if (v == enabledState_ && isEnabled() == v) return;
  enabledState_ = v;
  setEnabled(v);
  update();
}

void TLudoraObj::SetLineWidth(int v) {
  // Negative widths become 0, which ShapePen and PaintRectShape treat as no outline.
  if (v < 0) v = 0;
  if (v == lineWidth_) return;
  lineWidth_ = v;
  update();
  LineChanged();
}

void TLudoraObj::SetLineColor(std::uint32_t v) {
  if (v == lineColor_) return;
  lineColor_ = v;
  update();
  LineChanged();
}

bool TLudoraObj::SetLineStyle(int v) {
  // Values outside ldpsSolid to ldpsClear are refused and leave the style unchanged; an unchanged
  // valid value still counts as accepted.
  if (v < ldpsSolid || v > ldpsClear) return false;
  if (v != lineStyle_) {
    lineStyle_ = v;
    update();
  }
  return true;
}

void TLudoraObj::SetFillColor(std::uint32_t v) {
  if (v == fillColor_) return;
  fillColor_ = v;
  update();
  FillChanged();
}

void TLudoraObj::SetFillPattern(int v) {
  if (v == fillPattern_) return;
  fillPattern_ = v;
  RecomputeTransparent();
  update();
  FillChanged();
}

void TLudoraObj::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  RecomputeTransparent();
  update();
  FillChanged();
}

void TLudoraObj::RecomputeTransparent() {
  // Cached for GetIsTransparent: hollow is always see-through and solid never is, while a tile
  // pattern is see-through only when Transparent clears its light pixels. Pattern 5 with
  // Transparent gives true; pattern 0 with Transparent gives false.
  isTransparent_ = fillPattern_ == kPatternHollow || (fillPattern_ != kPatternSolid && transparent_);
}

bool TLudoraObj::GetIsTransparent() const { return isTransparent_; }

void TLudoraObj::ApplyFontProperty(std::string_view name, const PropValue& v) {
  if (name == "Font.Name") {
    if (!v.s.empty()) font_.setFamily(ToQString(v.s));
  } else if (name == "Font.Size") {
    // Points at 96 pixels per inch, as the publication was laid out; negative values are pixels.
    const int size = v.i;
    // Points become pixels rounded to nearest: 8 pt gives (768 + 36) / 72 = 11 px and 10 pt gives
    // 996 / 72 = 13 px. Zero and sizes of 2000 or more either way leave the size as it was.
    if (size > 0 && size < 2000) font_.setPixelSize(std::max(1, (size * 96 + 36) / 72));
    else if (size < 0 && size > -2000) font_.setPixelSize(-size);
  } else if (name == "Font.Style") {
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out; 5 gives bold underlined text.
    font_.setBold(v.i & 1);
    font_.setItalic(v.i & 2);
    font_.setUnderline(v.i & 4);
    font_.setStrikeOut(v.i & 8);
  } else if (name == "Font.Color") {
    fontColor_ = static_cast<std::uint32_t>(v.i);
  } else if (name == "Font.Charset") {
    fontCharset_ = std::clamp(v.i, 0, 255);
  }
  // Runs for every name passed in, even one none of the branches knows, so FontChanged and a
  // repaint follow each call.
  setFont(font_);
  FontChanged();
  update();
}

bool TLudoraObj::SetProperty(std::string_view name, const PropValue& v) {
  // The integer is reinterpreted as unsigned so that colour values with the high bit set keep all
  // their bits.
  const auto u = static_cast<std::uint32_t>(v.i);
  if (name == "Name") SetName(v.s);
  else if (name == "Left") move(v.i, y());
  else if (name == "Top") move(x(), v.i);
  else if (name == "Width") resize(std::clamp(v.i, 0, 32767), height());
  else if (name == "Height") resize(width(), std::clamp(v.i, 0, 32767));
  else if (name == "VisibleState") visibleState_ = v.i != 0;  // shown when the page is built
  else if (name == "EnabledState") SetEnabledState(v.i != 0);
  else if (name == "TabOrder") tabOrder_ = v.i;
  else if (name == "Align") anchor_ = v.i;
  else if (name == "LineColor") SetLineColor(u);
  else if (name == "LineWidth") SetLineWidth(v.i);
  else if (name == "LineStyle") return SetLineStyle(v.i);
  else if (name == "FillColor") SetFillColor(u);
  else if (name == "FillPattern") SetFillPattern(std::clamp(v.i, 0, 255));
  else if (name == "Transparent") SetTransparent(v.i != 0);
  else if (name == "Hint") SetHint(v.s);
  else if (name == "Txt") SetTxt(v.s);
  else if (name == "EnterAction") enterAction_ = v.s;
  else if (name == "ExitAction") exitAction_ = v.s;
  else if (name.substr(0, 5) == "Font.") ApplyFontProperty(name, v);
  else return false;
  return true;
}

// --- Scripts

void TLudoraObj::RunObjectScript(const std::string& text, int eventCode, int flags) {
  // Empty scripts and objects without a host do nothing and change no count.
  if (text.empty() || !host_) return;
  if (flags & kObjRunAtOnce) {
    host_->RunScript(text, flags, eventCode, objType_, name_);
    return;
  }
  // posted_ and the host's count rise before the post, and event() lowers both on delivery, so
  // they track scripts still in the queue.
  ++posted_;
  host_->ScriptPosted();
  // Posted scripts take their flags through InheritedRunFlags, while scripts run at once use the
  // caller's flags as given.
  QCoreApplication::postEvent(this, new ObjScriptEvent(text, eventCode, host_->InheritedRunFlags(flags)));
}

bool TLudoraObj::event(QEvent* e) {
  if (e->type() == kRunScriptEvent) {
    auto* s = static_cast<ObjScriptEvent*>(e);
    // The count drops even when the host is gone by delivery time; the script is then dropped, and
    // the event is consumed in both cases.
    --posted_;
    if (host_) {
      host_->ScriptDelivered();
      host_->RunScript(s->text, s->flags, s->code, objType_, name_);
    }
    return true;
  }
  if (e->type() == QEvent::ToolTip) {
    // The hint is expanded when the tooltip is requested, so it shows current variable values; an
    // empty hint hides any tooltip still shown.
    const std::string hint = ShownHint();
    auto* h = static_cast<QHelpEvent*>(e);
    if (hint.empty()) {
      QToolTip::hideText();
      e->ignore();
    } else {
      QToolTip::showText(h->globalPos(), ToQString(hint), this);
    }
    return true;
  }
  return QWidget::event(e);
}

std::string TLudoraObj::Expanded(const std::string& text) const {
  // Without a host or without '[' the text is returned unchanged, and no variable lookup happens.
  if (!host_ || text.find('[') == std::string::npos) return text;
  return host_->vars().ExpandText(text);
}

std::string TLudoraObj::ShownHint() const { return Expanded(hint_); }

// --- Notifications

void TLudoraObj::HandleMessage(const ObjMessage& m) {
  switch (m.msg) {
    case OM_INITIALIZE:
    case OM_REPOSITIONED:
      // Tab stops are recomputed both at initialisation and after the object is moved.
      UpdateTabStop();
      break;
    case OM_VARCHANGED:
      // Repaints only when the text has a variable reference and the upper-cased text contains
      // m.text as a substring, so a name inside a longer name also triggers a repaint.
      if (txt_.find('[') != std::string::npos && AnsiUpperCase(txt_).find(m.text) != std::string::npos) update();
      break;
    default:
      break;
  }
}

// --- Mouse, keys, focus

void TLudoraObj::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  MouseEnter();
}

void TLudoraObj::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  MouseLeave();
}

void TLudoraObj::MouseEnter() {
  // mouseInside_ keeps enter and leave paired: a repeated enter is ignored, and a disabled object
  // does not enter, so it runs no exit script later.
  if (mouseInside_ || !isEnabled()) return;
  mouseInside_ = true;
  // While the host is starting or closing, the inside flag still changes but no script runs.
  if (host_ && !host_->IsStarting() && !host_->IsClosing())
    RunObjectScript(enterAction_, objevent::kMouseEnter, kObjRunAtOnce);
}

void TLudoraObj::MouseLeave() {
  if (!mouseInside_) return;
  mouseInside_ = false;
  if (host_ && !host_->IsStarting() && !host_->IsClosing())
    RunObjectScript(exitAction_, objevent::kMouseLeave, kObjRunAtOnce);
}

void TLudoraObj::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }
void TLudoraObj::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}
void TLudoraObj::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

// --- Positions

TLudoraBackground* TLudoraObj::PageSurface() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* bg = qobject_cast<TLudoraBackground*>(w)) {
      // Only the first surface's direct parent is checked, so one level of nesting is looked
      // through.
      if (auto* outer = qobject_cast<TLudoraBackground*>(bg->parentWidget())) return outer;
      return bg;
    }
  }
  return nullptr;
}

QPoint TLudoraObj::PageOffset() const {
  QPoint p = pos();
  // Adds positions up to, but not including, the first page surface; with no surface above, it
  // adds up to the top window.
  for (QWidget* w = parentWidget(); w && !qobject_cast<TLudoraBackground*>(w); w = w->parentWidget()) p += w->pos();
  return p;
}

bool TLudoraObj::OnVisiblePage() const {
  TLudoraBackground* bg = PageSurface();
  // With no surface the object counts as visible, and an empty publication area falls back to the
  // whole surface rectangle.
  if (!bg) return true;
  QRect area = bg->PublicationArea().isEmpty() ? bg->rect() : bg->PublicationArea();
  return QRect(PageOffset(), size()).intersects(area);
}

// --- Painting

int TLudoraObj::PaintLineWidth() const {
  if (host_ && host_->HidesOutlines()) return 0;
  return lineWidth_;
}

QBrush TLudoraObj::FillBrush(const QPainter&) const {
  if (fillPattern_ == kPatternHollow) return Qt::NoBrush;
  const QRgb ink = ColorToRgb(fillColor_);
  // Patterns outside the tile range, solid or any other number, paint plain ink.
  if (fillPattern_ < kFirstPatternTile || fillPattern_ > kLastPatternTile) return QBrush(QColor(ink));
  // The key packs ink into bits 16 and up, the pattern into the low bits above bit 0, and
  // transparency into bit 0, so a change to any of them rebuilds the tile. tileKey_ starts at all
  // ones, which no key can equal, so the first call always builds.
  const std::uint64_t key = (static_cast<std::uint64_t>(ink) << 16) | (static_cast<std::uint64_t>(fillPattern_) << 1) |
                            (transparent_ ? 1u : 0u);
  if (key != tileKey_) {
    tile_ = PatternTile(fillPattern_, ink, transparent_);
    tileKey_ = key;
  }
  // Tiles line up with the page: the pattern's origin is the page surface's.
  QBrush brush(tile_);
  const QPoint off = PageOffset();
  // An object at page offset (13, 5) starts its tile at column 5, row 5 (13 mod 8 = 5), so its
  // pattern meets the pattern of its neighbours seamlessly.
  brush.setTransform(QTransform::fromTranslate(-off.x(), -off.y()));
  return brush;
}

QPen TLudoraObj::ShapePen(int width) const {
  // Zero or negative width, or a clear style, gives no pen at all.
  if (width <= 0 || lineStyle_ == ldpsClear) return QPen(Qt::NoPen);
  QPen pen(ColorToQColor(lineColor_));
  pen.setWidth(width);
  // Miter joins and flat caps keep rectangle corners square and stop line ends at their endpoints.
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setCapStyle(Qt::FlatCap);
  Qt::PenStyle style = Qt::SolidLine;
  // The plain renderer draws every outline wider than one pixel solid.
  if (g_smooth || width <= 1) {
    switch (lineStyle_) {
      case ldpsDash: style = Qt::DashLine; break;
      case ldpsDot: style = Qt::DotLine; break;
      case ldpsDashDot: style = Qt::DashDotLine; break;
      case ldpsDashDotDot: style = Qt::DashDotDotLine; break;
      default: break;
    }
  }
  pen.setStyle(style);
  return pen;
}

void TLudoraObj::DrawObjectMessage(QPainter& p, const std::string& text) {
  p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(10);
  p.setFont(f);
  p.setPen(Qt::black);
  const QFontMetrics m(f);
  // The text starts two pixels past the outline width, with its baseline one ascent below that
  // inset.
  p.drawText(QPoint(lineWidth_ + 2, lineWidth_ + m.ascent()), ToQString(text));
}

void TLudoraObj::PaintRectShape(QPainter& p, const QRect& r) {
  if (r.isEmpty()) return;
  const int w = PaintLineWidth();
  // The fill is painted first, so the outline drawn next lies over it.
  if (HasFill()) p.fillRect(r, FillBrush(p));
  if (w <= 0 || lineStyle_ == ldpsClear) return;
  if (lineStyle_ == ldpsRaised || lineStyle_ == ldpsSunken) {
    const QColor line = ColorToQColor(lineColor_);
    const QColor white(255, 255, 255);
    const QColor dark = lineStyle_ == ldpsRaised ? line : white;
    const QColor light = lineStyle_ == ldpsRaised ? white : line;
    const QColor corner((line.red() + 255) / 2, (line.green() + 255) / 2, (line.blue() + 255) / 2);
    // Raised and sunken frames are nested one-pixel rings, at most the outline width and at most
    // half the smaller side plus one. Raised gives bottom and right the line colour and top and
    // left white; sunken swaps them. The off corners take the midpoint of the line colour and
    // white, so black gives (127,127,127).
    const int n = std::min({w, r.width() / 2 + 1, r.height() / 2 + 1});
    for (int i = 0; i < n; ++i) {
      const int l = r.left() + i, t = r.top() + i, rt = r.right() - i, b = r.bottom() - i;
      if (rt < l || b < t) break;
      p.fillRect(QRect(l, b, rt - l + 1, 1), dark);
      p.fillRect(QRect(rt, t, 1, b - t + 1), dark);
      p.fillRect(QRect(l, t, rt - l + 1, 1), light);
      p.fillRect(QRect(l, t, 1, b - t + 1), light);
      // Corners are filled last so that they override the edge colours drawn before them at those
      // two pixels.
      p.fillRect(QRect(rt, t, 1, 1), corner);
      p.fillRect(QRect(l, b, 1, 1), corner);
    }
    return;
  }
  QPen pen = ShapePen(w);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Inside alignment: the pen lies entirely within the rectangle.
  const double h = w / 2.0;
  QRectF rr = w == 1 ? QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(r).adjusted(h, h, -h, -h);
  // When the inset leaves a negative size, as with a 4-pixel outline on a 3 x 3 rectangle, the
  // one-pixel placement is used instead.
  if (rr.width() < 0 || rr.height() < 0) rr = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
  p.drawRect(rr);
  p.restore();
}

void TLudoraObj::DrawShape(QPainter& p) { PaintRectShape(p, rect()); }

void TLudoraObj::PaintObject(QPainter& p) {
  // Render hints follow the shared renderer flag on every paint, so a switch takes effect without
  // rebuilding objects.
  p.setRenderHint(QPainter::Antialiasing, g_smooth);
  p.setRenderHint(QPainter::SmoothPixmapTransform, g_smooth);
  DrawShape(p);
}

void TLudoraObj::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintObject(p);
}

void TLudoraObj::PaintToDC(QPainter& painter, const QPoint& offset) {
  // paintingCopy_ stays true only while this copy is being painted.
  paintingCopy_ = true;
  painter.save();
  painter.translate(offset);
  // The clip intersects with any clip already set, so a child never paints beyond its ancestors'
  // rectangles.
  painter.setClipRect(rect(), Qt::IntersectClip);
  // Separate save and restore so that state PaintObject leaves on the painter does not reach the
  // children's painting.
  painter.save();
  PaintObject(painter);
  painter.restore();
  for (QObject* c : children()) {
    auto* w = qobject_cast<QWidget*>(c);
    if (!w || w->isWindow() || w->isHidden()) continue;
    // Page-object children recurse with their position inside the already translated painter.
    // Other widgets are offered to PaintChildToDC first and fall back to Qt's render; hidden and
    // top-level children are skipped.
    if (auto* o = qobject_cast<TLudoraObj*>(w)) o->PaintToDC(painter, o->pos());
    else if (!PaintChildToDC(painter, w)) w->render(&painter, w->pos(), QRegion(), QWidget::DrawChildren);
  }
  painter.restore();
  paintingCopy_ = false;
}

// ---------------------------------------------------------------------------------------------
// Holders

void TLudoraRepositor::HandleMessage(const ObjMessage& m) {
  // Own handling only: the page broadcast walks the members itself (trees may nest deep).
  TLudoraObj::HandleMessage(m);
}

void TLudoraRepositor::SetEnabledState(bool v) {
  TLudoraObj::SetEnabledState(v);
  // The new state goes to each direct page-object child, and a child that holds members passes it
  // down through this same override.
  for (QObject* c : children())
    if (auto* o = qobject_cast<TLudoraObj*>(c)) o->SetEnabledState(v);
}

void AlignChildren(QWidget* holder, const QRect& area) {
  QRect rest = area;
  // Five passes place top, bottom, left, right, then fill members, each shrinking the remaining
  // area. Area 200 x 100 with a 20-high top and a 50-wide left member gives (0,0,200,20), then
  // (0,20,50,80), and a fill member gets (50,20,150,80).
  for (int pass : {1, 2, 3, 4, 5}) {
    for (QObject* c : holder->children()) {
      auto* o = qobject_cast<TLudoraObj*>(c);
      // Members anchored 0 or outside 1 to 5 are not moved; members sharing an anchor are placed
      // in child order.
      if (!o || o->Anchor() != pass) continue;
      switch (pass) {
        case 1:
          o->setGeometry(rest.left(), rest.top(), rest.width(), o->height());
          rest.setTop(rest.top() + o->height());
          break;
        case 2:
          o->setGeometry(rest.left(), rest.bottom() + 1 - o->height(), rest.width(), o->height());
          rest.setBottom(rest.bottom() - o->height());
          break;
        case 3:
          o->setGeometry(rest.left(), rest.top(), o->width(), rest.height());
          rest.setLeft(rest.left() + o->width());
          break;
        case 4:
          o->setGeometry(rest.right() + 1 - o->width(), rest.top(), o->width(), rest.height());
          rest.setRight(rest.right() - o->width());
          break;
        default:
          // normalized keeps a proper rectangle even when earlier members took more than the area.
          o->setGeometry(rest.normalized());
          break;
      }
      // A hidden container hears of its new size only when shown: its members follow now.
      if (auto* box = qobject_cast<TLudoraRepositor*>(o); box && !box->isVisible()) box->Realign();
    }
  }
}

}  // namespace ludora
