// Reading pages, objects and menus of the publication text into the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "pages/objectrules.h"
#include "pages/pubtext.h"

namespace ludora {
namespace {

// Ends every line with CR LF, the line break the reader is fed throughout this file.
std::string Text(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (auto l : lines) {
    s += l;
    s += "\r\n";
  }
  return s;
}

struct Loaded {
  Publication pub;
  ReadResult result;
};

// Puts a BUILD=1 line first, because the reader refuses text without one.
Loaded Read(const std::string& text, ReadOptions opt = {}) {
  Loaded l;
  l.result = ReadPublicationText("BUILD=1\r\n" + text, l.pub, opt);
  return l;
}

std::vector<std::string> PageNames(const Publication& pub) {
  std::vector<std::string> names;
  for (const auto& p : pub.pages) names.push_back(p.name);
  return names;
}

// A duplicate name gets a number, checked against every earlier name without regard to case. The
// cases show how a trailing number or space in the given name is handled.
TEST(PageNames, MadeUnique) {
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"N", "N", "N"}, {"N", "N1", "N2"}},
      {{"", "", ""}, {"1", "2", "3"}},                     // "" is the master page's name
      {{"Mon chapitre 2", "Mon chapitre 2"}, {"Mon chapitre 2", "Mon chapitre 1"}},
      {{"Page 2", "Page 2"}, {"Page 2", "Page1"}},
      {{"Intro", "INTRO", "intro1"}, {"Intro", "INTRO1", "intro2"}},  // without regard to case
      {{"A1", "A1", "A2"}, {"A1", "A2", "A3"}},
      {{"1", "", "7 7"}, {"1", "2", "7 7"}},
      {{"x ", "x "}, {"x ", "x1"}},
  };
  for (const Case& c : cases) {
    std::string text;
    for (const auto& n : c.given) text += "NEWPAGE=" + n + "\r\n";
    Loaded l = Read(text);
    ASSERT_TRUE(l.result.loaded);
    // Page 0 is the master page, whose name is always "".
    std::vector<std::string> want = {""};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(PageNames(l.pub), want) << c.given.front();
  }
  // Many equal names: every one distinct, the last with the highest number.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "NEWPAGE=P\r\n";
  Loaded many = Read(text);
  EXPECT_EQ(many.pub.pages.back().name, "P2999");
  // The master page takes index 0 and the first P index 1, so P1500 sits at index 1501; the lookup
  // ignores case.
  EXPECT_EQ(many.pub.FindPageByName("p1500"), 1501);
}

TEST(Pages, KeysDefaultsMasterPageAndScripts) {
  // PAGECOLOR before MASTERPAGE is skipped, and the master page takes page keys and an object of
  // its own. The 0xB6 character in a page script becomes CR LF.
  Loaded l = Read(Text({
      "PAGECOLOR=1",  // before any page: skipped
      "MASTERPAGE", "PAGECOLOR=123", "OBJECTTYPE=5", "NAME=OnMaster",
      "NEWPAGE=Accueil", "PAGESTYLE=1", "PAGEGRADIENT1=5", "PAGEGRADIENTDIR=0",
      "PGENTERACTION=SetVar \"[a]\" \"1\"\xB6GotoPage \"Fin\"", "PGEXITACTION=Exit", "SHOWMASTERPAGE=No",
      "PAGEWALLPAPER=fond.jpg", "WALLPAPERSTYLE=2", "PAGEEFFECT=Fade", "EFFECTSPEED=5,1",
      "PAGEPALETTE=255 65280 16711680 ", "OBJECTTYPE=3",
      "NEWPAGE=Fin",
  }));
  ASSERT_TRUE(l.result.loaded) << l.result.error;
  ASSERT_EQ(l.pub.pages.size(), 3u);
  const PageDesc& master = l.pub.pages[0];
  EXPECT_EQ(master.color, 123);
  ASSERT_EQ(master.objects.size(), 1u);
  EXPECT_EQ(master.objects[0]->name(), "OnMaster");
  const PageDesc& p = l.pub.pages[1];
  EXPECT_EQ(p.backgroundStyle, 1);
  EXPECT_EQ(p.gradientColor1, 5);
  // PAGEGRADIENT2 is not given, so the second gradient color keeps its default 0x0000FF.
  EXPECT_EQ(p.gradientColor2, 0x0000FF);
  EXPECT_EQ(p.gradientAngle, 0);
  EXPECT_EQ(p.enterAction, "SetVar \"[a]\" \"1\"\r\nGotoPage \"Fin\"");
  EXPECT_EQ(p.exitAction, "Exit");
  EXPECT_FALSE(p.showMasterPage);
  EXPECT_EQ(p.wallpaperFile, "fond.jpg");
  EXPECT_EQ(p.wallpaperStyle, 2);
  EXPECT_EQ(p.effect, "Fade");
  EXPECT_EQ(p.effectOptions, "5,1");
  // PAGEPALETTE lists colors separated by spaces. The palette is filled out to 256 entries, and
  // the missing ones are zero.
  ASSERT_EQ(p.palette.size(), 256u);
  EXPECT_EQ(p.palette[0], 255u);
  EXPECT_EQ(p.palette[2], 0xFF0000u);
  EXPECT_EQ(p.palette[3], 0u);
  EXPECT_EQ(p.objects.size(), 1u);
  const PageDesc& fin = l.pub.pages[2];
  // A page with no keys gets the defaults: white, master page shown, plain background, gradient
  // angle 1 and no palette.
  EXPECT_EQ(fin.color, 0xFFFFFF);
  EXPECT_TRUE(fin.showMasterPage);
  EXPECT_EQ(fin.backgroundStyle, 0);
  EXPECT_EQ(fin.gradientAngle, 1);
  EXPECT_TRUE(fin.palette.empty());
}

