/*
 * Keeps the publication's pages as a list of names with page widgets made only when first asked
 * for, and shows one page at a time. AddPage inserts entries, Page creates a hidden widget of the
 * list's size on demand, and SetPageIndex shows the chosen page above the others, asking
 * OnPageChange first and reporting OnPageChanged after. The changing_ flag rejects a nested change
 * from those handlers, and loading_ stores only the index. Resizing the list resizes every made
 * page, and a page's resize passes its rectangle on to its background as the publication area.
 */
#include "pages/qt/page_list.h"

#include <QResizeEvent>

#include "pages/qt/background.h"
#include "platform/core/ansi.h"

namespace ludora {

TLDPage::TLDPage(std::string name, QWidget* parent) : QWidget(parent), caption_(std::move(name)) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the background paints every pixel
}

void TLDPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The page is the publication area: its objects realign when it changes size.
  if (background_) {
    // Geometry comes before the publication area, so objects realigned by Realign already see the
    // new size.
    background_->setGeometry(rect());
    background_->SetPublicationArea(rect());
  }
}

TLDPageList::TLDPageList(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLDPageList::AddPage(const std::string& name, int index) {
  // index may equal count, which appends at the end.
  if (index < 0 || index > count()) throw PageIndexError();
  pages_.insert(pages_.begin() + index, Entry{name, nullptr});
  // The shown page moves one place on when the insertion is at or before it: shown 2, insert at 1,
  // shown becomes 3. With nothing shown (-1) the index stays.
  if (pageIndex_ >= index) {
    ++pageIndex_;
    nextPageIndex_ = pageIndex_;
  }
}

TLudoraBackground* TLDPageList::CreatePageBackground(TLDPage* page) {
  auto* bg = new TLudoraBackground(page);
  bg->setGeometry(page->rect());
  bg->SetPublicationArea(page->rect());
  page->SetBackground(bg);
  bg->show();
  return bg;
}

TLDPage* TLDPageList::Page(int index) const {
  if (!IsValidPage(index)) return nullptr;
  // pages_ is mutable so that this const accessor can fill in the widget; the widget's parent is
  // the list itself, hence the const_cast.
  Entry& e = pages_[static_cast<std::size_t>(index)];
  if (!e.page) {
    auto* list = const_cast<TLDPageList*>(this);
    e.page = new TLDPage(e.name, list);
    e.page->setGeometry(0, 0, width(), height());
    e.page->hide();
  }
  return e.page;
}

const std::string& TLDPageList::PageName(int index) const {
  static const std::string kNone;
  return IsValidPage(index) ? pages_[static_cast<std::size_t>(index)].name : kNone;
}

int TLDPageList::FindPageByName(std::string_view name) const {
  for (int i = 0; i < count(); ++i)
    if (AnsiSameText(pages_[static_cast<std::size_t>(i)].name, name)) return i;
  return -1;
}

void TLDPageList::ReleasePage(int index) {
  // Qt widgets without native windows hold no window resources of their own; a hidden page
  // costs nothing more than its objects.
  (void)index;
}

void TLDPageList::RemoveAllPages() {
  // Qt deletes each page's child widgets with it, its background and objects included.
  for (Entry& e : pages_) delete e.page;
  pages_.clear();
  pageIndex_ = nextPageIndex_ = -1;
}

void TLDPageList::SetPageIndex(int v) {
  // No validation and no handlers run while loading.
  if (loading_) {
    pageIndex_ = nextPageIndex_ = v;
    return;
  }
  if (!IsValidPage(v)) {
    // The pending index is reset before throwing, so NextPageIndex never names the invalid page.
    nextPageIndex_ = pageIndex_;
    throw PageIndexError();
  }
  if (v != pageIndex_) {
    // A change requested from OnPageChange or OnPageChanged while this one runs returns without
    // touching any index.
    if (changing_) return;
    changing_ = true;
    nextPageIndex_ = v;
    bool hadPage = pageIndex_ != -1;
    bool allow = true;
    try {
      // The handler may clear allow to keep the current page; it is not asked when no page was
      // shown yet.
      if (hadPage && OnPageChange) OnPageChange(this, v, allow);
      if (allow) {
        TLDPage* next = Page(v);
        next->setGeometry(rect());
        next->show();
        next->raise();
        // The new page is shown and raised before the old one hides, so no moment shows neither;
        // Page(-1) is null for the first change.
        if (TLDPage* old = Page(pageIndex_); old && old != next) {
          old->hide();
          ReleasePage(pageIndex_);
        }
        pageIndex_ = v;
        update();
      }
    } catch (...) {
      // Flags are restored before rethrowing, so a later change is not blocked by a stale
      // changing_.
      changing_ = false;
      nextPageIndex_ = pageIndex_;
      throw;
    }
    changing_ = false;
    // Reported only when the switch really happened and a page was shown before.
    if (pageIndex_ == v && hadPage && OnPageChanged) OnPageChanged(this, v);
  }
  nextPageIndex_ = pageIndex_;
}

void TLDPageList::SuspendUpdates() {
  // Calls nest: only the first suspend disables updates.
  if (suspended_++ == 0) setUpdatesEnabled(false);
}

void TLDPageList::ResumeUpdates() {
  // Only the matching outermost resume re-enables updates and repaints at once; a resume without a
  // suspend does nothing.
  if (suspended_ > 0 && --suspended_ == 0) {
    setUpdatesEnabled(true);
    repaint();
  }
}

void TLDPageList::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  for (Entry& e : pages_)
    if (e.page) e.page->setGeometry(rect());
}

}  // namespace ludora
