// Page changes, the history, the slide show and the navigation commands of the main window.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/work_form.h"
#include "objects/base/page_objects.h"
#include "pages/qt/background.h"
#include "pages/qt/page_list.h"
#include "pages/qt/transitions.h"
#include "platform/core/ansi.h"
#include "script/actioneval.h"
#include "script/mathparser.h"
#include "script/messages.h"

namespace ludora {

// Switches, records and announces the pages of the page list, keeping current_ on the shown page's
// background and backgrounds_ indexed like the pages, with index 0 as the master page that
// navigation never targets. Script commands enter through RunNavigation and GoToIndex, which
// either queue a change in deferred_ or call ChangePage. ChangePage runs the page-change and exit
// scripts, then ShowPage. ShowPage snapshots, switches, plays the transition, records history_ and
// runs the startup and enter scripts. The slide show keeps its names and position in slideShow_
// and advances on slideTimer_ through SlideShowTick.
int TWorkForm::shownPage() const { return pageList_->PageIndex(); }

void TWorkForm::PageListPageChange(int newIndex, bool& allow) {
  if (creating_) return;
  if (current_) BroadcastToPage(current_, OM_PAGEEXIT, 0, true);
  // The old page is told it is left before current_ moves; then the master page follows and the
  // new page is told it is entered.
  current_ = backgrounds_[static_cast<std::size_t>(newIndex)];
  SyncMasterPage(newIndex);
  BroadcastToPage(current_, OM_PAGEENTER, 0, true);
}

void TWorkForm::SyncMasterPage(int index) {
  TLudoraBackground* master = backgrounds_[0];
  TLDPage* masterHome = pageList_->Page(0);
  TLDPage* page = pageList_->Page(index);
  // Page 0 never borrows the master page; any other page does only when its background asks for
  // it.
  if (index > 0 && page && backgrounds_[static_cast<std::size_t>(index)]->ShowMasterPage()) {
    // The master page's objects show on this page's own background: the master page lies on
    // it, behind its objects.
    TLudoraBackground* home = backgrounds_[static_cast<std::size_t>(index)];
    // Reparenting only when the master sits elsewhere avoids resizing and reshowing it on every
    // visit to such a page.
    if (master->parentWidget() != home) {
      master->setParent(home);
      master->setGeometry(home->rect());
      master->show();
    }
    // Lowered each time so the host page's own objects stay above it; the host's look is copied
    // onto it.
    master->lower();
    master->SetLook(backgrounds_[static_cast<std::size_t>(index)]->look());
  } else if (master->parentWidget() != masterHome) {
    master->setParent(masterHome);
    master->setGeometry(masterHome->rect());
    master->show();
    BackgroundLook plain;
    master->SetLook(plain);
    master->lower();
  }
}

void TWorkForm::ChangePage(int target, bool runScripts) {
  bool valid = pageList_->IsValidPage(target);
  const PublicationSettings& s = pub_.settings;
  // The page-change script can redirect the change. It gets the target's caption in
  // [PageChangeName], and the name it leaves there picks the page. An emptied name cancels the
  // change, and the variable is cleared so the name does not reach later scripts.
  if (runScripts && !s.pageChangeAction.empty() && !closing_) {
    Vars& v = engine_->vars();
    TLDPage* p = pageList_->Page(target);
    v.SetVariable("[PageChangeName]", p ? p->caption() : std::string());
    RunAction(s.pageChangeAction, "", kRunNoPageChange, kEventPageChange);
    std::string name = v.GetVariableValue("PageChangeName");
    v.SetVariable("[PageChangeName]", "");
    if (name.empty()) return;
    target = pageList_->FindPageByName(name);
    // Index 0 is the master page and counts as missing, like a name not found.
    if (target <= 0) {
      v.SetLastError(std::string(kPageMissingText));
      if (engine_->showErrors()) ShowErrorBox(std::string(kPageMissingText));
      return;
    }
    valid = true;
  }
  if (!valid) return;
  // The exit script gets the caption of the page being left and runs before ShowPage switches.
  if (runScripts && current_ && !current_->ExitAction().empty()) {
    TLDPage* shown = pageList_->Page(shownPage());
    RunAction(current_->ExitAction(), shown ? shown->caption() : "", kRunNoPageChange, kEventPageExit);
  }
  ShowPage(target);
}

void TWorkForm::ShowPage(int target) {
  if (!pageList_->IsValidPage(target)) return;
  int shown = shownPage();
  TLudoraBackground* targetBg = backgrounds_[static_cast<std::size_t>(target)];
  QApplication::setOverrideCursor(Cursor(0));
  QImage oldSnapshot;
  bool areaVisible = isVisible() && !isMinimized() && pageList_->isVisible();
  // The old picture is taken only when a transition will play: the area is visible, the page
  // changes, an effect is set and a page is shown.
  if (areaVisible && target != shown && !targetBg->Effect().empty() && current_) {
    oldSnapshot = QImage(pageList_->size(), QImage::Format_RGB32);
    current_->PaintPageTo(&oldSnapshot, 0, 0);
  }
  if (historyEnabled_ && shown >= 0) {
    // Entries are page indices as text. With 25 entries the oldest is dropped before the push, so
    // at most 25 remain.
    if (history_.size() > 24) history_.erase(history_.begin());
    history_.push_back(std::to_string(shown));
  }
  try {
    pageList_->SetPageIndex(target);
    current_ = targetBg;
    if (areaVisible) {
      if (!oldSnapshot.isNull()) {
        QImage newSnapshot(pageList_->size(), QImage::Format_RGB32);
        current_->PaintPageTo(&newSnapshot, 0, 0);
        // Direction is the index distance: from page 2 to page 5 it is 3, and going back it is -3.
        PlayPageTransition(oldSnapshot, newSnapshot, target - shown, targetBg->Effect(), targetBg->EffectOptions());
      }
      pageList_->repaint();
    }
  } catch (const std::exception&) {
    // A failed switch or transition leaves the page as it is.
  }
  // Only a switch that took place is announced and focused, since an exception above leaves the
  // old page shown.
  if (shownPage() == target && current_) {
    BroadcastToPage(current_, OM_PAGESHOWN, 0, true);
    FocusFirstObject(current_);
  }
  QApplication::restoreOverrideCursor();
  // deferred_ is set aside so that only changes queued by the scripts below are posted here; the
  // outer list is put back afterwards.
  std::vector<int> outerDeferred = std::move(deferred_);
  deferred_.clear();
  // The startup script runs once, on the first page shown, before that page's enter script.
  if (!pub_.settings.startupAction.empty() && !startupRan_) {
    startupRan_ = true;
    RunAction(pub_.settings.startupAction, "", 0, kEventStartup);
  }
  if (shownPage() == target && !current_->EnterAction().empty())
    RunAction(current_->EnterAction(), pageList_->Page(target)->caption(), 0, kEventPageEnter);
  // Page changes asked for at the very end of the enter script run after it, from the queue.
  for (int t : deferred_) PostPageChange(t);
  deferred_ = std::move(outerDeferred);
  RestartIdleTimer();
  Notify("[PAGENUMBER]");
  Notify("[PAGETITLE]");
}

void TWorkForm::PlayPageTransition(const QImage& oldPicture, const QImage& newPicture, int direction,
                                   const std::string& effect, const std::string& options) {
  if (window()->windowState() & Qt::WindowMinimized) return;
  PlayTransition(pageList_, pageList_->rect(), nullptr, direction, options, effect, oldPicture, newPicture);
}

void TWorkForm::GoToIndex(int index, TActionEval* eval) {
  // The same page, the master page and out-of-range indices are ignored silently, so GotoNextPage
  // on the last page does nothing.
  if (index == shownPage() || index <= 0 || index >= pageList_->count()) return;
  // In a page-enter script, a jump is queued in deferred_ when only empty lines, comments, labels
  // or lines starting with '.' or ':' follow it. ShowPage then posts the jump after the enter
  // script ends.
  if (eval && eval->eventKind() == kEventPageEnter) {
    bool onlyTrailing = true;
    const auto& lines = eval->script().lines;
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

void TWorkForm::ReturnToPage(TActionEval* eval) {
  if (history_.empty()) return;
  // History is off during the return so the jump back does not record itself; it is switched on
  // again if an exception passes through.
  historyEnabled_ = false;
  try {
    GoToIndex(std::atoi(history_.back().c_str()), eval);
  } catch (...) {
    historyEnabled_ = true;
    throw;
  }
  // The entry is dropped only if the page really changed to it, so a queued return leaves it in
  // place.
  if (!history_.empty() && history_.back() == std::to_string(shownPage())) history_.pop_back();
  historyEnabled_ = true;
}

bool TWorkForm::RunNavigation(TActionEval& eval) {
  int shown = shownPage(), count = pageList_->count();
  // Named and numbered jumps report kErrUnknownPage for indices outside 1..count-1; the other
  // jumps rely on GoToIndex ignoring them.
  auto checked = [&](int index) {
    if (index < 1 || index >= count) {
      eval.ReportError(kErrUnknownPage);
      return;
    }
    GoToIndex(index, &eval);
  };
  // Returns true for a navigation command handled here and false to leave the command to other
  // handlers.
  switch (eval.command()) {
    case Cmd::GotoPage: checked(pageList_->FindPageByName(eval.param(1))); return true;
    case Cmd::GotoPageNum: checked(TruncatedNumber(eval.param(1))); return true;
    case Cmd::GotoFirstPage: GoToIndex(1, &eval); return true;
    case Cmd::GotoLastPage: GoToIndex(count - 1, &eval); return true;
    case Cmd::GotoPrevPage: GoToIndex(shown - 1, &eval); return true;
    case Cmd::GotoNextPage: GoToIndex(shown + 1, &eval); return true;
    case Cmd::ReturnToPage: ReturnToPage(&eval); return true;
    case Cmd::StartSlideShow: StartSlideShow(eval); return true;
    case Cmd::StopSlideShow: StopSlideShow(); return true;
    // Pause toggles. Resuming calls SlideShowTick, which moves straight on to the next slide.
    case Cmd::PauseSlideShow:
      if (slideShow_) {
        if (slideShow_->running) {
          slideShow_->running = false;
          slideTimer_.stop();
        } else {
          slideShow_->running = true;
          SlideShowTick();
        }
      }
      return true;
    default: return false;
  }
}

bool TWorkForm::StartSlideShow(TActionEval& eval) {
  StopSlideShow();
  auto show = std::make_unique<SlideShow>();
  const std::string& pages = eval.param(1);
  // "All" takes every page but the master, in order. Otherwise the names are split at '|', so
  // "Intro|End" gives two names.
  if (AnsiSameText(TrimView(pages), "All")) {
    for (int i = 1; i < pageList_->count(); ++i) show->pages.push_back(pageList_->Page(i)->caption());
  } else {
    std::size_t pos = 0;
    while (pos <= pages.size()) {
      std::size_t bar = pages.find('|', pos);
      show->pages.push_back(pages.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
      if (bar == std::string::npos) break;
      pos = bar + 1;
    }
  }
  std::string delayText = eval.param(2);
  // The delay is in milliseconds. It is 2000 when the text is not a plain number and never below
  // 100, so "50" gives 100.
  int delay = IsPlainNumber(TrimView(delayText)) ? TruncatedNumber(delayText) : 2000;
  if (delay < 100) delay = 100;
  slideTimer_.setInterval(delay);
  show->loop = AnsiSameText(TrimView(eval.param(3)), "Loop");
  show->endSubroutine = eval.param(4);
  slideShow_ = std::move(show);
  // When the first slide cannot be shown, the show ends before running is set, so its end
  // subroutine is not called.
  if (!ShowSlide()) {
    StopSlideShow();
    return false;
  }
  slideShow_->running = true;
  slideTimer_.start();
  return true;
}

bool TWorkForm::ShowSlide() {
  if (!slideShow_ || slideShow_->pages.empty()) return false;
  const std::string& name = slideShow_->pages[slideShow_->position];
  int index = pageList_->FindPageByName(name);
  // A missing name sets [LastError] to the quoted name, a carriage return and the missing-page
  // text.
  if (index < 1) {
    std::string text = "\"" + name + "\"\r" + std::string(kPageMissingText);
    engine_->vars().SetLastError(text);
    if (engine_->showErrors()) ShowErrorBox(text);
    return false;
  }
  if (index != shownPage()) ChangePage(index, true);
  return true;
}

void TWorkForm::SlideShowTick() {
  // The timer is stopped first so a slow page change cannot fire it again. It restarts only if the
  // slide showed and the show still exists and runs, because the page-change scripts may stop or
  // pause it.
  slideTimer_.stop();
  if (!slideShow_) return;
  ++slideShow_->position;
  // Past the last name, a looping show restarts at 0 and any other show ends.
  if (slideShow_->position >= slideShow_->pages.size()) {
    if (!slideShow_->loop) {
      StopSlideShow();
      return;
    }
    slideShow_->position = 0;
  }
  if (ShowSlide() && slideShow_ && slideShow_->running) slideTimer_.start();
}

void TWorkForm::StopSlideShow() {
  slideTimer_.stop();
  if (!slideShow_) return;
  // slideShow_ is emptied before the end subroutine runs, so the subroutine sees no show. Only a
  // running show calls it, and a failed call sets [LastError].
  std::unique_ptr<SlideShow> show = std::move(slideShow_);
  if (show->running && !show->endSubroutine.empty() && !CallSubroutine(show->endSubroutine, 0)) {
    std::string text = "La commande fait r\xE9" "f\xE9rence \xE0 un sous-programme qui n'existe pas.";
    engine_->vars().SetLastError(text);
    if (engine_->showErrors()) ShowErrorBox(text);
  }
}

}  // namespace ludora