TEST(Objects, TypesOutsideTheTableCreateNothing) {
  // Types 1, 25 and abc create nothing, and the keys after them, NAME and X, go to the last object
  // created, First. The OBJECTTYPE=3 before any page is dropped too.
  Loaded l = Read(Text({
      "OBJECTTYPE=3", "NAME=before any page",  // no page yet: nothing created
      "NEWPAGE=P", "OBJECTTYPE=8", "NAME=First", "OBJECTTYPE=1", "NAME=Renamed", "OBJECTTYPE=25",
      "X=10", "OBJECTTYPE=abc", "OBJECTTYPE=24", "OBJECTTYPE=2", "OBJECTTYPE=24",
  }));
  const auto& objs = l.pub.pages[1].objects;
  ASSERT_EQ(objs.size(), 4u);
  EXPECT_EQ(objs[0]->type, 8);
  EXPECT_EQ(objs[0]->className(), "TLudoraText");
  EXPECT_EQ(objs[0]->name(), "Renamed");
  EXPECT_EQ(objs[0]->Int("Left"), 10);
  EXPECT_EQ(objs[1]->className(), "TLudoraLinkedArticle");
  // Both counts cover the whole publication: two linked articles of type 24 among four objects.
  EXPECT_EQ(l.pub.linkedArticleCount, 2);
  EXPECT_EQ(l.pub.objectCount, 4u);
}

TEST(Objects, PositionsAtPageLevelAndInsideBlocks) {
  // The origin is added only to the positions of objects at page level.
  ReadOptions opt;
  opt.originX = 100;
  opt.originY = 50;
  Loaded l = Read(Text({
      "NEWPAGE=P",
      "OBJECTTYPE=5", "X=10", "Y=20", "W=30", "H=40",
      "OBJECTTYPE=20", "X=10", "Y=10", "GROUPBEGIN",
      "OBJECTTYPE=5", "X=10", "Y=20",
      "OBJECTTYPE=21", "CONTAINERBEGIN", "OBJECTTYPE=7", "X1=1", "Y1=2", "X2=3", "Y2=4", "CONTAINEREND",
      "GROUPEND",
      "NAME=LastMember",  // the current object stays the last one created
      "OBJECTTYPE=7", "X1=1", "Y1=2", "X2=3", "X=0", "Y2=4",
      "OBJECTTYPE=7", "X1=5", "Y1=5", "X2=9",  // no Y2=: the end points are never applied
      "GROUPEND", "CONTAINEREND",  // unbalanced: ignored
      "OBJECTTYPE=5", "X=1",
  }), opt);
  const auto& objs = l.pub.pages[1].objects;
  ASSERT_EQ(objs.size(), 5u);
  // 10 + 100 and 20 + 50; width and height are not shifted.
  EXPECT_EQ(objs[0]->Int("Left"), 110);
  EXPECT_EQ(objs[0]->Int("Top"), 70);
  EXPECT_EQ(objs[0]->Int("Width"), 30);
  EXPECT_EQ(objs[0]->Int("Height"), 40);
  const ObjectDesc& group = *objs[1];
  EXPECT_EQ(group.Int("Left"), 110);
  ASSERT_EQ(group.children.size(), 2u);
  // Members of a block keep their given positions, without the origin.
  EXPECT_EQ(group.children[0]->Int("Left"), 10);
  EXPECT_EQ(group.children[0]->Int("Top"), 20);
  const ObjectDesc& line = *group.children[1]->children.at(0);
  EXPECT_EQ(line.Int("X1"), 1);
  EXPECT_EQ(line.Int("Y2"), 4);
  // NAME after GROUPEND renamed the line in the container, the last object created, and not the
  // group.
  EXPECT_EQ(line.name(), "LastMember");
  const ObjectDesc& pageLine = *objs[2];
  // A line's end points wait for Y2 and are then applied with the origin: 1 + 100, 2 + 50, 3 +
  // 100, 4 + 50. The X=0 in between did not disturb them.
  EXPECT_EQ(pageLine.Int("X1"), 101);
  EXPECT_EQ(pageLine.Int("Y1"), 52);
  EXPECT_EQ(pageLine.Int("X2"), 103);
  EXPECT_EQ(pageLine.Int("Y2"), 54);
  // With no Y2, no end point was stored.
  EXPECT_EQ(objs[3]->Find("X1"), nullptr);
  // The unmatched ends leave this rectangle at page level, so it gets the origin: 1 + 100.
  EXPECT_EQ(objs[4]->Int("Left"), 101);
}

