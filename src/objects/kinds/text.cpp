/*
 * Shows an object's formatted text in a rich-text view that fills its client area, and holds the
 * helpers that the text kinds share. Reload loads txt_ into the view's document with the object's
 * font, reapplies colours and geometry, then builds the variable fields from the host's variables.
 * Later, OM_VARCHANGED refreshes only the fields whose names contain the changed variable. Link
 * clicks go through textkind::LinkClicked, which either jumps to a bookmark or runs the target as
 * an object script. Before Loaded, SetTxt only stores the text; the first Reload happens in
 * Loaded.
 */
#include "objects/kinds/text.h"

#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include "objects/base/variable_watch.h"
#include "pages/qt/colors.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/richtext/qt/rich_document.h"
#include "platform/richtext/qt/rich_view.h"
#include "script/vars.h"

namespace ludora {

namespace {
// Event code passed with the scripts that link targets run.
constexpr int kLinkEventCode = 12;

QString Q(std::string_view ansi) { return ToQString(ansi); }
// Converts through UTF-16 code units; size() counts those units, so surrogate pairs reach
// Utf16ToAnsi whole.
std::string Ansi(const QString& s) {
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}
}  // namespace

namespace textkind {

void BuildFields(QTextDocument* doc, ObjectHost* host) {
  // Without a host every field shows an empty string; with one, the field's name is expanded as
  // text by the host's variables, so "[NAME]" shows that variable's value.
  richtext::BuildVariableFields(doc, [host](const QString& name) {
    return host ? Q(host->vars().ExpandText(Ansi(name))) : QString();
  });
}

// Only fields whose name contains the changed name, compared case-insensitively, are supplied
// again; e.g. changed "[SCORE]" also matches a field named "[SCORE] points". True when at least
// one field was refreshed; with no host nothing is refreshed.
bool RefreshFields(QTextDocument* doc, ObjectHost* host, const std::string& changed) {
  if (!host) return false;
  const QString key = Q(changed);
  return richtext::RefreshFields(
             doc, [host](const QString& name) { return Q(host->vars().ExpandText(Ansi(name))); },
             [&key](const QString& name) { return name.contains(key, Qt::CaseInsensitive); }) > 0;
}

std::vector<std::string> FieldNames(const QTextDocument* doc) {
  std::vector<std::string> out;
  for (const QString& n : richtext::FieldNames(doc)) {
    // One field name may show several variables; each is added once across all fields, in
    // first-seen order.
    for (std::string& v : VariableWatchers::NamesShownIn(Ansi(n)))
      if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(std::move(v));
  }
  return out;
}

void LinkClicked(TLudoraObj* obj, TRichView* view, const QString& text, const QString& target) {
  ObjectHost* host = obj->host();
  if (!host) return;
  // Set before the target is handled, so both the bookmark jump and the script see the clicked
  // text.
  host->vars().SetVariable("[HyperlinkClickedText]", Ansi(text));
  // A target ":intro" scrolls to bookmark "intro"; without a view nothing scrolls, but the
  // variable is still set.
  if (target.startsWith(QChar(u':'))) {
    if (view) view->GotoBookmark(target.mid(1));
    return;
  }
  std::string script = Ansi(target);
  std::string lines;
  lines.reserve(script.size() + 8);
  // Each 0xB6 byte becomes CR LF, so a one-line target can hold a multi-line script; the reserve
  // leaves room for a few such growths.
  for (char c : script) {
    if (static_cast<unsigned char>(c) == 0xB6) lines += "\r\n";
    else lines += c;
  }
  obj->RunObjectScript(lines, kLinkEventCode, 0);
}

void SetUpView(TRichView* view, TLudoraObj* obj, ObjectHost* host, bool transparent) {
  view->SetBackground(QColor::fromRgb(ColorToRgb(obj->FillColor())), transparent);
  view->SetTextColor(QColor::fromRgb(ColorToRgb(obj->FontColor())));
  // The connection's context is obj, so it ends when obj is destroyed.
  QObject::connect(view, &TRichView::LinkClicked, obj,
                   [obj, view](const QString& t, const QString& g) { LinkClicked(obj, view, t, g); });
  if (host) view->SetCursors(host->ObjectCursor(kCursorStandard), host->ObjectCursor(kCursorHotSpot));
}

}  // namespace textkind

// The view takes no focus, so keys stay with the page; this object wires its own view's links to
// LinkClicked.
TLudoraText::TLudoraText(QWidget* parent) : TLudoraDragObj(parent, 8), view_(new TRichView(this)) {
  view_->SetLeftOffset(0);
  view_->SetWordWrap(true);
  view_->setFocusPolicy(Qt::NoFocus);
  connect(view_, &TRichView::LinkClicked, this,
          [this](const QString& t, const QString& g) { textkind::LinkClicked(this, view_, t, g); });
}

bool TLudoraText::SetProperty(std::string_view name, const PropValue& v) {
  // Margins take effect at once by moving the view; unknown names fall through to the base, whose
  // answer is returned.
  if (name == "HorzMargin") {
    horzMargin_ = v.i;
    Realign();
  } else if (name == "VertMargin") {
    vertMargin_ = v.i;
    Realign();
  } else if (name == "WordWrap") {
    wordWrap_ = v.i != 0;  // stored only: the view always wraps
  } else {
    return TLudoraDragObj::SetProperty(name, v);
  }
  return true;
}

QRect TLudoraText::ClientArea() const {
  // Insets by the line width on each side, then by each margin only when it is positive; e.g. a
  // 100 x 50 object with line width 1, horizontal margin 4 and vertical margin 2 puts the view at
  // (5, 3), sized 90 x 44.
  QRect r = rect().adjusted(lineWidth_, lineWidth_, -lineWidth_, -lineWidth_);
  if (vertMargin_ > 0) r.adjust(0, vertMargin_, 0, -vertMargin_);
  if (horzMargin_ > 0) r.adjust(horzMargin_, 0, -horzMargin_, 0);
  return r;
}

void TLudoraText::Realign() { view_->setGeometry(ClientArea()); }

void TLudoraText::resizeEvent(QResizeEvent* e) {
  TLudoraDragObj::resizeEvent(e);
  Realign();
}

void TLudoraText::SetLineWidth(int v) {
  TLudoraDragObj::SetLineWidth(v);
  Realign();
}

void TLudoraText::SetTransparent(bool v) {
  TLudoraDragObj::SetTransparent(v);
  FillChanged();
}

void TLudoraText::SetFillPattern(int v) {
  TLudoraDragObj::SetFillPattern(v);
  FillChanged();
}

void TLudoraText::FillChanged() {
  // the text is drawn over what the object painted: its fill, or the page when transparent
  view_->SetBackground(QColor::fromRgb(ColorToRgb(fillColor_)), true);
}

void TLudoraText::Loaded() {
  TLudoraDragObj::Loaded();
  loaded_ = true;
  if (host_) {
    // Either of the two low bits of dragMode_ selects the drag cursor for normal use; otherwise
    // the standard cursor is used.
    const int id = (dragMode_ & 3) ? kCursorDrag : kCursorStandard;
    view_->SetCursors(host_->ObjectCursor(id), host_->ObjectCursor(kCursorHotSpot));
  }
  Reload();
}

void TLudoraText::SetTxt(const std::string& v) {
  TLudoraDragObj::SetTxt(v);
  if (loaded_) Reload();
}

// Order: load the text, set the colours and background, place the view, then build the fields in
// the freshly loaded document, and finally scroll back to the top.
void TLudoraText::Reload() {
  QTextDocument* doc = view_->document();
  QFont f = font_;
  richtext::LoadAuto(doc, txt_, f);
  view_->DocumentReloaded();
  view_->SetTextColor(QColor::fromRgb(ColorToRgb(fontColor_)));
  FillChanged();
  Realign();
  textkind::BuildFields(doc, host_);
  view_->SetScrollPos(0);
  update();
}

void TLudoraText::FontChanged() {
  // The object's font over the whole text; the text keeps it (as RTF).
  if (!loaded_) return;
  QTextDocument* doc = view_->document();
  // Loads the text, puts font_ over all of it and stores the result as RTF in the base text, so
  // later loads keep the font; Reload then shows it.
  richtext::LoadAuto(doc, txt_, font_);
  richtext::ApplyFont(doc, font_, false);
  TLudoraDragObj::SetTxt(richtext::SaveRtf(doc));
  Reload();
}

void TLudoraText::HandleMessage(const ObjMessage& m) {
  TLudoraDragObj::HandleMessage(m);
  // Repaints only when a field changed; a transparent object also repaints itself, because what
  // shows through the view is painted by the object.
  if (m.msg == OM_VARCHANGED && textkind::RefreshFields(view_->document(), host_, m.text)) {
    view_->viewport()->update();
    if (IsTransparent()) update();
  }
}

std::optional<std::string> TLudoraText::CaptionText() const { return Ansi(richtext::VisibleText(view_->document())); }

bool TLudoraText::SetCaptionText(const std::string& text) {
  SetTxt(text);
  // SetTxt reloads only after loading, so a caption set earlier is still shown at once here.
  if (!loaded_) Reload();
  return true;
}

std::string TLudoraText::SelectedTextInfo() const { return Ansi(richtext::SelectedText(view_->textCursor())); }

QWidget* TLudoraText::InnerControl() const { return view_; }

QString TLudoraText::SearchText() const { return richtext::VisibleText(view_->document()); }

void TLudoraText::SelectSearchMatch(int start, int length) { view_->SelectVisible(start, length); }

bool TLudoraText::PaintChildToDC(QPainter& p, QWidget* child) {
  if (child != view_) return false;
  // Only the view is drawn here, at its offset within the object; for any other child it returns
  // false.
  view_->PaintContents(p, view_->pos());
  return true;
}

}  // namespace ludora
