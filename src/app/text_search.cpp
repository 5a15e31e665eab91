/*
 * Searches a scope of pages one match per call. Each page is read in two passes: first its object
 * texts, with the master page's entries first, then the text files that its TextWindow lines name.
 * pos_, page_, pass_, item_ and from_ keep the place, so the next Search call goes on right after
 * the last match. A page already built is read from its live objects, and any other page from its
 * descriptions. An object is then known only by its walk index until Show brings the page up and
 * finds the object again through ObjectAt.
 */
#include "app/text_search.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextEdit>

#include "app/commands/windows.h"
#include "app/page_navigator.h"
#include "app/work_form.h"
#include "objects/base/page_objects.h"
#include "objects/kinds/list_box.h"
#include "pages/objecttypes.h"
#include "pages/qt/background.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/richtext/qt/rich_document.h"
#include "script/actioneval.h"
#include "script/datafiles.h"
#include "script/engine.h"
#include "script/vars.h"

namespace ludora {

namespace {

// The text an object of a page never built shows, from its description (as the kind would
// load it).
QString DescText(const ObjectDesc& d, TWorkForm& w) {
  Vars& vars = w.vars();
  // ExpandText runs only when the text holds a '[', so plain texts skip it.
  auto expanded = [&vars](const std::string& s) { return s.find('[') == std::string::npos ? s : vars.ExpandText(s); };
  const std::string& txt = d.Text("Txt");
  switch (d.type) {
    case objtype::kPushButton:
    case objtype::kEditField: return ToQString(expanded(txt));
    case objtype::kListBox:
    case objtype::kComboBox: {
      QString out;
      bool first = true;
      // Items are joined with '\n' into one text, one item per line.
      for (const std::string& item : SplitItemLines(expanded(txt))) {
        if (!first) out += QChar(u'\n');
        first = false;
        out += ToQString(item);
      }
      return out;
    }
    case objtype::kText: {
      // the variable fields show their values
      QString text = richtext::VisibleTextOf(txt);
      // Only the visible text, markup stripped, is searched; bracketed fields are expanded after
      // stripping.
      if (!text.contains(QChar(u'['))) return text;
      return ToQString(vars.ExpandText(FromQString(text)));
    }
    case objtype::kArticle:
    case objtype::kLinkedArticle: {
      const std::string file = expanded(d.Text("TextFile"));
      // Without a TextFile the article's own Txt is searched; an empty result is skipped by the
      // callers.
      if (file.empty()) return txt.empty() ? QString() : richtext::VisibleTextOf(txt);
      std::string bytes;
      // A file that cannot be read gives an empty text, which simply matches nothing.
      if (!static_cast<ObjectHost&>(w).ReadPublicationFile(file, bytes)) return {};
      // Linked articles always wrap; other articles wrap unless WordWrap is false.
      const bool wrap = d.type == objtype::kLinkedArticle || d.Bool("WordWrap", true);
      return richtext::VisibleTextOfFile(file, bytes, wrap);
    }
    default: return {};
  }
}

// Visible with every holder up to the page.
bool ShownOnPage(TLudoraObj* obj) {
  // The climb stops at the first holder that is not a TLudoraObj (the page itself), so one hidden
  // holder hides everything inside it.
  for (QWidget* p = obj; p; p = p->parentWidget()) {
    auto* o = qobject_cast<TLudoraObj*>(p);
    if (!o) break;
    if (!o->VisibleState()) return false;
  }
  return true;
}

void LiveEntries(TLudoraBackground* page, bool master, std::vector<TTextSearch::Entry>& out) {
  // walk counts hidden objects too, so an entry's walk is the object's place in ForEachObject's
  // order, the same count ObjectAt makes.
  int walk = 0;
  ForEachObject(page, [&](TLudoraObj* o) {
    const int at = walk++;
    if (!ShownOnPage(o)) return true;
    QString text = o->SearchText();
    if (!text.isEmpty()) out.push_back({master, at, std::move(text)});
    return true;
  });
}

void DescEntries(const PageDesc& page, bool master, TWorkForm& w, std::vector<TTextSearch::Entry>& out) {
  int walk = 0;
  // visible holds one flag for each depth. Resizing it to depth drops the flags of branches
  // already left, so visible[depth-1] is always this object's holder. For example, an object at
  // depth 2 under a hidden holder at depth 1 reads visible[1] as false.
  std::vector<bool> visible;  // by depth: the holders' state
  ForEachObjectDesc(page.objects, [&](const ObjectDesc& d, std::size_t depth) {
    const int at = walk++;
    visible.resize(depth);
    const bool shown = (depth == 0 || visible[depth - 1]) && d.Bool("VisibleState", true);
    visible.push_back(shown);
    if (!shown) return true;
    QString text = DescText(d, w);
    if (!text.isEmpty()) out.push_back({master, at, std::move(text)});
    return true;
  });
}

// Every script of the page and its objects.
void ForEachScript(const PageDesc& page, const std::function<void(const std::string&)>& f) {
  f(page.enterAction);
  f(page.exitAction);
  ForEachObjectDesc(page.objects, [&](const ObjectDesc& d, std::size_t) {
    // A property counts as a script when its text name ends in Action and is longer than six
    // characters, so a property named just Action is skipped.
    for (const auto& [name, value] : d.props)
      if (value.kind == PropValue::Kind::kText && name.size() > 6 && name.ends_with("Action")) f(value.s);
    return true;
  });
}

}  // namespace

// Setting page_ to -1 makes Started false. needle_, scope_ and the scope names stay until the next
// start overwrites them, and the selection on screen is left as it is, which is why Search calls
// ClearSelection first.
void TTextSearch::Reset() {
  page_ = -1;
  pos_ = 0;
  pass_ = 0;
  item_ = 0;
  from_ = 0;
  entries_.clear();
  pageFiles_.clear();
  files_.clear();
  fileKeys_.clear();
  match_ = {};
  matchWindow_.clear();
}

// With ALL, pos 0 is page 1, so page 0 (the master page) is never searched on its own; with 4
// pages, pos 0..2 give 1..3 and pos 3 gives -1. Without names, the shown page is used once, and
// only when it is not 0.
int TTextSearch::ScopePage(std::size_t pos, std::string& missing) const {
  const int count = static_cast<int>(window_.publication().pages.size());
  if (all_) return pos + 1 < static_cast<std::size_t>(count) ? static_cast<int>(pos + 1) : -1;
  if (scopeNames_.empty()) return pos == 0 && current_ > 0 ? current_ : -1;
  if (pos >= scopeNames_.size()) return -1;
  const int page = window_.publication().FindPageByName(scopeNames_[pos]);
  if (page > 0) return page;
  missing = scopeNames_[pos];
  return -2;
}

std::vector<TTextSearch::Entry> TTextSearch::Entries(int page) {
  std::vector<Entry> out;
  PageNavigator& nav = window_.navigator();
  const auto& pages = window_.publication().pages;
  // Page 0 and indexes out of range give no entries.
  if (page <= 0 || page >= static_cast<int>(pages.size())) return out;
  if (pages[static_cast<std::size_t>(page)].showMasterPage) {
    if (nav.IsBuilt(0)) LiveEntries(nav.Background(0), true, out);
    else DescEntries(pages[0], true, window_, out);
  }
  if (nav.IsBuilt(page)) LiveEntries(nav.Background(page), false, out);
  else DescEntries(pages[static_cast<std::size_t>(page)], false, window_, out);
  return out;
}

// Returns indexes into files_. fileKeys_ lasts across pages until Reset, so a file named on an
// earlier page of the same search is not searched again.
std::vector<int> TTextSearch::NewFiles(int page) {
  std::vector<int> out;
  const auto& pages = window_.publication().pages;
  auto scan = [&](const std::string& script) {
    // A quick text test skips scripts with no TextWindow before any parsing.
    if (AnsiFindText(script, "TextWindow") == std::string::npos) return;
    ParsedLine line;
    for (std::string_view l : SplitLines(script)) {
      ParseScriptLine(l, line);
      if (line.kind != ParsedLine::Command || line.word != "TEXTWINDOW" || line.paramCount < 6) continue;
      // The seventh parameter (index 5) names the file.
      std::string file(line.param(5));
      if (file.find('[') != std::string::npos) file = window_.vars().ExpandText(file);
      if (file.empty() || !fileKeys_.insert(AnsiUpperCase(file)).second) continue;
      const bool wrap = line.paramCount > 6 && AnsiFindText(line.param(6), "WORDWRAP") != std::string::npos;
      files_.push_back({file, line.text, wrap});
      out.push_back(static_cast<int>(files_.size() - 1));
    }
  };
  if (pages[static_cast<std::size_t>(page)].showMasterPage) ForEachScript(pages[0], scan);
  ForEachScript(pages[static_cast<std::size_t>(page)], scan);
  return out;
}

// The file is read again on each call; a failed read gives an empty text.
QString TTextSearch::FileText(const FileEntry& f) const {
  std::string bytes;
  if (!ReadPublicationFile(window_, f.file, bytes)) return {};
  return richtext::VisibleTextOfFile(f.file, bytes, f.wordWrap);
}

TTextSearch::Outcome TTextSearch::Search(const std::string& text, const std::string& scope, bool fromStart,
                                         TActionEval* eval) {
  const QString needle = ToQString(text);
  // A different needle (case ignored), a different scope or fromStart drops the old place and its
  // selection; the same needle and scope go on where the last call stopped.
  if (fromStart || needle.compare(needle_, Qt::CaseInsensitive) != 0 || !AnsiSameText(scope, scope_)) {
    ClearSelection();
    Reset();
  }
  if (needle.isEmpty()) return Outcome::NotFound;
  if (!Started()) {
    needle_ = needle;
    scope_ = scope;
    scopeNames_.clear();
    const std::string trimmed(TrimView(scope));
    all_ = AnsiSameText(trimmed, "ALL");
    // For example " Intro | Help " gives the names "Intro" and "Help". An empty scope or CURRENT
    // leaves the list empty, with all_ false, which means the shown page.
    if (!all_ && !trimmed.empty() && !AnsiSameText(trimmed, "CURRENT")) {
      std::size_t p = 0;
      while (true) {
        const std::size_t bar = trimmed.find('|', p);
        scopeNames_.emplace_back(TrimView(std::string_view(trimmed).substr(p, bar == std::string::npos ? std::string::npos : bar - p)));
        if (bar == std::string::npos) break;
        p = bar + 1;
      }
    }
    current_ = window_.shownPage();
    pos_ = 0;
    // page_ 0 makes Started true before a page is picked, and pass_ -1 makes the loop below enter
    // the page at pos_.
    page_ = 0;  // under way; the page is taken below
    pass_ = -1;
  }
  while (true) {
    if (pass_ < 0) {  // entering the page at pos_
      std::string missing;
      const int page = ScopePage(pos_, missing);
      if (page == -2) {
        Reset();
        // message 246
        window_.vars().SetLastError("\"" + missing + "\"||" + std::string(kPageMissingText));
        return Outcome::MissingPage;
      }
      if (page < 0) {
        Reset();
        return Outcome::NotFound;
      }
      page_ = page;
      pass_ = 0;
      item_ = 0;
      from_ = 0;
      // entriesLive_ tells Show whether these entries came from live objects or from descriptions.
      entries_ = Entries(page_);
      entriesLive_ = window_.navigator().IsBuilt(page_);
      pageFiles_ = NewFiles(page_);
    }
    if (pass_ == 0) {
      // from_ goes back to 0 for each new entry; inside one entry the search resumes after the
      // last match.
      for (; item_ < entries_.size(); ++item_, from_ = 0) {
        const Entry& e = entries_[item_];
        const int at = e.text.indexOf(needle_, from_, Qt::CaseInsensitive);
        if (at < 0) continue;
        // Matches never overlap: with the needle "aa" in "aaaa" the calls find 0, then 2.
        from_ = at + static_cast<int>(needle_.size());
        Show({page_, e.master, e.walk, -1, at, static_cast<int>(needle_.size())}, eval);
        return Outcome::Found;
      }
      pass_ = 1;
      item_ = 0;
      from_ = 0;
    }
    // The file pass; it is reached both after pass 0 ends and when a call resumes in pass 1.
    for (; item_ < pageFiles_.size(); ++item_, from_ = 0) {
      const int file = pageFiles_[item_];
      const QString t = FileText(files_[static_cast<std::size_t>(file)]);
      const int at = t.indexOf(needle_, from_, Qt::CaseInsensitive);
      if (at < 0) continue;
      from_ = at + static_cast<int>(needle_.size());
      Show({page_, false, -1, file, at, static_cast<int>(needle_.size())}, eval);
      return Outcome::Found;
    }
    // Both passes of the page are done, so the next scope position is entered.
    ++pos_;
    pass_ = -1;
  }
}

// Counts objects in the same order as LiveEntries and returns null when walk lies past the last
// object.
TLudoraObj* TTextSearch::ObjectAt(TLudoraBackground* page, int walk) const {
  TLudoraObj* found = nullptr;
  int n = 0;
  ForEachObject(page, [&](TLudoraObj* o) {
    if (n++ != walk) return true;
    found = o;
    return false;
  });
  return found;
}

void TTextSearch::ClearSelection() {
  // A length of 0 means nothing is selected, so there is nothing to undo.
  if (match_.length <= 0) return;
  // For a file match, the window is found again by its name and its cursor is moved to the start;
  // if the window has been closed, nothing is done.
  if (match_.file >= 0) {
    if (TFloatingWindowForm* win = CustomWindowsOf(window_).Find(matchWindow_))
      if (auto* edit = win->findChild<QTextEdit*>()) edit->setTextCursor(QTextCursor(edit->document()));
    return;
  }
  PageNavigator& nav = window_.navigator();
  const int index = match_.master ? 0 : match_.page;
  // A page that is no longer built has no object to clear.
  if (!nav.IsBuilt(index)) return;
  if (TLudoraObj* o = ObjectAt(nav.Background(index), match_.walk)) o->SelectSearchMatch(match_.start, 0);
}

void TTextSearch::Show(const Match& m, TActionEval* eval) {
  ClearSelection();  // the previous match, maybe in another object
  match_ = m;
  matchWindow_.clear();
  PageNavigator& nav = window_.navigator();
  if (m.page != nav.shownPage()) {
    // Going to the page may run its entry script, which is why the posted events are handled
    // before anything is selected.
    nav.GoToIndex(m.page, eval);
    // what the page's entry posted (the flow of linked articles) comes first
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (nav.shownPage() != m.page) return;  // refused or deferred: nothing to select yet
  }
  if (m.file >= 0) {
    const FileEntry& f = files_[static_cast<std::size_t>(m.file)];
    // The TextWindow line is run as a click to open the file. The newest Text window in the list
    // is taken as the one it opened.
    window_.RunAction(f.line, "", 0, objevent::kClick);
    const auto& open = CustomWindowsOf(window_).windows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      if ((*it)->kind() != FloatingKind::Text) continue;
      matchWindow_ = (*it)->name();
      if (auto* edit = (*it)->findChild<QTextEdit*>()) {
        // VisibleRange turns the visible character offsets into a cursor over the rich document.
        edit->setTextCursor(richtext::VisibleRange(edit->document(), m.start, m.length));
        edit->ensureCursorVisible();
      }
      break;
    }
    return;
  }
  // The page is shown now, its objects live: the match is looked for again in the object
  // (the description's text may differ from what the object shows, a chain of linked articles
  // flows on into its next boxes).
  if (!entriesLive_) {
    // Entries from a description may differ from the live texts. The live entries are read again,
    // entries before the matched object are skipped, and the needle is searched from m.start in
    // that object and from 0 in the objects after it. For example, if the description found the
    // needle at 10 but the live object shows it at 12, 12 is selected. item_ and from_ then point
    // at the live match, so the next call goes on from there.
    entries_ = Entries(m.page);
    entriesLive_ = true;
    item_ = 0;
    while (item_ < entries_.size() && (entries_[item_].master != m.master || entries_[item_].walk < m.walk)) ++item_;
    int at = -1;
    for (; item_ < entries_.size(); ++item_) {
      at = entries_[item_].text.indexOf(needle_, entries_[item_].walk == m.walk ? m.start : 0,
                                        Qt::CaseInsensitive);
      if (at >= 0) break;
    }
    // The live texts no longer hold the needle, so nothing is selected.
    if (at < 0) return;
    match_.walk = entries_[item_].walk;
    match_.start = at;
    from_ = at + m.length;
  }
  // Master page objects live on page 0's background.
  const int index = match_.master ? 0 : match_.page;
  if (TLudoraObj* o = ObjectAt(nav.Background(index), match_.walk)) o->SelectSearchMatch(match_.start, match_.length);
}

}  // namespace ludora
