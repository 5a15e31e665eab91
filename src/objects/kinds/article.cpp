/*
 * Text-box objects: TBaseArticle shows text from a publication file or its Txt in a rich-text view
 * that exists only while its page is shown, and TLudoraLinkedArticle flows one text through a
 * chain of sibling boxes. The view is made on page enter, filled by LoadInto and finished by
 * AfterLoad, which rebuilds fields and variable watching; page exit frees it and keeps its scroll
 * position. In a chain only the first box names a file. Any change queues a reload on the chain's
 * first box, and ReloadChain pours the text in box by box, moving whatever overflows each box into
 * the next.
 */
#include "objects/kinds/article.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTextDocument>

#include "objects/base/focus_rect.h"
#include "objects/base/kind_commands.h"
#include "objects/base/variable_watch.h"
#include "objects/kinds/text.h"
#include "pages/qt/colors.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/richtext/caret_markup.h"
#include "platform/richtext/qt/rich_document.h"
#include "platform/richtext/qt/rich_view.h"

namespace ludora {

namespace {
constexpr int kArticleLeftOffset = 4;
// Upper bound on the boxes visited while walking a chain in either direction.
constexpr std::size_t kMaxChain = 1000;
}  // namespace

// --- TBaseArticle

TBaseArticle::TBaseArticle(QWidget* parent, int type) : TLudoraObj(parent, type) {}

TBaseArticle::~TBaseArticle() = default;

bool TBaseArticle::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "TextFile") textFile_ = v.s;
  else if (name == "AllowCopy") allowCopy_ = v.i != 0;
  else if (name == "OverrideFont") overrideFont_ = v.i != 0;
  else return TLudoraObj::SetProperty(name, v);
  return true;
}

// Inset by the outline width so the view never covers the outline.
QRect TBaseArticle::ViewArea() const { return rect().adjusted(lineWidth_, lineWidth_, -lineWidth_, -lineWidth_); }

void TBaseArticle::resizeEvent(QResizeEvent* e) {
  TLudoraObj::resizeEvent(e);
  if (view_) view_->setGeometry(ViewArea());
}

void TBaseArticle::SetUpView(TRichView* v) const {
  v->SetLeftOffset(kArticleLeftOffset);
  v->SetScrollBars(HasScrollBars());
  v->SetWordWrap(WordWraps());
  v->SetAllowCopy(allowCopy_);
  // The view's background is see-through when the object is transparent or its fill is hollow.
  v->SetBackground(QColor::fromRgb(ColorToRgb(fillColor_)), IsTransparent() || fillPattern_ == kPatternHollow);
  v->SetTextColor(QColor::fromRgb(ColorToRgb(fontColor_)));
  // The view takes focus only when it has scroll bars.
  v->setFocusPolicy(HasScrollBars() ? Qt::StrongFocus : Qt::NoFocus);
  if (host_)
    v->SetCursors(allowCopy_ ? QCursor(Qt::IBeamCursor) : host_->ObjectCursor(kCursorStandard),
                  host_->ObjectCursor(kCursorHotSpot));
}

void TBaseArticle::CreateView() {
  if (view_) return;
  view_ = new TRichView(this);
  SetUpView(view_);
  auto* self = this;
  TRichView* v = view_;
  connect(v, &TRichView::LinkClicked, this, [self, v](const QString& t, const QString& g) { textkind::LinkClicked(self, v, t, g); });
  view_->setGeometry(ViewArea());
  view_->installEventFilter(this);  // focus in and out repaint the focus rectangle
  view_->show();
}

void TBaseArticle::FreeView() {
  if (!view_) return;
  // Kept so the next page enter restores the reading position through AfterLoad(savedScroll_).
  savedScroll_ = view_->ScrollPos();
  // No more events from it: the focus-out that its destruction sends would reach eventFilter
  // when only its QWidget part is left.
  view_->removeEventFilter(this);
  // view_ is a QPointer, so the raw widget is deleted and the pointer then reset.
  delete view_.data();
  view_ = nullptr;
}

