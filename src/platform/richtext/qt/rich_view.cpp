/*
 * Implements TRichView on top of the rich-text engine. The constructor and DocumentReloaded
 * prepare the document for marker objects and put leftOffset_ back into the root frame's left
 * margin after each load. Mouse handlers always let link clicks through but let selection through
 * only when allowCopy_ is set; other events are ignored so that the parent widget gets them. A
 * link click is reported on release, and only when press and release hit the same anchor and
 * nothing got selected. Copying goes through createMimeDataFromSelection, which strips break hints
 * from a copy of the selection.
 */
#include "platform/richtext/qt/rich_view.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include "platform/richtext/qt/rich_document.h"

namespace ludora {

TRichView::TRichView(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setFrameShape(QFrame::NoFrame);
  setUndoRedoEnabled(false);
  setAcceptRichText(false);
  setCursorWidth(0);  // read-only: no caret
  document()->setDocumentMargin(0);
  richtext::Prepare(document());
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Scroll bars start off, and copying starts off: this sets the interaction flags and removes the
  // context menu.
  SetAllowCopy(false);
  viewport()->setMouseTracking(true);
}

void TRichView::SetAllowCopy(bool on) {
  allowCopy_ = on;
  // Links stay clickable in every mode; the selection flags and the context menu are turned on
  // only together with copying.
  Qt::TextInteractionFlags f = Qt::LinksAccessibleByMouse;
  if (on) f |= Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
  setTextInteractionFlags(f);
  setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

void TRichView::SetScrollBars(bool on) {
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TRichView::SetWordWrap(bool on) { setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap); }

void TRichView::SetLeftOffset(int px) {
  leftOffset_ = px;
  // The new offset takes effect at once, without waiting for the next load.
  DocumentReloaded();
}

void TRichView::DocumentReloaded() {
  richtext::Prepare(document());
  // the view's own cursor stays at the start (a load must not scroll to where it ended)
  setTextCursor(QTextCursor(document()));
  // The offset is kept as the root frame's left margin, and the frame format is written only when
  // the margin differs.
  QTextFrameFormat ff = document()->rootFrame()->frameFormat();
  if (ff.leftMargin() != leftOffset_) {
    ff.setLeftMargin(leftOffset_);
    document()->rootFrame()->setFrameFormat(ff);
  }
}

void TRichView::SetBackground(const QColor& c, bool transparent) {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, transparent ? QColor(Qt::transparent) : c);
  setPalette(pal);
  // When transparent, neither the viewport nor the widget fills its background, so the parent
  // shows through.
  viewport()->setAutoFillBackground(!transparent);
  setAutoFillBackground(false);
}

void TRichView::SetTextColor(const QColor& c) {
  QPalette pal = palette();
  pal.setColor(QPalette::Text, c);
  pal.setColor(QPalette::WindowText, c);
  setPalette(pal);
}

void TRichView::SetCursors(const QCursor& normal, const QCursor& link) {
  normalCursor_ = normal;
  linkCursor_ = link;
  viewport()->setCursor(normal);
}

void TRichView::SetMenuCaptions(const QString& copy, const QString& selectAll) {
  copyCaption_ = copy;
  selectAllCaption_ = selectAll;
}

bool TRichView::GotoBookmark(const QString& name) {
  int pos = richtext::BookmarkPosition(document(), name);
  if (pos < 0) return false;
  QTextBlock b = document()->findBlock(pos);
  QRectF r = document()->documentLayout()->blockBoundingRect(b);
  qreal y = r.top();
  if (QTextLayout* tl = b.layout()) {
    // The bookmark's own line comes to the top, not the start of its paragraph: y is the block's
    // top plus the line's offset within the block, found at the block-relative position.
    QTextLine line = tl->lineForTextPosition(pos - b.position());
    if (line.isValid()) y += line.y();
  }
  SetScrollPos(static_cast<int>(y));
  return true;
}

void TRichView::SelectVisible(int start, int length) {
  setTextCursor(richtext::VisibleRange(document(), start, length));
  ensureCursorVisible();
  viewport()->update();
}

int TRichView::ScrollPos() const { return verticalScrollBar()->value(); }

void TRichView::SetScrollPos(int y) {
  // the range follows the layout: make sure it is done
  document()->documentLayout()->documentSize();
  // QScrollBar clamps setValue to its current range, so a range left over from an earlier layout
  // would cut y short.
  verticalScrollBar()->setValue(y);
}

int TRichView::OverflowPosition() {
  // This changes the document's text width as a side effect, so that the overflow is measured at
  // the width the view shows.
  document()->setTextWidth(viewport()->width());
  return richtext::OverflowPosition(document(), viewport()->height());
}

void TRichView::PaintContents(QPainter& p, const QPoint& offset) {
  p.save();
  // This maps document coordinates to the painter: offset plus the viewport's place in the widget,
  // minus the scroll position. The clip is the visible rectangle in document coordinates.
  p.translate(offset + viewport()->geometry().topLeft() - QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.palette = palette();
  ctx.clip = QRectF(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(), viewport()->height());
  p.setClipRect(ctx.clip);
  document()->documentLayout()->draw(&p, ctx);
  p.restore();
}

void TRichView::mousePressEvent(QMouseEvent* e) {
  // Remembered so that the release can check it landed on the same anchor.
  pressedLink_ = anchorAt(e->pos());
  if (pressedLink_.isEmpty() && !allowCopy_) {
    // An ignored event goes on to the parent widget.
    e->ignore();  // the object's own click and drag
    return;
  }
  QTextEdit::mousePressEvent(e);
}

void TRichView::mouseReleaseEvent(QMouseEvent* e) {
  QString link = anchorAt(e->pos());
  // A press on a link still sends its release to QTextEdit, even when the release is off the link.
  if (link.isEmpty() && pressedLink_.isEmpty() && !allowCopy_) {
    e->ignore();
    return;
  }
  QTextEdit::mouseReleaseEvent(e);
  // A press on one link and a release on another gives link != pressedLink_, so no signal is sent.
  if (e->button() == Qt::LeftButton && !link.isEmpty() && link == pressedLink_ && !textCursor().hasSelection()) {
    int pos = cursorForPosition(e->pos()).position();
    auto info = richtext::LinkAt(document(), pos);
    // A click on the right half of a link's last character gives the position just past the link,
    // so the position one before it is tried as well.
    if (!info) info = richtext::LinkAt(document(), std::max(0, pos - 1));
    pressedLink_.clear();
    if (info) emit LinkClicked(info->text, info->target);
  }
  pressedLink_.clear();
}

void TRichView::mouseMoveEvent(QMouseEvent* e) {
  bool onLink = !anchorAt(e->pos()).isEmpty();
  // The cursor shape is set before the early return, so links show the link cursor even when
  // copying is off.
  viewport()->setCursor(onLink ? linkCursor_ : normalCursor_);
  if (!allowCopy_ && !onLink) {
    e->ignore();
    return;
  }
  QTextEdit::mouseMoveEvent(e);
}

void TRichView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!allowCopy_) {
    e->ignore();
    return;
  }
  QTextEdit::mouseDoubleClickEvent(e);
}

void TRichView::contextMenuEvent(QContextMenuEvent* e) {
  if (!allowCopy_) {
    e->ignore();
    return;
  }
  QMenu menu(this);
  QAction* copy = menu.addAction(copyCaption_, this, &QTextEdit::copy);
  copy->setEnabled(textCursor().hasSelection());
  menu.addAction(selectAllCaption_, this, &QTextEdit::selectAll);
  menu.exec(e->globalPos());
}

QMimeData* TRichView::createMimeDataFromSelection() const {
  const QTextCursor c = textCursor();
  // SelectedText leaves out break hints, so equal lengths mean there were none and Qt's default
  // data serves. Otherwise the selection is copied to a scratch document, its hints are removed,
  // and HTML and plain text are built from the result.
  if (richtext::SelectedText(c).size() == c.selectedText().size()) return QTextEdit::createMimeDataFromSelection();
  QTextDocument copy;
  QTextCursor(&copy).insertFragment(c.selection());
  richtext::RemoveBreakHints(&copy);
  const QTextDocumentFragment clean(&copy);
  auto* data = new QMimeData;
  data->setHtml(clean.toHtml());
  data->setText(clean.toPlainText());
  return data;
}

}  // namespace ludora
