/*
 * Binds the page navigation commands to the navigator: each lambda reads its script parameters,
 * turns them into a page index or a slide show request, and hands it to the PageNavigator together
 * with the evaluator. GotoPage and GotoPageNum go through a range check that reports an unknown
 * page. The other Goto commands pass their index straight on.
 */
#include "app/commands/navigation.h"

#include "app/page_navigator.h"
#include "pages/qt/page_list.h"
#include "platform/core/ansi.h"
#include "script/actioneval.h"
#include "script/mathparser.h"
#include "script/messages.h"

namespace ludora {

namespace {

// A page named or numbered by a script: an index outside the publication's pages is an error
// of the line, which names the page as the script gave it.
void GoToChecked(PageNavigator& nav, TActionEval& e, int index) {
  // Index 0 is rejected along with indexes at or past count, so the accepted pages run from 1 to
  // count-1; with count 5, GotoPageNum 5 reports the error.
  if (index < 1 || index >= nav.pages().count()) {
    e.ReportError(kErrUnknownPage, e.param(1));
    return;
  }
  nav.GoToIndex(index, &e);
}

void StartSlideShow(PageNavigator& nav, TActionEval& e) {
  std::vector<std::string> pages;
  const std::string& list = e.param(1);
  std::size_t pos = 0;
  // The <= lets an empty list or a trailing bar yield an empty page name: "A|B|" gives "A", "B"
  // and "", and an empty list gives one empty name. The loop ends on the break.
  while (pos <= list.size()) {
    std::size_t bar = list.find('|', pos);
    pages.push_back(list.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  std::string delayText = e.param(2);
  // A delay that is not a plain number, including an empty one, falls back to 2000; otherwise
  // TruncatedNumber gives the value.
  int delay = IsPlainNumber(TrimView(delayText)) ? TruncatedNumber(delayText) : 2000;
  // Looping is on only when the third parameter is "Loop" in any letter case; the fourth parameter
  // is passed on unchanged.
  nav.StartSlideShow(std::move(pages), delay, AnsiSameText(TrimView(e.param(3)), "Loop"), e.param(4));
}

}  // namespace

void RegisterNavigationCommands(CommandTable& t, PageNavigator& nav) {
  t.Bind(Cmd::GotoPage, [&nav](TActionEval& e) { GoToChecked(nav, e, nav.pages().FindPageByName(e.param(1))); });
  t.Bind(Cmd::GotoPageNum, [&nav](TActionEval& e) { GoToChecked(nav, e, TruncatedNumber(e.param(1))); });
  // These four commands bypass GoToChecked, so any range handling for their index is left to
  // GoToIndex.
  t.Bind(Cmd::GotoFirstPage, [&nav](TActionEval& e) { nav.GoToIndex(1, &e); });
  t.Bind(Cmd::GotoLastPage, [&nav](TActionEval& e) { nav.GoToIndex(nav.pages().count() - 1, &e); });
  t.Bind(Cmd::GotoPrevPage, [&nav](TActionEval& e) { nav.GoToIndex(nav.shownPage() - 1, &e); });
  t.Bind(Cmd::GotoNextPage, [&nav](TActionEval& e) { nav.GoToIndex(nav.shownPage() + 1, &e); });
  t.Bind(Cmd::ReturnToPage, [&nav](TActionEval& e) { nav.ReturnToPage(&e); });
  t.Bind(Cmd::StartSlideShow, [&nav](TActionEval& e) { StartSlideShow(nav, e); });
  t.Bind(Cmd::PauseSlideShow, [&nav](TActionEval&) { nav.PauseSlideShow(); });
  t.Bind(Cmd::StopSlideShow, [&nav](TActionEval&) { nav.StopSlideShow(); });
}

}  // namespace ludora
