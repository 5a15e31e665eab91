// Text search through the pages: the texts of the objects of each page of the scope (the
// master page's first when the page shows it), then the text files that the page's scripts show
// with TextWindow. Pages never shown are searched in the publication's description and files
// through their text only: no page, object or view is made until a match is shown.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include <QString>

namespace ludora {

class TActionEval;
class TLudoraBackground;
class TLudoraObj;
class TWorkForm;

class TTextSearch {
 public:
  explicit TTextSearch(TWorkForm& window) : window_(window) {}

  enum class Outcome { Found, NotFound, MissingPage };

  // Searches text (without regard to case) through scope: empty or "CURRENT" the page shown,
  // "ALL" every page in order, else page names separated by "|". fromStart begins anew, else
  // the search goes on after the last match. A match is shown: its page goes up (through eval
  // when a script asked) and the match is selected. Not found: the state is reset. A missing
  // page name stops the search with its message in [LastError].
  Outcome Search(const std::string& text, const std::string& scope, bool fromStart, TActionEval* eval);
  // Nothing under way: the next search starts from the beginning.
  void Reset();
  bool HasMatch() const { return match_.length > 0; }

  // What the search walks through on one page, in order.
  struct Entry {
    bool master = false;  // an object of the master page lying on the page
    int walk = 0;         // the object's place among the objects of its page (holders first)
    QString text;
  };
  struct FileEntry {
    std::string file;  // as the script names it, variables substituted
    std::string line;  // the TextWindow line that shows it
    bool wordWrap = false;
  };
  std::vector<Entry> Entries(int page);

 private:
  struct Match {
    int page = -1;
    bool master = false;
    int walk = -1;
    int file = -1;  // index into files_ for a file match
    int start = 0, length = 0;
  };
  bool Started() const { return page_ >= 0; }
  // The page index of the scope's position pos_, -1 past the end, -2 for a missing name.
  int ScopePage(std::size_t pos, std::string& missing) const;
  // The files named by TextWindow lines in the scripts of page (and of the master page when it
  // shows it) that no earlier page named.
  std::vector<int> NewFiles(int page);
  QString FileText(const FileEntry& f) const;
  void Show(const Match& m, TActionEval* eval);
  TLudoraObj* ObjectAt(TLudoraBackground* page, int walk) const;
  void ClearSelection();

  TWorkForm& window_;
  QString needle_;
  std::string scope_;
  std::vector<std::string> scopeNames_;  // empty: every page ("ALL") or the current one
  bool all_ = false;
  int current_ = -1;
  // Position: the scope entry, the page, the pass (0 object texts, 1 files), the entry or file
  // index and the character to go on from.
  std::size_t pos_ = 0;
  int page_ = -1;
  int pass_ = 0;
  std::size_t item_ = 0;
  int from_ = 0;
  bool entriesLive_ = false;
  std::vector<Entry> entries_;
  std::vector<int> pageFiles_;
  std::vector<FileEntry> files_;
  std::unordered_set<std::string> fileKeys_;  // upper-cased names in files_
  Match match_;
  std::string matchWindow_;
};

}  // namespace ludora