bool TBaseArticle::LoadInto(QTextDocument* doc) const {
  richtext::Prepare(doc);
  doc->clear();
  const std::string file = Expanded(textFile_);
  // Without a file name the text comes from Txt; an empty Txt loads nothing.
  if (file.empty()) {
    if (txt_.empty()) return false;
    richtext::LoadAuto(doc, txt_, font_);
  } else {
    std::string bytes;
    if (!host_ || !host_->ReadPublicationFile(file, bytes)) return false;  // a missing file: empty, no message
    // Caret files are converted to RTF first, using the current word-wrap setting.
    if (richtext::IsCaretFileName(file)) richtext::LoadRtf(doc, rtf::CaretToRtf(bytes, WordWraps()), font_);
    else richtext::LoadAuto(doc, bytes, font_);
  }
  // Applied after loading, so the object's font overrides the fonts inside the text.
  if (overrideFont_) richtext::ApplyFont(doc, font_, false);
  return true;
}

void TBaseArticle::AfterLoad(int scroll) {
  if (!view_) return;
  // The view first takes the new document, then its settings and fields are applied again; the
  // scroll position is set last, once the content is in place.
  view_->DocumentReloaded();
  SetUpView(view_);
  textkind::BuildFields(view_->document(), host_);
  std::vector<std::string> names = textkind::FieldNames(view_->document());
  // Variables named in the file expression are watched too, so a change to them reloads the text.
  for (std::string& n : VariableWatchers::NamesShownIn(textFile_)) names.push_back(std::move(n));
  VariableWatchers::Instance().Watch(this, std::move(names));
  view_->SetScrollPos(scroll);
}

void TBaseArticle::LoadText(bool reset) {
  if (!view_) return;
  // A reset starts at the top; otherwise the reader's position is kept.
  const int scroll = reset ? 0 : view_->ScrollPos();
  LoadInto(view_->document());
  AfterLoad(scroll);
}

void TBaseArticle::SetTextFile(const std::string& file) {
  textFile_ = file;
  LoadText(true);
}

bool TBaseArticle::GotoBookmark(const std::string& name) { return view_ && view_->GotoBookmark(ToQString(name)); }

void TBaseArticle::HandleMessage(const ObjMessage& m) {
  TLudoraObj::HandleMessage(m);
  switch (m.msg) {
    case OM_PAGEENTER:
      CreateView();
      // CreateView has just ensured view_ exists.
      LoadInto(view_->document());
      AfterLoad(savedScroll_);
      break;
    case OM_PAGEEXIT: FreeView(); break;
    case OM_VARCHANGED:
      // A file name holding '[' depends on variables: if the changed name occurs in the
      // upper-cased file name, the whole text reloads with its scroll kept; otherwise only the
      // fields are refreshed.
      if (textFile_.find('[') != std::string::npos && AnsiUpperCase(textFile_).find(m.text) != std::string::npos) {
        LoadText(false);
      } else if (view_ && textkind::RefreshFields(view_->document(), host_, m.text)) {
        view_->viewport()->update();
        // A transparent object repaints itself as well, because the page shows through the view.
        if (IsTransparent()) update();
      }
      break;
    default: break;
  }
}

void TBaseArticle::FontChanged() {
  if (view_) LoadText(false);
}

std::optional<std::string> TBaseArticle::CaptionText() const {
  // With no view the caption is an empty string rather than no value.
  if (!view_) return std::string();
  return FromQString(richtext::VisibleText(view_->document()));
}

bool TBaseArticle::SetFileNameText(const std::string& file) {
  SetTextFile(file);
  return true;
}

std::string TBaseArticle::SelectedTextInfo() const {
  return view_ ? FromQString(richtext::SelectedText(view_->textCursor())) : std::string();
}

QWidget* TBaseArticle::InnerControl() const { return view_; }

QString TBaseArticle::SearchText() const {
  if (view_) return richtext::VisibleText(view_->document());
  const std::string file = Expanded(textFile_);
  // Without a view, searching reads the text from Txt or the file directly.
  if (file.empty() || !host_) return txt_.empty() ? QString() : richtext::VisibleTextOf(txt_);
  std::string bytes;
  if (!host_->ReadPublicationFile(file, bytes)) return {};
  return richtext::VisibleTextOfFile(file, bytes, WordWraps());
}