TEST(Objects, BlocksLeftOpenEndAtTheNextPage) {
  // On page A the group holds a rectangle that itself became a block holding the ellipse; both
  // blocks close when page B starts.
  Loaded l = Read(Text({
      "NEWPAGE=A", "OBJECTTYPE=20", "GROUPBEGIN", "OBJECTTYPE=5", "GROUPBEGIN", "OBJECTTYPE=6",
      "NEWPAGE=B", "OBJECTTYPE=5", "X=3",
      "GROUPBEGIN",  // the current object (a rectangle) takes the block
      "OBJECTTYPE=6",
  }));
  ASSERT_TRUE(l.result.loaded);
  ASSERT_EQ(l.pub.pages[1].objects.size(), 1u);
  // Group, then rectangle, then its single ellipse.
  EXPECT_EQ(l.pub.pages[1].objects[0]->children.at(0)->children.size(), 1u);
  ASSERT_EQ(l.pub.pages[2].objects.size(), 1u);
  EXPECT_EQ(l.pub.pages[2].objects[0]->Int("Left"), 3);
  // GROUPBEGIN after the rectangle made the rectangle a block, so the ellipse is its member.
  EXPECT_EQ(l.pub.pages[2].objects[0]->children.size(), 1u);
}

// n times the lines of each.
std::string Repeat(int n, std::initializer_list<std::string_view> lines) {
  // Repeats the CR LF text of the lines n times, reserving the full size first.
  const std::string one = Text(lines);
  std::string s;
  s.reserve(one.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) s += one;
  return s;
}

// Depth of the deepest object on the page, with page-level objects at depth 0; the visitor returns
// true to keep walking.
std::size_t DeepestObject(const PageDesc& page) {
  std::size_t deepest = 0;
  ForEachObjectDesc(page.objects, [&](const ObjectDesc&, std::size_t depth) {
    deepest = std::max(deepest, depth);
    return true;
  });
  return deepest;
}

// Counts the objects on the page, block members included.
std::size_t CountObjects(const PageDesc& page) {
  std::size_t n = 0;
  ForEachObjectDesc(page.objects, [&](const ObjectDesc&, std::size_t) { return ++n, true; });
  return n;
}

