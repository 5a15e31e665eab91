// The demo publication (examples/demo) shows the player at its best: every page is reached by
// a button or a menu, bound variables get values their objects understand, and every value a
// script computes is shown somewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/test_util.h"
#include "platform/core/ansi.h"
#include "script/datafiles.h"
#include "script/vars.h"
#include "pages/source_form.h"
#include "tools/tool_run.h"

using namespace ludora;
using namespace ludora::test;

namespace {

struct Line {
  std::string key;    // upper case, "=" included
  std::string value;  // script lines joined by CR LF
  int page = 0;       // 0 before the first page
};

std::vector<Line> DemoLines() {
  std::string text = SourceToPublicationText(ReadFileBytes(SourceDir() + "/examples/demo/RUNTIME.SRC"));
  std::vector<Line> lines;
  int page = 0;
  for (std::string_view l : SplitLines(text)) {
    std::size_t eq = l.find('=');
    Line line{AnsiUpperCase(l.substr(0, eq == std::string_view::npos ? l.size() : eq + 1)),
              eq == std::string_view::npos ? std::string() : std::string(l.substr(eq + 1)), page};
    for (char& c : line.value)
      if (c == '\xB6') c = '\n';
    if (line.key == "NEWPAGE=") line.page = ++page;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> PageNames(const std::vector<Line>& lines) {
  std::vector<std::string> names{""};
  for (const Line& l : lines)
    if (l.key == "NEWPAGE=") names.push_back(AnsiUpperCase(l.value));
  return names;
}

}  // namespace

TEST(Demo, EveryPageIsReachedByAButtonOrAMenu) {
  const std::vector<Line> lines = DemoLines();
  const std::vector<std::string> names = PageNames(lines);
  const int last = static_cast<int>(names.size()) - 1;
  // Where the scripts of each page lead (menus: from every page); slide shows do not count.
  std::map<int, std::set<int>> next;
  std::set<int> fromMenus;
  const std::regex gotoPage("GotoPage \"([^\"]*)\"", std::regex::icase);
  for (const Line& l : lines) {
    if (l.key != "OBJACTION=" && l.key != "MENUACTION=" && l.key != "PGENTERACTION=") continue;
    std::set<int>& to = l.key == "MENUACTION=" ? fromMenus : next[l.page];
    for (auto it = std::sregex_iterator(l.value.begin(), l.value.end(), gotoPage); it != std::sregex_iterator(); ++it) {
      auto found = std::find(names.begin(), names.end(), AnsiUpperCase((*it)[1].str()));
      ASSERT_NE(found, names.end()) << (*it)[1];
      to.insert(static_cast<int>(found - names.begin()));
    }
    if (AnsiFindText(l.value, "GotoNextPage") != std::string_view::npos && l.page < last) to.insert(l.page + 1);
    if (AnsiFindText(l.value, "GotoFirstPage") != std::string_view::npos) to.insert(1);
    if (AnsiFindText(l.value, "GotoLastPage") != std::string_view::npos) to.insert(last);
  }
  std::set<int> reached{1}, todo{1};
  while (!todo.empty()) {
    int page = *todo.begin();
    todo.erase(todo.begin());
    std::set<int> to = next[page];
    to.insert(fromMenus.begin(), fromMenus.end());
    for (int t : to)
      if (reached.insert(t).second) todo.insert(t);
  }
  for (int p = 1; p <= last; ++p) EXPECT_TRUE(reached.count(p)) << names[static_cast<std::size_t>(p)];
}

TEST(Demo, EveryPageHasAVisibleObjectThatLeavesIt) {
  // Beyond the menus: an object the reader can see and click (with a size, not hidden) whose
  // script goes to another page.
  const std::vector<Line> lines = DemoLines();
  const std::vector<std::string> names = PageNames(lines);
  const std::regex leaves("GotoPage|ReturnToPage|GotoNextPage|GotoPreviousPage|GotoFirstPage|GotoLastPage",
                          std::regex::icase);
  struct Object {
    int page = 0, w = 0, h = 0;
    bool points = false, hidden = false, leaves = false;
  };
  std::vector<Object> objects;
  for (const Line& l : lines) {
    if (l.key == "OBJECTTYPE=") objects.push_back(Object{l.page});
    if (l.key == "NEWPAGE=" || objects.empty() || objects.back().page != l.page) continue;
    Object& o = objects.back();
    if (l.key == "W=") o.w = std::atoi(l.value.c_str());
    if (l.key == "H=") o.h = std::atoi(l.value.c_str());
    if (l.key == "POINTS=") o.points = true;
    if (l.key == "VISIBLE=") o.hidden = IsFalseWord(l.value);
    if (l.key == "OBJACTION=" && std::regex_search(l.value, leaves)) o.leaves = true;
  }
  std::set<int> left;
  for (const Object& o : objects)
    if (o.leaves && !o.hidden && ((o.w > 0 && o.h > 0) || o.points)) left.insert(o.page);
  for (int p = 1; p < static_cast<int>(names.size()); ++p)
    EXPECT_TRUE(left.count(p)) << names[static_cast<std::size_t>(p)] << " has no visible way out";
}

TEST(Demo, BoundVariablesAndComputedValuesMakeSense) {
  const std::vector<Line> lines = DemoLines();
  // Variable names bound to objects are whole names.
  std::set<std::string> checkBoxVars;
  bool checkBox = false;
  for (const Line& l : lines) {
    if (l.key == "OBJECTTYPE=") checkBox = l.value == "12";
    if (l.key != "VARNAME=") continue;
    EXPECT_EQ(std::count(l.value.begin(), l.value.end(), '['), std::count(l.value.begin(), l.value.end(), ']')) << l.value;
    if (checkBox) checkBoxVars.insert(AnsiUpperCase(l.value));
  }
  // Every value a script sets is read somewhere (a caption, a hint, a menu, another script), and
  // a check box's variable only gets words a check box understands.
  const std::regex setVar("SetVar \"\\[([^\\]\"]+)\\]\" \"([^\"]*)\"", std::regex::icase);
  std::string everything;
  for (const Line& l : lines) everything += l.value + "\n";
  for (const Line& l : lines)
    for (auto it = std::sregex_iterator(l.value.begin(), l.value.end(), setVar); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1], value = (*it)[2];
      const std::string ref = AnsiUpperCase("[" + name + "]");
      const std::string upper = AnsiUpperCase(everything);
      std::size_t reads = 0;
      for (std::size_t at = upper.find(ref); at != std::string::npos; at = upper.find(ref, at + 1))
        if (at < 8 || upper.compare(at - 8, 8, "SETVAR \"") != 0) ++reads;
      EXPECT_GT(reads, 0u) << "[" << name << "] is set but shown nowhere";
      if (checkBoxVars.count(AnsiUpperCase(name))) {
        EXPECT_TRUE(value.empty() || IsTrueWord(value) || IsFalseWord(value)) << name << " = " << value;
      }
    }
}

TEST(Demo, ChecksClean) {
  int rc;
  std::string out = ToolRun("check " + SourceDir() + "/examples/demo", &rc);
  EXPECT_EQ(rc, 0) << out;
}