void TBaseArticle::SelectSearchMatch(int start, int length) {
  if (view_) view_->SelectVisible(start, length);
}

void TBaseArticle::PaintObject(QPainter& p) {
  TLudoraObj::PaintObject(p);
  // The focused view's focus rectangle, inside the outline.
  if (!view_ || !view_->hasFocus() || !host_ || !host_->ShowMarquee() || lineWidth_ <= 0) return;
  QRect r = rect();
  // Thick outlines move the rectangle inward by half the width. Example: lineWidth_ 4 insets by 2
  // on every side.
  if (lineWidth_ > 2) r.adjust(lineWidth_ / 2, lineWidth_ / 2, -(lineWidth_ / 2), -(lineWidth_ / 2));
  DrawFocusRect(p, r, true);
}

bool TBaseArticle::eventFilter(QObject* watched, QEvent* e) {
  // Focus changes in the view repaint the object, so the focus rectangle appears or disappears.
  if (watched == view_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) update();
  return TLudoraObj::eventFilter(watched, e);
}

bool TBaseArticle::PaintChildToDC(QPainter& p, QWidget* child) {
  if (!view_ || child != view_) return false;
  // Draws the view's contents at the view's own position in the object.
  view_->PaintContents(p, view_->pos());
  return true;
}

// --- TLudoraArticle

TLudoraArticle::TLudoraArticle(QWidget* parent) : TBaseArticle(parent, 2) {}

bool TLudoraArticle::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "ScrollBars") scrollBars_ = v.i != 0;
  else if (name == "WordWrap") wordWrap_ = v.i != 0;
  else return TBaseArticle::SetProperty(name, v);
  // Reached only for ScrollBars and WordWrap; properties handled by the base class do not reload.
  LoadText(true);  // reloaded from the top
  return true;
}

// --- TLudoraLinkedArticle

TLudoraLinkedArticle::TLudoraLinkedArticle(QWidget* parent) : TBaseArticle(parent, 24) {}

namespace {
// Sibling order under the common parent is the order of the chain.
std::vector<TLudoraLinkedArticle*> LinkedSiblings(const QWidget* w) {
  std::vector<TLudoraLinkedArticle*> out;
  if (!w->parentWidget()) return out;
  for (QObject* c : w->parentWidget()->children())
    if (auto* a = qobject_cast<TLudoraLinkedArticle*>(c)) out.push_back(a);
  return out;
}
}  // namespace

TLudoraLinkedArticle* TLudoraLinkedArticle::LinkPrev() const {
  // A box with its own file starts a chain and has no previous link.
  if (!textFile_.empty()) return nullptr;
  auto sibs = LinkedSiblings(this);
  auto it = std::find(sibs.begin(), sibs.end(), this);
  return it == sibs.begin() || it == sibs.end() ? nullptr : *(it - 1);
}

TLudoraLinkedArticle* TLudoraLinkedArticle::LinkNext() const {
  auto sibs = LinkedSiblings(this);
  auto it = std::find(sibs.begin(), sibs.end(), this);
  if (it == sibs.end() || it + 1 == sibs.end()) return nullptr;
  TLudoraLinkedArticle* next = *(it + 1);
  // The next sibling continues the chain only when it has no file of its own.
  return next->textFile_.empty() ? next : nullptr;
}

TLudoraLinkedArticle* TLudoraLinkedArticle::ChainFirst() {
  TLudoraLinkedArticle* a = this;
  // Walks back to the box that starts the chain, within kMaxChain steps.
  for (std::size_t n = 0; n < kMaxChain; ++n) {
    TLudoraLinkedArticle* p = a->LinkPrev();
    if (!p) break;
    a = p;
  }
  return a;
}

void TLudoraLinkedArticle::SetTextFile(const std::string& file) {
  textFile_ = file;
  RequestChainReload();
}