TEST(Objects, BlocksNestedTooDeepAreLeftOutAndReported) {
  // The warnings quote 256, the value of kMaxBlockNesting these cases expect.
  const int limit = static_cast<int>(kMaxBlockNesting);
  struct Case {
    const char* what;
    std::string text;
    std::size_t objects;   // on page 1, members included
    std::size_t deepest;   // depth of the deepest object kept
    std::string warning;   // empty: none
  };
  // An object at depth kMaxBlockNesting is kept and anything deeper is left out. With 1000
  // containers, depths 0 to 256 keep 257 objects and 1000 - 257 = 743 are cut; the object after
  // them returns to page level, adding one. In the fifth case, reopening a block on the cut object
  // cuts its member too, giving 2.
  const Case cases[] = {
      {"groups as deep as the limit",
       "NEWPAGE=P\r\n" + Repeat(limit, {"OBJECTTYPE=20", "GROUPBEGIN"}) + Text({"OBJECTTYPE=5"}) +
           Repeat(limit, {"GROUPEND"}),
       kMaxBlockNesting + 1, kMaxBlockNesting, ""},
      {"one level more",
       "NEWPAGE=P\r\n" + Repeat(limit + 1, {"OBJECTTYPE=20", "GROUPBEGIN"}) + Text({"OBJECTTYPE=5"}) +
           Repeat(limit + 1, {"GROUPEND"}),
       kMaxBlockNesting + 1, kMaxBlockNesting,
       "1 object nested deeper than 256 groups or containers left out (the first on page \"P\")"},
      {"containers, and what follows the blocks keeps its place",
       "NEWPAGE=P\r\n" + Repeat(1000, {"OBJECTTYPE=21", "CONTAINERBEGIN"}) + Repeat(1000, {"CONTAINEREND"}) +
           Text({"OBJECTTYPE=5", "NAME=After"}),
       kMaxBlockNesting + 2, kMaxBlockNesting,
       "743 objects nested deeper than 256 groups or containers left out (the first on page \"P\")"},
      {"containers never closed, then the next page",
       "NEWPAGE=P\r\n" + Repeat(1000, {"OBJECTTYPE=21", "CONTAINERBEGIN"}) + Text({"NEWPAGE=Q", "OBJECTTYPE=5"}),
       kMaxBlockNesting + 1, kMaxBlockNesting,
       "743 objects nested deeper than 256 groups or containers left out (the first on page \"P\")"},
      {"members of an object left out are left out too, after its block closed",
       "NEWPAGE=P\r\n" + Repeat(limit, {"OBJECTTYPE=20", "GROUPBEGIN"}) +
           Text({"OBJECTTYPE=20", "GROUPBEGIN", "OBJECTTYPE=20", "NAME=Cut", "GROUPEND", "GROUPBEGIN", "OBJECTTYPE=5",
                 "GROUPEND"}),
       kMaxBlockNesting + 1, kMaxBlockNesting,
       "2 objects nested deeper than 256 groups or containers left out (the first on page \"P\")"},
      {"on the master page, counted over every page",
       "MASTERPAGE\r\n" + Repeat(limit + 2, {"OBJECTTYPE=20", "GROUPBEGIN"}) + "NEWPAGE=P\r\n" +
           Repeat(limit + 2, {"OBJECTTYPE=20", "GROUPBEGIN"}),
       kMaxBlockNesting + 1, kMaxBlockNesting,
       "2 objects nested deeper than 256 groups or containers left out (the first on the master page)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded l = Read(c.text);
    ASSERT_TRUE(l.result.loaded) << l.result.error;
    ASSERT_GE(l.pub.pages.size(), 2u);
    EXPECT_EQ(CountObjects(l.pub.pages[1]), c.objects);
    EXPECT_EQ(DeepestObject(l.pub.pages[1]), c.deepest);
    // One warning at most, counting the objects left out on every page and naming the first page
    // where one was cut.
    EXPECT_EQ(l.result.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
  // Keys of objects left out change nothing that was kept; the page continues at page level.
  ReadOptions origin;
  origin.originX = 100;
  // Deepest sits at depth 256 and is kept, but the rectangle in its block is cut. So X=7 never
  // reaches Deepest, and NAME=StillCut goes to the cut object. The ends balance, leaving the last
  // rectangle at page level with the origin: 1 + 100.
  Loaded l = Read("NEWPAGE=P\r\n" + Repeat(limit, {"OBJECTTYPE=20", "NAME=Kept", "GROUPBEGIN"}) +
                      Text({"OBJECTTYPE=5", "NAME=Deepest", "GROUPBEGIN", "OBJECTTYPE=5", "NAME=Cut", "X=7",
                            "GROUPEND", "NAME=StillCut"}) +
                      Repeat(limit, {"GROUPEND"}) + Text({"OBJECTTYPE=5", "X=1"}),
                  origin);
  const auto& top = l.pub.pages[1].objects;
  ASSERT_EQ(top.size(), 2u);
  const ObjectDesc* deepest = top[0].get();
  while (!deepest->children.empty()) deepest = deepest->children.back().get();
  // Following the last member down each level reaches Deepest.
  EXPECT_EQ(deepest->name(), "Deepest");
  EXPECT_EQ(deepest->Find("Left"), nullptr);
  EXPECT_EQ(top[1]->Int("Left"), 101);
}

TEST(Menus, MenusNestedTooDeepAreLeftOutAndReported) {
  const int limit = static_cast<int>(kMaxBlockNesting);
  // levels items, the k-th inside k menu blocks.
  auto nested = [](int levels, bool close) {
    // Closing levels + 1 times leaves the outer block too, so the TITLE line after it is read only
    // if the reader left the menu.
    std::string s = Text({"MENUBEGIN"}) + Repeat(levels, {"MENUNAME=m", "MENUBEGIN"});
    if (close) s += Repeat(levels + 1, {"MENUEND"}) + Text({"TITLE=after"});
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
    int publicationMode;
    std::size_t items;  // in the menu read
    std::string warning;
  };
  // Items sit at depths 0 to levels - 1, and menus keep only depths below 256. That gives 1 cut
  // for one level more, 100000 - 256 = 99744 for a hundred thousand, and 744 for 1000. "TRAY"
  // joined to MENUBEGIN makes a TRAYMENUBEGIN line; outside publication mode 2 that menu is
  // dropped without a warning.
  const Case cases[] = {
      {"as deep as the limit", nested(limit, true), 0, kMaxBlockNesting, ""},
      {"one level more", nested(limit + 1, true), 0, kMaxBlockNesting,
       "1 item of the main menu nested deeper than 256 menus left out"},
      {"a hundred thousand levels", nested(100000, true), 0, kMaxBlockNesting,
       "99744 items of the main menu nested deeper than 256 menus left out"},
      {"never closed", nested(1000, false), 0, kMaxBlockNesting,
       "744 items of the main menu nested deeper than 256 menus left out"},
      {"a tray menu in tray mode", "TRAY" + nested(1000, true), 2, kMaxBlockNesting,
       "744 items of the tray menu nested deeper than 256 menus left out"},
      {"a tray menu read and dropped", "TRAY" + nested(1000, true), 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadOptions opt;
    opt.publicationMode = c.publicationMode;
    Loaded l = Read(c.text, opt);
    ASSERT_TRUE(l.result.loaded) << l.result.error;
    // The menu to check follows the text, not the mode.
    const std::optional<MenuTree>& menu = c.text.starts_with("TRAY") ? l.pub.trayMenu : l.pub.mainMenu;
    std::size_t items = 0, deepest = 0;
    if (menu) {
      ForEachMenuItem(menu->items, [&](const MenuItem&, std::size_t depth) {
        ++items;
        deepest = std::max(deepest, depth);
        return true;
      });
    }
    EXPECT_EQ(items, c.items);
    // Menus stay under kMaxBlockNesting, one level shallower than objects, which keep depth
    // kMaxBlockNesting.
    EXPECT_LT(deepest, kMaxBlockNesting);
    EXPECT_EQ(l.result.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    if (c.text.ends_with("TITLE=after\r\n")) {
      EXPECT_EQ(l.pub.settings.title, "after");
    }
  }
}

TEST(Objects, KeysGoByKind) {
  // One key maps to different properties by kind and is ignored by kinds that do not take it.
  // OBJACTION is ClickAction for type 3, BeforeAction for 14, TimerAction for 15, SizeAction for
  // 21, and nothing for 5.
  Loaded l = Read(Text({
      "NEWPAGE=P",
      "OBJECTTYPE=3", "VARNAME=v", "INITSTATE=1", "AUTOSIZE=Yes", "OBJACTION=A", "KEY=65601",
      "FONT=Arial", "FONTSIZE=12", "IMAGESTYLE=2", "HINT=h\xB6i",
      "OBJECTTYPE=12", "VARNAME=v", "INITSTATE=1", "AUTOSIZE=Yes", "OBJACTION=A",
      "OBJECTTYPE=14", "VARNAME=s", "TITLEVARNAME=[t", "URLVARNAME=u]", "OBJACTION=A", "SCROLLBAR=Yes",
      "FILENAME=http://x", "NAVCOMPACTION=N", "ENHSECURITY=Yes",
      "OBJECTTYPE=22", "ENHSECURITY=Yes", "NAVCOMPACTION=N", "IMAGESTYLE=7", "FILENAME=m.swf",
      "OBJECTTYPE=5", "VARNAME=v", "OBJACTION=A", "FONT=Arial", "FILLPATTERN=3", "FILLMODE=Yes",
      "OBJECTTYPE=15", "OBJACTION=T", "VARNAME=[a]", "INTERVAL=500",
      "OBJECTTYPE=21", "OBJACTION=S", "HMARGIN=4",
  }));
  const auto& o = l.pub.pages[1].objects;
  ASSERT_EQ(o.size(), 7u);
  const ObjectDesc& button = *o[0];
  EXPECT_EQ(button.Find("VarName"), nullptr);
  EXPECT_EQ(button.Find("InitialState"), nullptr);
  EXPECT_EQ(button.Find("AutoSize"), nullptr);
  EXPECT_EQ(button.Text("ClickAction"), "A");
  EXPECT_EQ(button.Int("HotKey"), 65);
  EXPECT_EQ(button.Text("Font.Name"), "Arial");
  EXPECT_EQ(button.Int("Font.Size"), 12);
  EXPECT_EQ(button.Int("ImageStyle"), 2);
  // The 0xB6 character in the hint becomes CR LF, as in script keys.
  EXPECT_EQ(button.Text("Hint"), "h\r\ni");
  const ObjectDesc& check = *o[1];
  EXPECT_EQ(check.Text("VarName"), "[v]");
  EXPECT_EQ(check.Int("InitialState"), 1);
  EXPECT_TRUE(check.Bool("AutoSize"));
  const ObjectDesc& web = *o[2];
  // For type 14 VARNAME fills StatusVarName, and each variable name gets its missing bracket.
  EXPECT_EQ(web.Find("VarName"), nullptr);
  EXPECT_EQ(web.Text("StatusVarName"), "[s]");
  EXPECT_EQ(web.Text("TitleVarName"), "[t]");
  EXPECT_EQ(web.Text("URLVarName"), "[u]");
  EXPECT_EQ(web.Text("BeforeAction"), "A");
  EXPECT_TRUE(web.Bool("HideScrollBars"));
  EXPECT_EQ(web.Text("DefaultURL"), "http://x");
  EXPECT_EQ(web.Text("AfterAction"), "N");
  EXPECT_TRUE(web.Bool("EnhancedSecurity"));
  const ObjectDesc& flash = *o[3];
  // On type 22 ENHSECURITY=Yes sets AllowScriptAccess to false, and IMAGESTYLE becomes ScaleMode.
  EXPECT_FALSE(flash.Bool("AllowScriptAccess", true));
  EXPECT_EQ(flash.Text("LoadedAction"), "N");
  EXPECT_EQ(flash.Int("ScaleMode"), 7);
  EXPECT_EQ(flash.Text("FileName"), "m.swf");
  const ObjectDesc& rect = *o[4];
  EXPECT_EQ(rect.Find("VarName"), nullptr);
  EXPECT_EQ(rect.Find("ClickAction"), nullptr);
  EXPECT_EQ(rect.Find("Font.Name"), nullptr);
  EXPECT_EQ(rect.Int("FillPattern"), 3);
  // FILLMODE=Yes on a rectangle is read as Transparent.
  EXPECT_TRUE(rect.Bool("Transparent"));
  EXPECT_EQ(o[5]->Text("TimerAction"), "T");
  EXPECT_EQ(o[5]->Text("VarName"), "[a]");
  EXPECT_EQ(o[5]->Int("Interval"), 500);
  EXPECT_EQ(o[6]->Text("SizeAction"), "S");
  EXPECT_EQ(o[6]->Int("HorzMargin"), 4);
}

TEST(Objects, VariableNamesGetBrackets) {
  // A bracket is added at an end only where it is missing; brackets inside are left as they are.
  const std::pair<const char*, const char*> cases[] = {
      {"x", "[x]"}, {"[x", "[x]"}, {"x]", "[x]"}, {"[x]", "[x]"},
      {"[[a]", "[[a]]"}, {"[a]]", "[[a]]"}, {"[a[b]", "[a[b]]"},
  };
  for (const auto& [in, want] : cases) {
    Loaded l = Read(Text({"NEWPAGE=P", "OBJECTTYPE=9", "VARNAME=" + std::string(in)}));
    EXPECT_EQ(l.pub.pages[1].objects[0]->Text("VarName"), want) << in;
  }
}

TEST(Objects, RefusedAndAdjustedValues) {
  // A value out of a key's range is refused and the last accepted one stays: LINESTYLE keeps 3,
  // PICTSTYLE 6, ALIGN 1, EDITCASE 1 and IMAGESTYLE 1. PICTZOOMFACTOR=5 is stored as 10.
  Loaded l = Read(Text({
      "NEWPAGE=P",
      "OBJECTTYPE=4", "LINESTYLE=3", "LINESTYLE=8", "LINESTYLE=-1", "PICTSTYLE=6", "PICTSTYLE=7",
      "PICTZOOMFACTOR=5", "OPACITYEX=77",
      "OBJECTTYPE=18", "PICTSTYLE=9",
      "OBJECTTYPE=23", "PICTSTYLE=1", "POINTS=0,0 10,0 5,5",
      "OBJECTTYPE=23", "PICTSTYLE=2",
      "OBJECTTYPE=16", "ALIGN=1", "ALIGN=2", "INITSTATE=40", "MIN=5", "THUMBSIZE=12",
      "OBJECTTYPE=9", "EDITMASK=000", "EDITCASE=1", "EDITCASE=3", "EDITPASSWORD=Yes",
      "OBJECTTYPE=9", "EDITMASK=000", "EDITNUMBER=Yes",
      "OBJECTTYPE=9", "EDITMASK=000", "EDITPASSWORD=No",
      "OBJECTTYPE=7", "ENDCAPS=513",
      "OBJECTTYPE=7", "ENDCAPS=512",
      "OBJECTTYPE=3", "IMAGESTYLE=1", "IMAGESTYLE=3",
  }));
  const auto& o = l.pub.pages[1].objects;
  ASSERT_EQ(o.size(), 11u);
  EXPECT_EQ(o[0]->Int("LineStyle"), 3);
  EXPECT_EQ(o[0]->Int("PaintMode"), 6);
  EXPECT_EQ(o[0]->Int("ZoomFactor"), 10);
  EXPECT_EQ(o[0]->Int("Opacity"), 77);
  EXPECT_EQ(o[1]->Int("PaintMode"), 9);  // the media player takes any value
  // For type 23, PICTSTYLE becomes UseImageRgn: 1 gives true, 2 gives false.
  EXPECT_TRUE(o[2]->Bool("UseImageRgn"));
  EXPECT_EQ(o[2]->Text("Points"), "0,0 10,0 5,5");
  EXPECT_FALSE(o[3]->Bool("UseImageRgn", true));
  EXPECT_EQ(o[4]->Int("Orientation"), 1);
  EXPECT_EQ(o[4]->Int("InitialValue"), 40);
  EXPECT_EQ(o[4]->Int("Minimum"), 5);
  EXPECT_EQ(o[4]->Int("ThumbHeight"), 12);
  EXPECT_EQ(o[5]->Int("CharCase"), 1);
  // A password or numbers-only edit drops its mask; EDITPASSWORD=No keeps the mask and adds no
  // password character.
  EXPECT_EQ(o[5]->Text("EditMask"), "");
  EXPECT_EQ(o[5]->Text("PasswordChar"), "*");
  EXPECT_EQ(o[6]->Text("EditMask"), "");
  EXPECT_TRUE(o[6]->Bool("NumbersOnly"));
  EXPECT_EQ(o[7]->Text("EditMask"), "000");
  EXPECT_EQ(o[7]->Find("PasswordChar"), nullptr);
  // One ENDCAPS value sets both StartCap and EndCap.
  EXPECT_EQ(o[8]->Int("StartCap"), 1);
  EXPECT_EQ(o[8]->Int("EndCap"), 1);
  EXPECT_EQ(o[9]->Int("StartCap"), 0);
  EXPECT_EQ(o[9]->Int("EndCap"), 1);
  EXPECT_EQ(o[10]->Int("ImageStyle"), 1);
}

TEST(RuleTable, EveryRowNamesAKnownKeyAndKind) {
  KeyTable table;
  BuildPublicationKeyTable(table);
  // No key text is defined twice across the publication, page and object lists.
  EXPECT_EQ(table.size(), PublicationKeyDefs().size() + PageKeyDefs().size() + ObjectKeyDefs().size());
  for (const ObjectKeyRule& r : ObjectKeyRules()) {
    auto def = std::find_if(ObjectKeyDefs().begin(), ObjectKeyDefs().end(), [&](const KeyDef& d) { return d.number == r.key; });
    ASSERT_NE(def, ObjectKeyDefs().end()) << r.property;
    // Script keys always go through the 0xB6 conversion.
    EXPECT_EQ(IsScriptKey(def->key), r.rule == PropRule::kScript) << r.property;
    // No rule names a kind outside kAllObjectKinds.
    EXPECT_EQ(r.kinds & ~kAllObjectKinds, 0u) << r.property;
    // No kind gets two rows that set the same property from one key by accident.
    for (int type = 2; type <= 24; ++type) {
      // Each rule is checked against every type from 2 to 24 that it names.
      if (!(r.kinds & (1u << type))) continue;
      auto rows = FindObjectKeyRules(type, r.key);
      EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const ObjectKeyRule* x) { return x->property == r.property; }), 1)
          << r.property << " type " << type;
    }
  }
  // Groups, rectangles, ellipses and rounded rectangles take only the keys for all types.
  for (int type : {5, 6, 17, 20}) EXPECT_TRUE(FindObjectKeyRules(type, objkey::kObjAction).empty());
  // The button, type 3, has no row for kLinkPos.
  EXPECT_EQ(FindObjectKeyRules(3, objkey::kLinkPos).size(), 0u);
  EXPECT_EQ(ObjectTypes().size(), 23u);
  EXPECT_EQ(FindObjectType(21)->className, "TLudoraContainer");
  // Type 25 is absent, which is why it created nothing when read.
  EXPECT_EQ(FindObjectType(25), nullptr);
}

TEST(Menus, MainMenuWithSubmenus) {
  // A MENUTEXT before any item and the lines after the block set nothing. An item without MENUTEXT
  // takes its name as caption, with visible plus enabled as its state.
  Loaded l = Read(Text({
      "MENUBEGIN",
      "MENUTEXT=ignored: no item yet",
      "MENUNAME=mFile", "MENUTEXT=&Fichier",
      "MENUBEGIN",
      "MENUNAME=mOpen", "MENUTEXT=Ouvrir [Doc]", "MENUACTION=A\xB6" "B", "MENUSTATE=11", "MENUKEY=16463",
      "MENUVAR=[Doc]", "MENUIMAGE=open.bmp", "MENUIMTRANSCLR=255",
      "MENUNAME=sep", "MENUTEXT=-",
      "MENUBEGIN", "MENUNAME=mDeep", "MENUEND",
      "MENUEND",
      "MENUSTATE=1",  // back at the top level: the current item is mFile again
      "TITLE=inside the block: ignored",
      "MENUNAME=mHelp",
      "MENUEND",
      "MENUNAME=outside: ignored",
      "TITLE=T",
  }));
  ASSERT_TRUE(l.pub.mainMenu.has_value());
  EXPECT_FALSE(l.pub.trayMenu.has_value());
  EXPECT_EQ(l.pub.settings.title, "T");
  const auto& top = l.pub.mainMenu->items;
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].caption, "&Fichier");
  // MENUSTATE=1 after the submenu closed went to mFile, the item that opened it.
  EXPECT_EQ(top[0].state, 1);
  EXPECT_EQ(top[1].name, "mHelp");
  EXPECT_EQ(top[1].caption, "mHelp");
  EXPECT_EQ(top[1].state, kMenuVisible | kMenuEnabled);
  const auto& sub = top[0].items;
  ASSERT_EQ(sub.size(), 2u);
  EXPECT_EQ(sub[0].caption, "Ouvrir [Doc]");
  // 0xB6 in MENUACTION becomes CR LF.
  EXPECT_EQ(sub[0].action, "A\r\nB");
  EXPECT_EQ(sub[0].state, 11);
  EXPECT_EQ(sub[0].shortcut, 16463);
  EXPECT_EQ(sub[0].varName, "[Doc]");
  EXPECT_EQ(sub[0].image, "open.bmp");
  EXPECT_EQ(sub[0].imageTransColor, 255);
  // "-" makes a separator with no click action, and the MENUBEGIN after it gives the separator its
  // own submenu.
  EXPECT_TRUE(sub[1].isSeparator());
  EXPECT_FALSE(sub[1].hasClickHandler());
  ASSERT_EQ(sub[1].items.size(), 1u);
  EXPECT_EQ(sub[1].items[0].name, "mDeep");
}

