// Page navigation of the main window: which page shows, page changes with the page-change,
// exit and enter scripts and the transition, the history for ReturnToPage, changes asked for
// at the very end of an enter script, and the slide show.
#pragma once

#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ludora {

class TActionEval;
class TLDPageList;
class TLudoraBackground;
class TWorkForm;

class PageNavigator {
 public:
  PageNavigator(TWorkForm& window, TLDPageList& pages);
  PageNavigator(const PageNavigator&) = delete;
  PageNavigator& operator=(const PageNavigator&) = delete;

  TLDPageList& pages() const { return pages_; }
  // The backgrounds of the pages by index, 0 the master page; null for a page whose background
  // is not made yet.
  std::vector<TLudoraBackground*>& backgrounds() { return backgrounds_; }
  // The publication was read: the master page's look, and room for the other backgrounds.
  void SetUpPages();
  // The background of the page shown (or about to show at start).
  TLudoraBackground* current() const { return current_; }
  int shownPage() const;
  const std::vector<std::string>& history() const { return history_; }

  // The objects of the pages. With the publication are built the master page's, the start
  // page's and those of the pages holding an object that acts while its page is not shown; the
  // others when first needed (shown, looked up by a command), so that start-up and memory follow
  // what the reader sees. A page built later gets its OM_INITIALIZE then.
  void BuildObjectsAtStart(int startPage);
  // The background of a page, its objects built.
  TLudoraBackground* Built(int index);
  // The background of a page (made with the page's look when first asked for), or null.
  TLudoraBackground* Background(int index);
  bool IsBuilt(int index) const { return index >= 0 && index < static_cast<int>(built_.size()) && built_[index]; }
  // Built pages that the reader could not tell from new ones (every object rebuildable, see
  // RebuildableObjectCount) are freed again, least recently shown first, once they hold more
  // than kKeptObjects objects; they are built again when next needed. A page one of whose objects
  // a command reached is kept for good (Pin): its objects may hold what the command did.
  static constexpr long kKeptObjects = 20000;
  void Pin(int index);
  void SetKeptObjects(long count) { keptObjects_ = count; }  // for tests
  // The first page, from the master page on, that holds an object called name (without regard to
  // case), or -1. Pages not built yet are searched in the publication's description.
  int FindPageOfObject(std::string_view name);

  // Gives draw the surface of page index as it would show (its objects built, the master page
  // lying on it when it shows it), then puts the master page back for the page shown. False
  // for an index that is no page.
  bool DrawPage(int index, const std::function<void(TLudoraBackground& page)>& draw);

  // The start page, selected before the window shows (no scripts run).
  void SelectStartPage(int index);
  // A page change: the page-change script (which may cancel or redirect it), the exit script
  // of the page shown, then ShowPage.
  void ChangePage(int target, bool runScripts);
  // Switches to the page with its transition, records the history, tells the objects, runs the
  // start-up script once, then the page's enter script.
  void ShowPage(int target);
  // Goes to an index from a script: deferred at the end of an enter script, else at once.
  void GoToIndex(int index, TActionEval* eval);
  void ReturnToPage(TActionEval* eval);

  // The slide show: the pages by name ("All": every page), the delay in ms (at least 100),
  // looping, and the subroutine called when it ends. False when its first page is missing.
  bool StartSlideShow(std::vector<std::string> pages, int delay, bool loop, std::string endSubroutine);
  void PauseSlideShow();  // pauses, or goes on when paused
  void StopSlideShow();

  // A new publication: no pages, no history, the start-up script to run again.
  void Reset();

 private:
  void BuildObjects(int index);
  // Frees built pages beyond the objects kept, when no script runs and no inner event loop does (an
  // object of the page may be inside one of its own handlers then).
  void TrimBuiltPages();
  void SetLook(int index);
  void PageListPageChange(int newIndex);
  void SyncMasterPage(int index);
  void PlayPageTransition(const QImage& oldPicture, const QImage& newPicture, int direction,
                          const std::string& effect, const std::string& options);
  bool ShowSlide();
  void SlideShowTick();
  // The page's caption, or empty.
  std::string Caption(int index) const;

  TWorkForm& window_;
  TLDPageList& pages_;
  std::vector<TLudoraBackground*> backgrounds_;
  std::vector<bool> built_;
  std::vector<int> freeable_;  // objects of a built page that may be freed, else 0
  std::vector<std::uint64_t> lastShown_;
  std::uint64_t showCount_ = 0;
  long freeableObjects_ = 0;
  long keptObjects_ = kKeptObjects;
  bool trimPosted_ = false;
  // Object names (upper case) -> the first page holding one; made on first use.
  std::unordered_map<std::string, int> objectPages_;
  bool objectPagesMade_ = false;
  TLudoraBackground* current_ = nullptr;
  std::vector<std::string> history_;
  std::vector<int> deferred_;  // page changes asked for at the end of the running enter script
  bool historyEnabled_ = true;
  bool startupRan_ = false;
  struct SlideShow {
    std::vector<std::string> pages;
    std::size_t position = 0;
    bool loop = false;
    std::string endSubroutine;
    bool running = false;
  };
  std::unique_ptr<SlideShow> slideShow_;
  QTimer slideTimer_;
};

}  // namespace ludora