// The reset flag is ignored: any reload reflows the whole chain.
void TLudoraLinkedArticle::LoadText(bool) { RequestChainReload(); }

void TLudoraLinkedArticle::HandleMessage(const ObjMessage& m) {
  // The base handler's own loading is skipped, because this box's text comes from reflowing the
  // whole chain.
  if (m.msg == OM_PAGEENTER) {
    TLudoraObj::HandleMessage(m);
    CreateView();
    RequestChainReload();
    return;
  }
  // Saved before the base handler frees the view.
  if (m.msg == OM_PAGEEXIT && view_) {
    // the text stays in Txt while the page is not shown
    txt_ = richtext::SaveRtf(view_->document());
  }
  TBaseArticle::HandleMessage(m);
}

void TLudoraLinkedArticle::RequestChainReload() {
  QPointer<TLudoraLinkedArticle> first = ChainFirst();
  // The counter merges requests: several made before the queue runs cause one reload, by the call
  // that brings the count back to 0; the QPointer skips it if the first box was deleted meanwhile.
  ++first->pendingReloads_;
  QMetaObject::invokeMethod(
      first,
      [first] {
        if (first && --first->pendingReloads_ == 0) first->ReloadChain();
      },
      Qt::QueuedConnection);
}

void TLudoraLinkedArticle::ReloadChain() {
  std::vector<TLudoraLinkedArticle*> chain;
  // The chain is collected forward from this first box.
  for (TLudoraLinkedArticle* a = this; a && chain.size() < kMaxChain; a = a->LinkNext()) chain.push_back(a);
  QTextDocument flow;
  richtext::Prepare(&flow);
  // The whole text loads from this first box's source into one flow document.
  LoadInto(&flow);
  // a chain of several boxes shows its progress, one step per box
  struct Progress {
    ObjectHost* host;
    ~Progress() {
      if (host) host->EndProgress();
    }
  } progress{chain.size() > 1 ? host_ : nullptr};
  if (progress.host) progress.host->BeginProgress(static_cast<int>(chain.size()));
  for (std::size_t i = 0; i < chain.size(); ++i) {
    TLudoraLinkedArticle* a = chain[i];
    std::unique_ptr<TRichView> temp;
    TRichView* v = a->view_;
    if (!v) {  // its page is not shown: a view for the flow only
      temp = std::make_unique<TRichView>(nullptr);
      a->SetUpView(temp.get());
      v = temp.get();
    }
    QTextDocument* doc = v->document();
    doc->clear();
    // The flow's default font is copied so the moved text keeps its look.
    doc->setDefaultFont(flow.defaultFont());
    // All that is left in the flow moves into this box.
    richtext::MoveTail(&flow, 0, doc);
    v->DocumentReloaded();
    const QRect area = a->ViewArea();
    // The width is set before the overflow is measured, because it decides the line breaks.
    doc->setTextWidth(area.width());
    // The last box keeps all the remaining text.
    if (i + 1 < chain.size()) {
      const int pos = richtext::OverflowPosition(doc, area.height());
      // Text past the box's height goes back into the flow for the next box.
      if (pos > 0) richtext::MoveTail(doc, pos, &flow);
    }
    // A box without a view keeps its share as RTF in Txt until its page shows.
    if (temp) a->txt_ = richtext::SaveRtf(doc);
    else a->AfterLoad(0);
    if (progress.host) progress.host->StepProgress();
  }
}

// --- commands

namespace {
// The article's page shows first (its view exists only there), then the bookmark.
void ArticleJumpToCommand(TBaseArticle& article, TActionEval& eval) {
  QPointer<TBaseArticle> a(&article);
  if (ObjectHost* host = article.host()) host->ShowPageOf(&article);
  // The guard skips the bookmark if the article no longer exists after the page change.
  if (a) a->GotoBookmark(eval.param(2));
}
}  // namespace

void RegisterArticleCommands(CommandTable& table, ObjectLookup& lookup) {
  BindKindCommand(table, Cmd::ArticleJumpTo, lookup, ArticleJumpToCommand);
}

}  // namespace ludora
