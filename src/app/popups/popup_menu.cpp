/*
 * A scrollable menu of text items drawn by hand. The constructor measures the rows and sizes the
 * window, adding a scroll bar only when the rows must be cut. ItemTop and ItemAt map between item
 * indexes and window y, taking the scroll offset into account. Mouse moves and keys move the
 * highlight through Highlight, which skips separators and scrolls the item into view. A click,
 * Enter or a mnemonic letter goes through Choose, which records the item 1-based and finishes the
 * pop-up.
 */
#include "app/popups/popup_menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace ludora {

namespace {
constexpr int kBorder = 1;
}

TPopUpMenu::TPopUpMenu(QWidget* owner, const QStringList& items, int width, int maxRows, QSize workArea)
    : TPopUpPalette(owner), items_(items) {
  setFont(QApplication::font("QMenu"));
  setMouseTracking(true);
  QFontMetrics fm(font());
  // A row is one text line plus 6 pixels of padding.
  itemHeight_ = fm.size(0, QStringLiteral("My")).height() + 6;
  int longest = 0;
  for (int i = 0; i < items_.size(); ++i) {
    contentHeight_ += RowHeight(i);
    // TextShowMnemonic keeps the '&' markers out of the measured width.
    if (!Separator(i)) longest = std::max(longest, fm.size(Qt::TextShowMnemonic, items_[i]).width());
  }
  int h = contentHeight_ + 2 * kBorder;
  bool limited = false;
  // Example: 30 items of 20 px with maxRows 10 give h = 202; the limit applies only if it actually
  // shrinks the menu.
  if (maxRows > 0 && maxRows < items_.size() && maxRows * itemHeight_ + 2 * kBorder < h) {
    h = maxRows * itemHeight_ + 2 * kBorder;
    limited = true;
  }
  if (h > workArea.height()) {
    h = workArea.height();
    limited = true;
  }
  // The 26 pixels leave room for the 13-pixel left indent and the right margin used in paintEvent.
  int w = width > 0 ? width : longest + 26;
  if (w > workArea.width()) w = workArea.width();
  if (limited) {
    scroll_ = new QScrollBar(Qt::Vertical, this);
    int sw = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Only an automatic width grows by the scroll bar's width; a given width keeps its size and
    // the bar takes space from the rows.
    if (width < 1) w = std::min(w + sw, workArea.width());
    scroll_->setGeometry(w - kBorder - sw, kBorder, sw, h - 2 * kBorder);
    // Example: content 600 with h 202 gives a view of 200 and a range of 0..400.
    scroll_->setRange(0, contentHeight_ - (h - 2 * kBorder));
    scroll_->setPageStep(h - 2 * kBorder);
    scroll_->setSingleStep(itemHeight_);
    connect(scroll_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
  }
  // The window is at least 25 pixels each way, the base class's minimum.
  resize(std::max(25, w), std::max(25, h));
}

int TPopUpMenu::RowHeight(int index) const { return Separator(index) ? separatorHeight_ : itemHeight_; }

int TPopUpMenu::ItemTop(int index) const {
  // Rows are summed from the top, so separators of a different height are placed correctly; each
  // call costs time linear in index.
  int y = kBorder - (scroll_ ? scroll_->value() : 0);
  for (int i = 0; i < index; ++i) y += RowHeight(i);
  return y;
}

// Counts only full item-height rows and ignores separators.
int TPopUpMenu::visibleRows() const { return (height() - 2 * kBorder) / itemHeight_; }
bool TPopUpMenu::hasScrollBar() const { return scroll_ != nullptr; }

int TPopUpMenu::ItemAt(int y) const {
  // The border lines map to no item.
  if (y < kBorder || y >= height() - kBorder) return -1;
  int top = ItemTop(0);
  for (int i = 0; i < items_.size(); ++i) {
    int h = RowHeight(i);
    if (y >= top && y < top + h) return i;
    top += h;
  }
  return -1;
}

void TPopUpMenu::Highlight(int index) {
  // Out-of-range indexes and separators become -1, which means no highlight.
  if (index >= 0 && (index >= items_.size() || Separator(index))) index = -1;
  if (index == highlight_) return;
  highlight_ = index;
  if (index >= 0) MakeVisible(index);
  update();
}

void TPopUpMenu::MakeVisible(int index) {
  if (!scroll_) return;
  // Converts to content coordinates by adding the scroll value back and removing the border.
  int top = ItemTop(index) + scroll_->value() - kBorder, bottom = top + RowHeight(index);
  int view = height() - 2 * kBorder;
  if (top < scroll_->value()) scroll_->setValue(top);
  else if (bottom > scroll_->value() + view) scroll_->setValue(bottom - view);
}

void TPopUpMenu::Choose(int index) {
  if (index < 0 || index >= items_.size() || Separator(index)) return;
  // Stored 1-based, so chosen() can use 0 for no choice.
  chosen_ = index + 1;
  Finish(kPopUpChosen);
}

void TPopUpMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Window));
  p.setPen(pal.color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  int right = width() - kBorder - (scroll_ ? scroll_->width() : 0);
  // The clip keeps rows off the border and the scroll bar.
  p.setClipRect(QRect(kBorder, kBorder, right - kBorder, height() - 2 * kBorder));
  int y = ItemTop(0);
  for (int i = 0; i < items_.size(); ++i) {
    int h = RowHeight(i);
    // Only rows that overlap the window are drawn.
    if (y + h > 0 && y < height()) {
      QRect row(kBorder, y, right - kBorder, h);
      if (Separator(i)) {
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(row.left() + 2, row.center().y(), row.right() - 2, row.center().y());
      } else {
        bool lit = i == highlight_;
        if (lit) p.fillRect(row, pal.color(QPalette::Highlight));
        p.setPen(pal.color(lit ? QPalette::HighlightedText : QPalette::WindowText));
        p.drawText(row.adjusted(13, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, items_[i]);
      }
    }
    y += h;
  }
}

void TPopUpMenu::mouseMoveEvent(QMouseEvent* e) { Highlight(ItemAt(e->position().toPoint().y())); }

void TPopUpMenu::leaveEvent(QEvent*) { Highlight(-1); }

void TPopUpMenu::mousePressEvent(QMouseEvent* e) {
  int i = ItemAt(e->position().toPoint().y());
  if (i >= 0) Choose(i);
}

void TPopUpMenu::wheelEvent(QWheelEvent* e) {
  // Without a scroll bar the wheel does nothing.
  if (scroll_) QApplication::sendEvent(scroll_, e);
}

void TPopUpMenu::PopUpKey(QKeyEvent* e) {
  const int n = static_cast<int>(items_.size());
  // Walks cyclically in direction dir and skips separators; returns -1 when every item is a
  // separator or the list is empty.
  auto step = [&](int from, int dir) {
    for (int k = 0, i = from; k < n; ++k) {
      i = (i + dir + n) % n;
      if (!Separator(i)) return i;
    }
    return -1;
  };
  switch (e->key()) {
    case Qt::Key_Escape: Finish(kPopUpCancelled); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: Choose(highlight_); return;
    // Down from no highlight starts at -1 and so reaches the first item. Up from no highlight
    // starts at 0 and wraps to the last item (n-1).
    case Qt::Key_Down: Highlight(step(highlight_ < 0 ? -1 : highlight_, 1)); return;
    case Qt::Key_Up: Highlight(step(highlight_ < 0 ? 0 : highlight_, -1)); return;
    case Qt::Key_Home: Highlight(step(-1, 1)); return;
    case Qt::Key_End: Highlight(step(0, -1)); return;
    default: break;
  }
  // The key's text is upper-cased so that letters match regardless of case.
  QString letter = e->text().toUpper();
  if (letter.size() != 1 || !letter[0].isPrint()) return;
  for (int i = 0; i < n; ++i) {
    // Skips "&&" pairs; in "Save && &Load" the mnemonic is L.
    int amp = items_[i].indexOf(QLatin1Char('&'));
    while (amp >= 0 && amp + 1 < items_[i].size() && items_[i][amp + 1] == QLatin1Char('&'))
      amp = items_[i].indexOf(QLatin1Char('&'), amp + 2);
    // The first item whose mnemonic matches is chosen at once.
    if (amp >= 0 && amp + 1 < items_[i].size() && items_[i].mid(amp + 1, 1).toUpper() == letter) return Choose(i);
  }
}

}  // namespace ludora
