// The pages of a publication: the page list control fills the publication area and shows one
// page at a time; page 0 is the master page.
#pragma once

#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ludora {

class TLudoraBackground;

// "Invalid page index." of AddPage and PageIndex.
class PageIndexError : public std::runtime_error {
 public:
  PageIndexError() : std::runtime_error("Invalid page index.") {}
};

class TLDPage : public QWidget {
  Q_OBJECT
 public:
  TLDPage(std::string name, QWidget* parent);
  const std::string& caption() const { return caption_; }
  TLudoraBackground* background() const { return background_; }
  void SetBackground(TLudoraBackground* background) { background_ = background; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::string caption_;
  TLudoraBackground* background_ = nullptr;
};

class TLDPageList : public QWidget {
  Q_OBJECT
 public:
  explicit TLDPageList(QWidget* parent = nullptr);

  // A page inserted at index (0 to count); its widget, hidden, of the list's size at (0, 0), is
  // made when the page is first asked for, so that a publication of many pages starts at once.
  // Throws PageIndexError for another index.
  void AddPage(const std::string& name, int index);
  // A background filling the page; it becomes the page's background.
  TLudoraBackground* CreatePageBackground(TLDPage* page);
  // The page's widget (made now when needed), or null for an invalid index.
  TLDPage* Page(int index) const;
  // The page's name without making its widget (empty for an invalid index).
  const std::string& PageName(int index) const;
  bool IsValidPage(int index) const { return index >= 0 && index < count(); }
  int count() const { return static_cast<int>(pages_.size()); }
  // The first page whose name equals name without regard to case, or -1 (an empty name finds
  // the master page).
  int FindPageByName(std::string_view name) const;
  void ReleasePage(int index);
  void RemoveAllPages();

  int PageIndex() const { return pageIndex_; }
  int NextPageIndex() const { return nextPageIndex_; }
  // Shows page v: asks OnPageChange first (when a page was shown), then switches and reports
  // OnPageChanged. A nested change while one runs is ignored. Throws PageIndexError for an
  // invalid index.
  void SetPageIndex(int v);
  bool ConserveResources() const { return conserveResources_; }
  void SetConserveResources(bool on) { conserveResources_ = on; }
  // While loading only the index is stored.
  void SetLoading(bool on) { loading_ = on; }

  void SuspendUpdates();
  void ResumeUpdates();  // repaints the list and every child at once

  std::function<void(TLDPageList*, int newIndex, bool& allow)> OnPageChange;
  std::function<void(TLDPageList*, int index)> OnPageChanged;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct Entry {
    std::string name;
    TLDPage* page = nullptr;
  };
  mutable std::vector<Entry> pages_;
  int pageIndex_ = -1;
  int nextPageIndex_ = -1;
  bool conserveResources_ = true;
  bool changing_ = false;
  bool loading_ = false;
  int suspended_ = 0;
};

}  // namespace ludora