TEST(Menus, TrayMenuOnlyInTrayMode) {
  // Outside tray mode the tray block, its submenu included, is skipped up to its matching end, so
  // the TITLE after it is still read; publication mode 2 keeps the block.
  const std::string text = Text({"TRAYMENUBEGIN", "MENUNAME=Quit", "MENUBEGIN", "MENUNAME=Sub", "MENUEND",
                                 "MENUEND", "TITLE=after"});
  Loaded app = Read(text);
  EXPECT_FALSE(app.pub.trayMenu.has_value());
  EXPECT_EQ(app.pub.settings.title, "after");
  ReadOptions tray;
  tray.publicationMode = 2;
  Loaded t = Read(text, tray);
  ASSERT_TRUE(t.pub.trayMenu.has_value());
  ASSERT_EQ(t.pub.trayMenu->items.size(), 1u);
  EXPECT_EQ(t.pub.trayMenu->items[0].items.at(0).name, "Sub");
  EXPECT_FALSE(t.pub.mainMenu.has_value());
}

TEST(Reader, BuildLineIsRequiredAndFailuresUnload) {
  Publication pub;
  // Without a BUILD line nothing is loaded.
  EXPECT_FALSE(ReadPublicationText("TITLE=x\r\nNEWPAGE=P\r\n", pub).loaded);
  Publication empty;
  EXPECT_FALSE(ReadPublicationText("BUILD=\r\n", empty).loaded);  // an empty value is no line
  Publication odd;
  // The key matches in any case and needs no final CR LF; a non-numeric build reads as 0.
  EXPECT_TRUE(ReadPublicationText("build=abc", odd).loaded);
  EXPECT_EQ(odd.settings.build, 0);

  // Gives a valid start on the first read and throws on every later one.
  struct Failing : ByteSource {
    int calls = 0;
    std::size_t Read(char* buf, std::size_t n) override {
      if (calls++) throw std::runtime_error("inflate failed");
      const std::string_view s = "BUILD=1\r\nNEWPAGE=P\r\n";
      s.copy(buf, n);
      return s.size();
    }
  } src;
  Publication broken;
  ReadResult r = ReadPublicationText(src, broken);
  EXPECT_FALSE(r.loaded);
  // The exception's message becomes the error, and the publication is reported as not loaded.
  EXPECT_EQ(r.error, "inflate failed");
}

