/*
 * Keeps one background per page, made when first asked for, and builds a page's objects only when
 * the page is shown, drawn or searched, or must act unshown. When a page change leaves more than a
 * set number of rebuildable objects built, the ones of the least recently shown pages are freed.
 * Page 0 is the master page: its background is moved onto whichever page shows it. Page changes
 * run the publication's page-change script, then the page's exit script, then a transition and the
 * enter script. Return history and a timed slide show sit on top of ChangePage. backgrounds_,
 * built_, freeable_ and lastShown_ are indexed alike, and SetUpPages must size backgrounds_ before
 * the rest is used.
 */
#include "app/page_navigator.h"

#include "app/form_plugins.h"

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <optional>
#include <QPainter>

#include "app/form_plugins.h"
#include "app/object_lookup.h"
#include "app/work_form.h"
#include "objects/base/kind_table.h"
#include "objects/base/page_objects.h"
#include "objects/cartoon/cartoon_player.h"
#include "objects/mover/object_mover.h"
#include "pages/qt/background.h"
#include "pages/qt/page_list.h"
#include "pages/qt/transitions.h"
#include "platform/core/ansi.h"
#include "script/actioneval.h"

namespace ludora {

// The page list's own index changes reach PageListPageChange. The slide timer is single-shot, so
// each tick stops it and starts it again only after its slide is shown.
PageNavigator::PageNavigator(TWorkForm& window, TLDPageList& pages) : window_(window), pages_(pages) {
  pages_.OnPageChange = [this](TLDPageList*, int v, bool&) { PageListPageChange(v); };
  slideTimer_.setSingleShot(true);
  QObject::connect(&slideTimer_, &QTimer::timeout, [this] { SlideShowTick(); });
}

int PageNavigator::shownPage() const { return pages_.PageIndex(); }

std::string PageNavigator::Caption(int index) const { return pages_.PageName(index); }

// resize keeps the slots that exist, so a background already in slot 0 stays; the other slots stay
// null until Background asks for them. There is at least one slot even when there are no pages.
void PageNavigator::SetUpPages() {
  // The master page's background, made with the window, stays first.
  backgrounds_.resize(std::max<std::size_t>(window_.publication().pages.size(), 1), nullptr);
  SetLook(0);
}

// The look is applied once, when the background is made; later calls return the same background.
TLudoraBackground* PageNavigator::Background(int index) {
  if (index < 0 || index >= static_cast<int>(backgrounds_.size())) return nullptr;
  if (!backgrounds_[index]) {
    backgrounds_[index] = pages_.CreatePageBackground(pages_.Page(index));
    SetLook(index);
  }
  return backgrounds_[index];
}

// Returns without change for an index past the described pages, such as the single slot made for a
// publication with no pages.
void PageNavigator::SetLook(int index) {
  const auto& pages = window_.publication().pages;
  if (index < 0 || index >= static_cast<int>(pages.size())) return;
  const PageDesc& p = pages[static_cast<std::size_t>(index)];
  TLudoraBackground* bg = backgrounds_[static_cast<std::size_t>(index)];
  BackgroundLook look;
  look.color = static_cast<std::uint32_t>(p.color);
  look.gradientColor1 = static_cast<std::uint32_t>(p.gradientColor1);
  look.gradientColor2 = static_cast<std::uint32_t>(p.gradientColor2);
  look.gradientAngle = p.gradientAngle;
  look.backgroundStyle = p.backgroundStyle;
  look.wallpaperFile = p.wallpaperFile;
  look.wallpaperStyle = p.wallpaperStyle;
  bg->SetLook(look);
  bg->SetShowMasterPage(p.showMasterPage);
  bg->SetEnterAction(p.enterAction);
  bg->SetExitAction(p.exitAction);
  bg->SetEffect(p.effect);
  bg->SetEffectOptions(p.effectOptions);
  if (index > 0) bg->SetMasterPage(backgrounds_[0]);
}

void PageNavigator::SelectStartPage(int index) {
  pages_.SetPageIndex(index);
  current_ = Built(index);
  // No page was shown before: the master page goes onto the start page here.
  SyncMasterPage(index);
}

// The three bookkeeping vectors grow to the number of backgrounds on each call, because Reset or
// SetUpPages may have changed it. An index past the descriptions is marked built without any
// objects.
void PageNavigator::BuildObjects(int index) {
  built_.resize(backgrounds_.size(), false);
  freeable_.resize(backgrounds_.size(), 0);
  lastShown_.resize(backgrounds_.size(), 0);
  const auto& pages = window_.publication().pages;
  if (index < 0 || index >= static_cast<int>(built_.size()) || built_[index]) return;
  built_[index] = true;
  if (index >= static_cast<int>(pages.size())) return;
  BuildPageObjects(pages[index], Background(index), &window_);
  // The master page shows with every page: it is never freed.
  if (index > 0) {
    // A negative count is clamped to 0, so it never lowers freeableObjects_.
    freeable_[index] = std::max(RebuildableObjectCount(pages[index]), 0);
    freeableObjects_ += freeable_[index];
  }
}

// A pinned page counts no freeable objects, so TrimBuiltPages passes over it until it is rebuilt;
// page 0 and indexes out of range are ignored.
void PageNavigator::Pin(int index) {
  if (index <= 0 || index >= static_cast<int>(freeable_.size())) return;
  freeableObjects_ -= freeable_[index];
  freeable_[index] = 0;
}

// trimPosted_ is cleared first, so the next page change can post a new trim.
void PageNavigator::TrimBuiltPages() {
  trimPosted_ = false;
  if (window_.engine().runsAlive() > 0 || QThread::currentThread()->loopLevel() > 1) return;  // the next page change tries again
  bool freed = false;
  const int shown = shownPage();
  // Each pass frees the least recently shown built page that has freeable objects, other than the
  // shown one. Example: freeable {0,40,30,0}, lastShown {0,5,2,7}, page 3 shown, total 70 against
  // a limit of 50: page 2 goes and the total drops to 40.
  while (freeableObjects_ > keptObjects_) {
    int oldest = -1;
    for (int i = 1; i < static_cast<int>(freeable_.size()); ++i)
      if (freeable_[i] > 0 && i != shown && built_[i] && (oldest < 0 || lastShown_[i] < lastShown_[oldest])) oldest = i;
    if (oldest < 0) break;
    FreePageObjects(backgrounds_[oldest]);
    built_[oldest] = false;
    freeableObjects_ -= freeable_[oldest];
    freeable_[oldest] = 0;
    freed = true;
  }
  // The lookup's indexes still map names to the freed objects.
  if (freed) window_.objectLookup().InvalidateIndexes();
}

// Builds the master page, the start page and every page that acts while unshown. Unlike Built,
// this sends no OM_INITIALIZE.
void PageNavigator::BuildObjectsAtStart(int startPage) {
  built_.assign(backgrounds_.size(), false);
  const auto& pages = window_.publication().pages;
  for (std::size_t i = 0; i < pages.size() && i < backgrounds_.size(); ++i)
    if (i == 0 || static_cast<int>(i) == startPage || PageActsUnshown(pages[i])) BuildObjects(static_cast<int>(i));
}

// OM_INITIALIZE goes to a page each time its objects are built, so a page freed by TrimBuiltPages
// is initialized again when it is rebuilt.
TLudoraBackground* PageNavigator::Built(int index) {
  if (index < 0 || index >= static_cast<int>(backgrounds_.size())) return nullptr;
  if (!IsBuilt(index)) {
    BuildObjects(index);
    BroadcastToPage(Background(index), OM_INITIALIZE, 0, false);
  }
  return backgrounds_[index];
}

// The map is made once, from the descriptions rather than the built objects. try_emplace keeps the
// first page that holds a name, and kinds unknown to FindObjectKind are skipped. Only Reset makes
// it be built again.
int PageNavigator::FindPageOfObject(std::string_view name) {
  if (!objectPagesMade_) {
    objectPagesMade_ = true;
    const auto& pages = window_.publication().pages;
    for (std::size_t i = 0; i < pages.size(); ++i)
      ForEachObjectDesc(pages[i].objects, [&](const ObjectDesc& d, std::size_t) {
        if (FindObjectKind(d.type) && !d.name().empty()) objectPages_.try_emplace(AnsiUpperCase(d.name()), static_cast<int>(i));
        return true;
      });
  }
  auto it = objectPages_.find(AnsiUpperCase(name));
  return it == objectPages_.end() ? -1 : it->second;
}

// The slide show stops first, and stopping can still call its end subroutine.
void PageNavigator::Reset() {
  StopSlideShow();
  pages_.RemoveAllPages();
  backgrounds_.clear();
  built_.clear();
  freeable_.clear();
  lastShown_.clear();
  freeableObjects_ = 0;
  objectPages_.clear();
  objectPagesMade_ = false;
  current_ = nullptr;
  history_.clear();
  deferred_.clear();
  startupRan_ = false;
}

// showCount_ grows with every change, so lastShown_ orders pages from least to most recently
// shown. The trim is posted with zero delay so it runs after this change returns, and trimPosted_
// keeps at most one waiting.
void PageNavigator::PageListPageChange(int newIndex) {
  if (window_.IsCreating()) return;
  // Objects gliding along paths stop with the page they move on.
  TLudoraObjMover::StopAll();
  if (current_) BroadcastToPage(current_, OM_PAGEEXIT, 0, true);
  current_ = Built(newIndex);
  SyncMasterPage(newIndex);
  BroadcastToPage(current_, OM_PAGEENTER, 0, true);
  if (newIndex >= 0 && newIndex < static_cast<int>(lastShown_.size())) lastShown_[newIndex] = ++showCount_;
  if (freeableObjects_ > keptObjects_ && !trimPosted_) {
    trimPosted_ = true;
    QTimer::singleShot(0, &pages_, [this] { TrimBuiltPages(); });
  }
}

// For page 0, or a page that hides the master page, the master background goes back to page 0's
// widget with a plain look.
void PageNavigator::SyncMasterPage(int index) {
  TLudoraBackground* master = backgrounds_[0];
  TLDPage* masterHome = pages_.Page(0);
  TLudoraBackground* home = index > 0 ? Background(index) : nullptr;
  if (home && home->ShowMasterPage()) {
    // The master page's objects show on this page's own background: the master page lies on
    // it, behind its objects.
    if (master->parentWidget() != home) {
      master->setParent(home);
      master->setGeometry(home->rect());
      master->show();
    }
    // Lowered on every call, so objects added to the page since stay in front of it. It takes the
    // page's look because it now covers that page's background.
    master->lower();
    master->SetLook(home->look());
  } else if (master->parentWidget() != masterHome) {
    master->setParent(masterHome);
    master->setGeometry(masterHome->rect());
    master->show();
    BackgroundLook plain;
    master->SetLook(plain);
    master->lower();
  }
}

// The master page is moved onto the drawn page for the drawing only, then back onto the shown
// page.
bool PageNavigator::DrawPage(int index, const std::function<void(TLudoraBackground&)>& draw) {
  if (!pages_.IsValidPage(index)) return false;
  TLudoraBackground* page = Built(index);
  if (!page) return false;
  int shown = shownPage();
  if (index != shown) SyncMasterPage(index);
  draw(*page);
  if (index != shown) SyncMasterPage(shown);
  return true;
}

void PageNavigator::ChangePage(int target, bool runScripts) {
  bool valid = pages_.IsValidPage(target);
  ScriptEngine& engine = window_.engine();
  const PublicationSettings& s = window_.publication().settings;
  // The page-change script can redirect the change. It finds the target's caption in
  // [PageChangeName]; if the variable is empty afterwards the change is cancelled, otherwise the
  // name it holds is looked up. A name that is missing or names page 0 is reported as an error.
  if (runScripts && !s.pageChangeAction.empty() && !window_.IsClosing()) {
    Vars& v = engine.vars();
    v.SetVariable("[PageChangeName]", Caption(target));
    window_.RunAction(s.pageChangeAction, "", kRunNoPageChange, kEventPageChange);
    std::string name = v.GetVariableValue("PageChangeName");
    v.SetVariable("[PageChangeName]", "");
    if (name.empty()) return;
    target = pages_.FindPageByName(name);
    if (target <= 0) {
      v.SetLastError(std::string(kPageMissingText));
      if (engine.showErrors()) window_.ShowErrorBox(std::string(kPageMissingText));
      return;
    }
    valid = true;
  }
  if (!valid) return;
  // The exit script runs with the caption of the page being left, before anything is switched.
  if (runScripts && current_ && !current_->ExitAction().empty())
    window_.RunAction(current_->ExitAction(), Caption(shownPage()), kRunNoPageChange, kEventPageExit);
  ShowPage(target);
}

void PageNavigator::ShowPage(int target) {
  if (!pages_.IsValidPage(target)) return;
  int shown = shownPage();
  if (target != shown) window_.NotifyPlugins(6, target);
  TLudoraBackground* targetBg = Built(target);
  QApplication::setOverrideCursor(window_.Cursor(0));
  QImage oldSnapshot;
  bool areaVisible = window_.isVisible() && !window_.isMinimized() && pages_.isVisible();
  // The old page is captured only when there will be a transition: the area is visible, the page
  // changes, the target has an effect and a page was shown.
  if (areaVisible && target != shown && !targetBg->Effect().empty() && current_) {
    oldSnapshot = QImage(pages_.size(), QImage::Format_RGB32);
    current_->PaintPageTo(&oldSnapshot, 0, 0);
  }
  if (historyEnabled_ && shown >= 0) {
    // At 25 entries the oldest is dropped before the push, so the history holds at most 25 page
    // indexes.
    if (history_.size() > 24) history_.erase(history_.begin());
    history_.push_back(std::to_string(shown));
  }
  // Cartoons draw over the page area: they wait, their frames taken away, while it changes.
  std::optional<CartoonSuspension> cartoonsWait(std::in_place);
  try {
    pages_.SetPageIndex(target);
    current_ = targetBg;
    if (areaVisible) {
      if (!oldSnapshot.isNull()) {
        QImage newSnapshot(pages_.size(), QImage::Format_RGB32);
        current_->PaintPageTo(&newSnapshot, 0, 0);
        PlayPageTransition(oldSnapshot, newSnapshot, target - shown, targetBg->Effect(), targetBg->EffectOptions());
      }
      pages_.repaint();
    }
  } catch (const std::exception&) {
    // A failed switch or transition leaves the page as it is.
  }
  // Sent only when the switch took place.
  if (shownPage() == target && current_) {
    BroadcastToPage(current_, OM_PAGESHOWN, 0, true);
    FocusFirstObject(current_);
  }
  cartoonsWait.reset();
  QApplication::restoreOverrideCursor();
  // The requests of an outer ShowPage are set aside. Those the enter script makes here are posted
  // after it, then the outer ones are put back.
  std::vector<int> outerDeferred = std::move(deferred_);
  deferred_.clear();
  const PublicationSettings& s = window_.publication().settings;
  // The startup script runs once, after the first page shown and before that page's enter script.
  if (!s.startupAction.empty() && !startupRan_) {
    startupRan_ = true;
    window_.RunAction(s.startupAction, "", 0, kEventStartup);
  }
  if (shownPage() == target && !current_->EnterAction().empty())
    window_.RunAction(current_->EnterAction(), Caption(target), 0, kEventPageEnter);
  // Page changes asked for at the very end of the enter script run after it, from the queue.
  for (int t : deferred_) window_.PostPageChange(t);
  deferred_ = std::move(outerDeferred);
  window_.RestartIdleTimer();
  window_.Notify("[PAGENUMBER]");
  window_.Notify("[PAGETITLE]");
}

void PageNavigator::PlayPageTransition(const QImage& oldPicture, const QImage& newPicture, int direction,
                                       const std::string& effect, const std::string& options) {
  if (window_.windowState() & Qt::WindowMinimized) return;
  TransitionHooks hooks;
  hooks.plugins = &window_.plugins();
  PlayTransition(&pages_, pages_.rect(), nullptr, direction, options, effect, oldPicture, newPicture, hooks);
}

void PageNavigator::GoToIndex(int index, TActionEval* eval) {
  // The shown page, the master page and indexes out of range are ignored.
  if (index == shownPage() || index <= 0 || index >= pages_.count()) return;
  if (eval && eval->eventKind() == kEventPageEnter) {
    bool onlyTrailing = true;
    const auto& lines = eval->script().lines;
    // Inside a page-enter script, if every line from the evaluator's line on is empty, a comment,
    // a label, or starts with '.' or ':', the change waits in deferred_ until the enter script has
    // finished.
    for (std::size_t i = static_cast<std::size_t>(eval->lineNumber()); i < lines.size() && onlyTrailing; ++i) {
      ParsedLine::Kind k = lines[i].kind;
      std::string_view t = TrimView(lines[i].text);
      onlyTrailing = k == ParsedLine::Empty || k == ParsedLine::Comment || k == ParsedLine::Label || t.empty() ||
                     t[0] == '.' || t[0] == ':';
    }
    if (onlyTrailing) {
      deferred_.push_back(index);
      return;
    }
  }
  ChangePage(index, true);
}

void PageNavigator::ReturnToPage(TActionEval* eval) {
  if (history_.empty()) return;
  // History is off so going back is not itself recorded; a throw turns it back on before passing
  // the exception on.
  historyEnabled_ = false;
  try {
    GoToIndex(std::atoi(history_.back().c_str()), eval);
  } catch (...) {
    historyEnabled_ = true;
    throw;
  }
  // The entry is removed only when its page is now shown, so a refused or deferred return leaves
  // it in place.
  if (!history_.empty() && history_.back() == std::to_string(shownPage())) history_.pop_back();
  historyEnabled_ = true;
}

bool PageNavigator::StartSlideShow(std::vector<std::string> pages, int delay, bool loop, std::string endSubroutine) {
  StopSlideShow();
  auto show = std::make_unique<SlideShow>();
  // A single "All", ignoring case and spaces, stands for every page from 1 on, by caption. The
  // delay is never below 100 ms.
  if (pages.size() == 1 && AnsiSameText(TrimView(pages[0]), "All")) {
    pages.clear();
    for (int i = 1; i < pages_.count(); ++i) pages.push_back(Caption(i));
  }
  show->pages = std::move(pages);
  slideTimer_.setInterval(std::max(delay, 100));
  show->loop = loop;
  show->endSubroutine = std::move(endSubroutine);
  slideShow_ = std::move(show);
  // The first slide shows at once. If it fails, running is still false, so StopSlideShow skips the
  // end subroutine.
  if (!ShowSlide()) {
    StopSlideShow();
    return false;
  }
  slideShow_->running = true;
  slideTimer_.start();
  return true;
}

// Toggles the show. Resuming moves straight to the next slide instead of waiting one more delay.
void PageNavigator::PauseSlideShow() {
  if (!slideShow_) return;
  if (slideShow_->running) {
    slideShow_->running = false;
    slideTimer_.stop();
  } else {
    slideShow_->running = true;
    SlideShowTick();
  }
}

bool PageNavigator::ShowSlide() {
  if (!slideShow_ || slideShow_->pages.empty()) return false;
  const std::string& name = slideShow_->pages[slideShow_->position];
  int index = pages_.FindPageByName(name);
  // A name that is missing or names page 0 fails with an error that quotes the name.
  if (index < 1) {
    std::string text = "\"" + name + "\"\r" + std::string(kPageMissingText);
    window_.engine().vars().SetLastError(text);
    if (window_.engine().showErrors()) window_.ShowErrorBox(text);
    return false;
  }
  if (index != shownPage()) ChangePage(index, true);
  return true;
}

void PageNavigator::SlideShowTick() {
  slideTimer_.stop();
  if (!slideShow_) return;
  ++slideShow_->position;
  if (slideShow_->position >= slideShow_->pages.size()) {
    if (!slideShow_->loop) {
      StopSlideShow();
      return;
    }
    slideShow_->position = 0;
  }
  // The slide's scripts may have stopped or paused the show, so the timer restarts only if it
  // still exists and runs.
  if (ShowSlide() && slideShow_ && slideShow_->running) slideTimer_.start();
}

void PageNavigator::StopSlideShow() {
  slideTimer_.stop();
  if (!slideShow_) return;
  // The show is moved out first, so a stop reached again from its end subroutine finds nothing to
  // stop. The end subroutine is called only for a show that was running, and a missing subroutine
  // is reported.
  std::unique_ptr<SlideShow> show = std::move(slideShow_);
  if (show->running && !show->endSubroutine.empty() && !window_.CallSubroutine(show->endSubroutine, 0)) {
    std::string text = "La commande fait r\xE9" "f\xE9rence \xE0 un sous-programme qui n'existe pas.";
    window_.engine().vars().SetLastError(text);
    if (window_.engine().showErrors()) window_.ShowErrorBox(text);
  }
}

}  // namespace ludora