TEST(Reader, ScreenSaverModeAppliesAfterTheText) {
  ReadOptions opt;
  opt.screenSaverMode = 3;
  // With screenSaverMode 3 the window style is forced to 1 after the text is read, overriding
  // WINDOWSTYLE=0.
  Loaded l = Read(Text({"WINDOWSTYLE=0", "MOUSEEXIT=Yes"}), opt);
  EXPECT_EQ(l.pub.settings.windowStyle, 1);
  EXPECT_TRUE(l.pub.settings.mouseExit);
  // Without that mode, MOUSEEXIT=Yes leaves mouseExit false.
  EXPECT_FALSE(Read(Text({"MOUSEEXIT=Yes"})).pub.settings.mouseExit);
}

TEST(Reader, AnyTextIsReadWithoutACrash) {
  std::vector<std::string> texts;
  std::string junk;
  // A fixed seed gives the same bytes on every run.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    // Linear congruential step; the top byte of each state becomes one character.
    seed = seed * 1103515245 + 12345;
    junk += static_cast<char>(seed >> 24);
  }
  texts.push_back(junk);
  // 3 << 20 characters, three MiB.
  texts.push_back(std::string(3 << 20, 'x'));                       // one long line without CR LF
  // 2 MiB of 0xB6 characters in a text key.
  texts.push_back("NEWPAGE=P\r\nTEXT=" + std::string(2 << 20, '\xB6'));  // a huge script
  std::string deep = "NEWPAGE=P\r\nOBJECTTYPE=20\r\n";
  for (int i = 0; i < 100000; ++i) deep += "GROUPBEGIN\r\nOBJECTTYPE=20\r\n";
  texts.push_back(deep);                                            // blocks that never end
  std::string ends;
  for (int i = 0; i < 100000; ++i) ends += "GROUPEND\r\nCONTAINEREND\r\nMENUEND\r\n";
  texts.push_back(ends);
  std::string menus;
  for (int i = 0; i < 100000; ++i) menus += "MENUBEGIN\r\nMENUNAME=a\r\n";
  texts.push_back(menus);
  // Numbers that overflow or sit at the int limits.
  texts.push_back("NEWPAGE=P\r\nOBJECTTYPE=7\r\nX1=99999999999\r\nY2=-2147483648\r\nW=2147483647\r\n");
  for (const std::string& t : texts) {
    Publication pub;
    ReadResult r = ReadPublicationText(t, pub);
    EXPECT_FALSE(r.loaded);  // no BUILD= line in any of them
  }
  Publication pub;
  // The BUILD line is still found after 100000 groups left open.
  EXPECT_TRUE(ReadPublicationText(deep + "BUILD=1", pub).loaded);  // still inside the blocks
}

}  // namespace
}  // namespace ludora
