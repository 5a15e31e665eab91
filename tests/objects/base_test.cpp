// Object base: building from the publication model, transparency, painting of fill and
// outline, scripts, hints, notifications, holders.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>

#include "object_fixture.h"
#include "objects/kinds/article.h"
#include "objects/kinds/container.h"
#include "objects/kinds/ellipse.h"
#include "objects/kinds/group.h"
#include "objects/kinds/edit_field.h"
#include "objects/kinds/push_button.h"
#include "objects/kinds/rect.h"
#include "objects/kinds/timer.h"

namespace ludora {
namespace {

using test::PageFixture;
using test::Px;

TEST(ObjectBuild, KindsNamesNestingAndPositions) {
  // Each OBJECTTYPE key starts a new object, and the BEGIN/END keys nest the objects that follow.
  // Type 1 builds nothing, so its NAME key renames the push button above it.
  PageFixture f(
      "OBJECTTYPE=3\nNAME=Btn\nX=5\nY=6\nW=50\nH=20\n"
      "OBJECTTYPE=1\nNAME=Ignored\n"  // creates nothing: the keys change the push button
      "OBJECTTYPE=20\nNAME=G\nX=40\nY=30\nGROUPBEGIN\n"
      "OBJECTTYPE=5\nNAME=Inner\nX=10\nY=10\nW=20\nH=20\n"
      "OBJECTTYPE=21\nNAME=Box\nX=30\nY=0\nW=60\nH=40\nCONTAINERBEGIN\nOBJECTTYPE=6\nNAME=Deep\nX=1\nY=2\nW=5\nH=5\nCONTAINEREND\n"
      "GROUPEND\n"
      "OBJECTTYPE=15\nNAME=T\nW=300\nH=300\nOBJECTTYPE=24\nNAME=LA\nOBJECTTYPE=9\nNAME=Ed\n");
  // The push button is found as "ignored" although its model says Ignored, so name lookup ignores
  // case. The same holds for "ed" below.
  auto* btn = f.Obj<TLudoraPushBtn>("ignored");
  ASSERT_NE(btn, nullptr);
  EXPECT_EQ(btn->metaObject()->className(), std::string("ludora::TLudoraPushBtn"));
  EXPECT_EQ(btn->geometry(), QRect(5, 6, 50, 20));
  auto* inner = f.Obj("Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->pos(), QPoint(10, 10));  // relative to its group
  // PageOffset adds up the positions of the holders: the group at (40,30) plus Inner at (10,10)
  // gives (50,40).
  EXPECT_EQ(inner->PageOffset(), QPoint(50, 40));
  EXPECT_NE(qobject_cast<TLudoraGroup*>(inner->parentWidget()), nullptr);
  // Group (40,30), then container (30,0), then Deep (1,2) gives (71,32).
  EXPECT_EQ(f.Obj("Deep")->PageOffset(), QPoint(40 + 30 + 1, 30 + 0 + 2));
  // The group reaches as far as its members.
  EXPECT_EQ(f.Obj("G")->size(), QSize(90, 40));
  // The type 15 object ignores its W and H keys of 300: it is built 32 by 32 and hidden.
  EXPECT_EQ(f.Obj("T")->size(), QSize(32, 32));
  EXPECT_TRUE(f.Obj("T")->isHidden());
  EXPECT_NE(f.Obj<TLudoraLinkedArticle>("LA"), nullptr);
  EXPECT_NE(f.Obj<TLudoraEditField>("ed"), nullptr);
  // Type 1 and type 25 give no object at all.
  EXPECT_EQ(CreateObject(1, nullptr), nullptr);
  EXPECT_EQ(CreateObject(25, nullptr), nullptr);
}

TEST(ObjectBuild, VeryDeepBlocksBuildWithoutRecursion) {
  // Holders stop nesting as windows at the limit; the leaf keeps its place on the page.
  auto check = [](PageFixture& f, int depth) {
    TLudoraObj* leaf = f.Obj("Leaf");
    ASSERT_NE(leaf, nullptr);
    // Each level is at (1,1) in its holder, and the leaf adds its own (1,1). That gives depth+1 on
    // both axes, whether or not the holders nest as windows.
    EXPECT_EQ(leaf->PageOffset(), QPoint(depth + 1, depth + 1));
    int levels = 0;
    // This counts the widget ancestors between the leaf and the page background. The count must
    // stay within kMaxObjectNesting however deep the model goes.
    for (QWidget* w = leaf->parentWidget(); w && w != f.bg.get(); w = w->parentWidget()) ++levels;
    EXPECT_LE(levels, kMaxObjectNesting);
    // The broadcast must also get through the whole tree without failing.
    f.Broadcast(OM_INITIALIZE);
  };
  // As deep as the publication text reader keeps blocks.
  const int kept = static_cast<int>(kMaxBlockNesting);
  std::string text;
  for (int i = 0; i < kept; ++i) text += "OBJECTTYPE=20\nNAME=G" + std::to_string(i) + "\nX=1\nY=1\nGROUPBEGIN\n";
  text += "OBJECTTYPE=5\nNAME=Leaf\nX=1\nY=1\nW=4\nH=4\n";
  for (int i = 0; i < kept; ++i) text += "GROUPEND\n";
  // The reader's own deepest nesting, built from text.
  PageFixture read(text, 100, 100);
  check(read, kept);
  // A model far deeper than the reader makes builds too.
  const int depth = 20000;
  PageFixture made("", 100, 100);
  std::vector<std::unique_ptr<ObjectDesc>> objects;
  // The lambda returns the new object's child list, so the next call nests inside it.
  auto add = [](std::vector<std::unique_ptr<ObjectDesc>>& into, int type, std::string name) {
    auto o = std::make_unique<ObjectDesc>();
    o->type = type;
    o->typeInfo = FindObjectType(type);
    o->Set("Name", PropValue::Text(std::move(name)));
    o->Set("Left", PropValue::Int(1));
    o->Set("Top", PropValue::Int(1));
    into.push_back(std::move(o));
    return &into.back()->children;
  };
  std::vector<std::unique_ptr<ObjectDesc>>* level = &objects;
  // 20000 groups (type 20), each one inside the one before. This tree is built straight from the
  // model, which skips the text reader and its nesting limit.
  for (int i = 0; i < depth; ++i) level = add(*level, 20, "G" + std::to_string(i));
  add(*level, 5, "Leaf");
  BuildObjects(objects, made.bg.get(), &made.host);
  check(made, depth);
}

TEST(ObjectBase, IsTransparentRule) {
  test::EnsureQtApp();
  struct Case {
    int pattern;
    bool transparent;
    bool expected;
  } cases[] = {{0, false, false}, {0, true, false}, {1, false, true}, {1, true, true}, {2, false, false},
               {2, true, true},   {48, true, true}};
  for (const Case& c : cases) {
    TLudoraRect r(nullptr);
    r.SetFillPattern(c.pattern);
    r.SetTransparent(c.transparent);
    EXPECT_EQ(r.IsTransparent(), c.expected) << c.pattern << " " << c.transparent;
  }
  TLudoraGroup g(nullptr);
  // Groups and ellipses are transparent without any setting.
  EXPECT_TRUE(g.IsTransparent());
  TLudoraCircle e(nullptr);
  EXPECT_TRUE(e.IsTransparent());
}

TEST(ObjectPaint, PatternTilesAlignWithThePageInkAndLight) {
  // Two rectangles side by side inside a group; the page is green.
  PageFixture f(
      "OBJECTTYPE=5\nNAME=A\nX=3\nY=5\nW=20\nH=20\nLINEWIDTH=0\nFILLCOLOR=255\nFILLPATTERN=18\n"
      "OBJECTTYPE=20\nNAME=G\nX=23\nY=5\nGROUPBEGIN\n"
      "OBJECTTYPE=5\nNAME=B\nX=0\nY=0\nW=20\nH=20\nLINEWIDTH=0\nFILLCOLOR=255\nFILLPATTERN=18\nFILLMODE=Yes\n"
      "GROUPEND\n",
      60, 40, 0x00FF00);
  const QImage img = f.Render();
  const auto& rows = PatternTileRows(18);
  for (int y = 5; y < 25; ++y) {
    for (int x = 3; x < 43; ++x) {
      // The tile is indexed by page coordinates, not by each rectangle's own. A cleared bit is
      // ink. For example, at x=23 the bit tested is 0x80>>7. Since B starts at page x 23, its
      // tiles continue A's.
      const bool ink = !(rows[static_cast<std::size_t>(y % 8)] & (0x80 >> (x % 8)));
      const bool transparent = x >= 23;
      // FILLCOLOR=255 is drawn as 0xFF0000, so the low byte of a colour value is red. The light
      // pixels are white in A; B has FILLMODE=Yes and shows the green page.
      const QRgb expected = ink ? 0xFF0000u : transparent ? 0x00FF00u : 0xFFFFFFu;
      ASSERT_EQ(Px(img, x, y), expected) << x << "," << y;
    }
  }
}

TEST(ObjectPaint, OutlinesByStyleAndWidth) {
  PageFixture f(
      // 3 wide dashed, plain renderer: a solid inside frame.
      "OBJECTTYPE=5\nNAME=Dash\nX=0\nY=0\nW=20\nH=20\nLINEWIDTH=3\nLINESTYLE=1\nLINECOLOR=0\nFILLCOLOR=16777215\n"
      // clear outline: the fill keeps the whole rectangle.
      "OBJECTTYPE=5\nNAME=Clear\nX=30\nY=0\nW=20\nH=20\nLINEWIDTH=2\nLINESTYLE=7\nFILLCOLOR=255\n"
      // raised 2 wide, line colour blue.
      "OBJECTTYPE=5\nNAME=Raised\nX=60\nY=0\nW=20\nH=20\nLINEWIDTH=2\nLINESTYLE=5\nLINECOLOR=16711680\nFILLCOLOR=65280\n"
      // one pixel solid.
      "OBJECTTYPE=5\nNAME=One\nX=90\nY=0\nW=20\nH=20\nLINEWIDTH=1\nLINECOLOR=0\nFILLCOLOR=16777215\n",
      120, 30, 0x808080);
  // The plain renderer draws the 3-wide dashed line as a solid band. The smooth renderer is
  // switched back on after this render, because later renders expect it.
  SetSmoothRenderer(false);
  QImage img = f.Render();
  SetSmoothRenderer(true);
  for (int i = 0; i < 20; ++i) {
    for (int d : {0, 1, 2}) {
      EXPECT_EQ(Px(img, i, d), 0u) << "dash top " << i;
      EXPECT_EQ(Px(img, d, i), 0u) << "dash left " << i;
      EXPECT_EQ(Px(img, i, 19 - d), 0u) << "dash bottom " << i;
    }
  }
  // Inside the 3-pixel frame, the white fill shows.
  EXPECT_EQ(Px(img, 3, 3), 0xFFFFFFu);
  // A clear outline leaves its band to the fill: corners and centre are all red.
  for (QPoint p : {QPoint(30, 0), QPoint(49, 19), QPoint(40, 10)}) EXPECT_EQ(Px(img, p.x(), p.y()), 0xFF0000u);
  // Raised: white top and left, line colour bottom and right, blended corners.
  EXPECT_EQ(Px(img, 65, 0), 0xFFFFFFu);
  EXPECT_EQ(Px(img, 60, 5), 0xFFFFFFu);
  EXPECT_EQ(Px(img, 65, 19), 0x0000FFu);
  EXPECT_EQ(Px(img, 79, 5), 0x0000FFu);
  // The top-right corner blends white with blue, since LINECOLOR 16711680 is drawn as 0x0000FF.
  EXPECT_EQ(Px(img, 79, 0), 0x7F7FFFu);
  EXPECT_EQ(Px(img, 70, 10), 0x00FF00u);
  // The 1-wide outline is column 90, column 109 and row 19. Row 18 is already fill.
  EXPECT_EQ(Px(img, 90, 10), 0u);
  EXPECT_EQ(Px(img, 109, 10), 0u);
  EXPECT_EQ(Px(img, 100, 19), 0u);
  EXPECT_EQ(Px(img, 100, 18), 0xFFFFFFu);

  // The smooth renderer keeps the dashes: some pixels of the top edge are not ink.
  img = f.Render();
  int gaps = 0;
  // Pixels of row 1 that are not black count as gaps between dashes.
  for (int i = 0; i < 20; ++i) gaps += Px(img, i, 1) != 0u;
  EXPECT_GT(gaps, 0);
  // A transition that hides outlines paints the fill over them.
  f.host.hideOutlines = true;
  img = f.Render();
  // With hideOutlines set on the host, the fill also covers the outline's pixel at the corner.
  EXPECT_EQ(Px(img, 0, 0), 0xFFFFFFu);
}

TEST(ObjectPaint, TransparentShapesShowThePageAndObjectsBeneath) {
  PageFixture f(
      "OBJECTTYPE=5\nNAME=Under\nX=0\nY=0\nW=40\nH=40\nLINEWIDTH=0\nFILLCOLOR=255\n"
      "OBJECTTYPE=6\nNAME=Ell\nX=10\nY=10\nW=40\nH=40\nLINEWIDTH=0\nFILLCOLOR=16711680\n"
      "OBJECTTYPE=5\nNAME=Hollow\nX=60\nY=0\nW=20\nH=20\nLINEWIDTH=1\nFILLPATTERN=1\n",
      100, 60, 0x00FF00);
  const QImage img = f.Render();
  // (11,11) is inside the ellipse's bounds but outside its curve.
  EXPECT_EQ(Px(img, 11, 11), 0xFF0000u);  // the ellipse's corner shows the red rectangle
  EXPECT_EQ(Px(img, 48, 48), 0x00FF00u);  // and the page
  EXPECT_EQ(Px(img, 30, 30), 0x0000FFu);  // its inside is blue
  EXPECT_EQ(Px(img, 70, 10), 0x00FF00u);  // a hollow rectangle shows the page
  // Column 60 is the hollow rectangle's 1-pixel outline.
  EXPECT_EQ(Px(img, 60, 10), 0u);
}

TEST(ObjectScripts, ImmediateAndPostedRunsAndEnterExit) {
  PageFixture f(
      "OBJECTTYPE=4\nNAME=Pic\nW=10\nH=10\nOBJACTION=SetVar \"[Clicked]\" \"1\"\n"
      "OBJENTERACTION=SetVar \"[In]\" \"[In]x\"\nOBJEXITACTION=SetVar \"[In]\" \"[In]o\"\n");
  auto* pic = f.Obj("Pic");
  // kObjRunAtOnce runs the script inside the call, so the variable is set before the next line.
  pic->RunObjectScript("SetVar \"[Now]\" \"yes\"", 1, kObjRunAtOnce);
  EXPECT_EQ(f.host.Var("Now"), "yes");
  test::Mouse(pic, QEvent::MouseButtonPress, QPoint(5, 5));
  test::Mouse(pic, QEvent::MouseButtonRelease, QPoint(5, 5));
  EXPECT_EQ(f.host.Var("Clicked"), "");  // posted: runs after the mouse message
  // The click's script waits in the host's posted count. Processing events runs it and brings the
  // count back to 0.
  EXPECT_EQ(f.host.posted, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Clicked"), "1");
  EXPECT_EQ(f.host.posted, 0);
  EXPECT_EQ(f.host.runs.back().kind, 1);
  EXPECT_EQ(f.host.runs.back().flags, 0);
  EXPECT_EQ(f.host.runs.back().type, 4);
  EXPECT_EQ(f.host.runs.back().sender, "Pic");
  // Enter and exit alternate, however often the window system repeats them.
  pic->MouseEnter();
  pic->MouseEnter();
  pic->MouseLeave();
  pic->MouseLeave();
  pic->MouseEnter();
  // A repeated enter or leave does nothing. Enter, enter, leave, leave, enter gives only x, o, x.
  EXPECT_EQ(f.host.Var("In"), "xox");
  EXPECT_EQ(f.host.runs.back().flags, kObjRunAtOnce);
  // Not while the publication starts.
  pic->MouseLeave();
  f.host.starting = true;
  pic->MouseEnter();
  // While the host is starting, the leave script still runs but the enter script does not.
  EXPECT_EQ(f.host.Var("In"), "xoxo");
}

TEST(ObjectText, CaptionsAndHintsWithVariables) {
  PageFixture f("OBJECTTYPE=3\nNAME=B\nW=10\nH=10\nHINT=Score: [Score]\n");
  f.host.SetVar("Name", "Tom & Jerry");
  // Variables are replaced, a literal & is doubled so it is not taken as a mnemonic, and ^ becomes
  // the mnemonic &.
  EXPECT_EQ(PrepareCaption("[Name] ^Quit", &f.host.vars()), "Tom && Jerry &Quit");
  EXPECT_EQ(PrepareCaption("a&b", nullptr), "a&&b");
  auto* b = f.Obj("B");
  f.host.SetVar("Score", "12");
  // ShownHint replaces the variables on each call, while Hint keeps the raw text.
  EXPECT_EQ(b->ShownHint(), "Score: 12");
  f.host.SetVar("Score", "13");
  EXPECT_EQ(b->ShownHint(), "Score: 13");
  EXPECT_EQ(b->Hint(), "Score: [Score]");
}

TEST(ObjectHolders, ContainerMarginsAnchorsAndSizeAction) {
  PageFixture f(
      "OBJECTTYPE=21\nNAME=Box\nX=0\nY=0\nW=100\nH=80\nLINEWIDTH=2\nHMARGIN=5\nVMARGIN=3\n"
      "OBJACTION=SetVar \"[Sized]\" \"[Sized]+\"\nCONTAINERBEGIN\n"
      "OBJECTTYPE=5\nNAME=Top\nH=10\nANCHOR=1\nOBJECTTYPE=5\nNAME=Fill\nANCHOR=5\nCONTAINEREND\n");
  auto* box = f.Obj<TLudoraContainer>("Box");
  // The client area is inset by line width plus margin: 2+5=7 across and 2+3=5 down. That leaves
  // 100-14=86 by 80-10=70.
  EXPECT_EQ(box->ClientArea(), QRect(7, 5, 86, 70));
  EXPECT_EQ(f.Obj("Top")->geometry(), QRect(7, 5, 86, 10));
  // Top takes a 10-high band at the top, and Fill takes what is left below it: y 15, height 60.
  EXPECT_EQ(f.Obj("Fill")->geometry(), QRect(7, 15, 86, 60));
  f.bg->show();
  f.Broadcast(OM_INITIALIZE);
  // Resizing to the recorded size runs no size script. Only a real change does, with a run of kind
  // 5.
  box->resize(100, 80);  // its recorded size: no script
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Sized"), "");
  box->resize(120, 80);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Sized"), "+");
  ASSERT_FALSE(f.host.runs.empty());
  EXPECT_EQ(f.host.runs.back().kind, 5);
  // Fill follows the new client width: 120-14=106.
  EXPECT_EQ(f.Obj("Fill")->width(), 106);
  // Disabling a holder disables what it holds.
  box->SetEnabledState(false);
  EXPECT_FALSE(f.Obj("Top")->EnabledState());
}

TEST(ObjectPage, BroadcastMasterPageHotKeysAndFocus) {
  PageFixture f("OBJECTTYPE=3\nNAME=Go\nW=10\nH=10\nKEY=16455\nOBJACTION=SetVar \"[Go]\" \"1\"\n");
  PageFixture master(
      "OBJECTTYPE=3\nNAME=Home\nW=10\nH=10\nKEY=72\nOBJACTION=SetVar \"[Home]\" \"1\"\n"
      "OBJECTTYPE=15\nNAME=Clock\nINTERVAL=50\n"
      "OBJECTTYPE=5\nNAME=Host\nW=10\nH=10\n");
  f.bg->SetMasterPage(master.bg.get());
  // By default a name lookup also searches the master page and ignores case. Passing false keeps
  // the lookup to the page itself.
  EXPECT_EQ(FindObjectByName(f.bg.get(), "HOME"), master.Obj("Home"));
  EXPECT_EQ(FindObjectByName(f.bg.get(), "home", false), nullptr);
  // Ctrl+G (0x4000 | 'G'), then H from the master page.
  EXPECT_EQ(ShortcutFromKey(Qt::Key_G, Qt::ControlModifier), 16455);
  // HandleHotKey reports whether an object took the key. The object's script is only posted, and
  // runs when events are processed.
  EXPECT_TRUE(HandleHotKey(f.bg.get(), 16455));
  EXPECT_TRUE(HandleHotKey(f.bg.get(), 72));
  EXPECT_FALSE(HandleHotKey(f.bg.get(), 73));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Go"), "1");
  EXPECT_EQ(master.host.Var("Home"), "1");
  // A disabled object does not take its key.
  f.Obj("Go")->SetEnabledState(false);
  EXPECT_FALSE(HandleHotKey(f.bg.get(), 16455));

  auto* clock = master.Obj<TLudoraTimer>("Clock");
  // Showing the page starts the master page's timer.
  f.Broadcast(OM_PAGESHOWN, 0);
  EXPECT_TRUE(clock->Running());
  f.bg->SetShowMasterPage(false);
  f.Broadcast(OM_PAGEEXIT);
  // With the master page hidden, page exit does not reach its timer. Shown again, the same
  // broadcast stops it.
  EXPECT_TRUE(clock->Running());  // only the master page's rectangles hear of it
  f.bg->SetShowMasterPage(true);
  f.Broadcast(OM_PAGEEXIT);
  EXPECT_FALSE(clock->Running());

  EXPECT_EQ(FocusedObjectName(), "");
}

TEST(ObjectPage, PageLevelAnchorsFollowThePublicationArea) {
  PageFixture f(
      "OBJECTTYPE=5\nNAME=Top\nX=5\nY=5\nW=20\nH=10\nANCHOR=1\n"
      "OBJECTTYPE=5\nNAME=Right\nX=5\nY=5\nW=30\nH=10\nANCHOR=4\n"
      "OBJECTTYPE=21\nNAME=Box\nX=5\nY=5\nW=10\nH=10\nLINEWIDTH=0\nANCHOR=5\nCONTAINERBEGIN\n"
      "OBJECTTYPE=5\nNAME=In\nH=4\nANCHOR=2\nCONTAINEREND\n"
      "OBJECTTYPE=5\nNAME=Free\nX=7\nY=8\nW=9\nH=10\n",
      200, 150);
  struct Want {
    const char* name;
    QRect built, realigned;
  } wants[] = {
      {"Top", {0, 0, 200, 10}, {20, 10, 100, 10}},
      {"Right", {170, 10, 30, 140}, {90, 20, 30, 70}},
      {"Box", {0, 10, 170, 140}, {20, 20, 70, 70}},
      {"In", {0, 136, 170, 4}, {0, 66, 70, 4}},  // inside the container, which follows
      {"Free", {7, 8, 9, 10}, {7, 8, 9, 10}},
  };
  // On the 200 by 150 page, Top takes the top band and Right the right band below it. Box fills
  // the rest, and In takes the bottom band of Box: y 140-4=136.
  for (const Want& w : wants) EXPECT_EQ(f.Obj(w.name)->geometry(), w.built) << w.name;
  f.bg->show();
  // Anchored objects realign inside (20,10,100,80). For example, Right goes to x=20+100-30=90 and
  // Box fills 70 by 70. Free keeps its place.
  f.bg->SetPublicationArea(QRect(20, 10, 100, 80));
  for (const Want& w : wants) EXPECT_EQ(f.Obj(w.name)->geometry(), w.realigned) << w.name;
  f.bg->hide();
}

TEST(ObjectPage, FocusGoesToTheFirstObjectThatTakesIt) {
  PageFixture f(
      "OBJECTTYPE=3\nNAME=Late\nX=0\nW=10\nH=10\nTABORDER=3\n"
      "OBJECTTYPE=3\nNAME=Hidden\nX=10\nW=10\nH=10\nTABORDER=0\nVISIBLE=No\n"
      "OBJECTTYPE=5\nNAME=Shape\nX=20\nW=10\nH=10\nTABORDER=0\n"
      "OBJECTTYPE=3\nNAME=First\nX=30\nW=10\nH=10\nTABORDER=1\n"
      "OBJECTTYPE=21\nNAME=Box\nX=40\nW=30\nH=30\nTABORDER=2\nCONTAINERBEGIN\n"
      "OBJECTTYPE=3\nNAME=Inner\nW=10\nH=10\nCONTAINEREND\n"
      "OBJECTTYPE=3\nNAME=Away\nX=500\nW=10\nH=10\nTABORDER=0\n",
      200, 100);
  f.host.marquee = true;
  f.Broadcast(OM_INITIALIZE);
  f.bg->show();
  // In tab order, skipping what is hidden, off the page or never a tab stop.
  const std::pair<const char*, const char*> steps[] = {{"", "First"}, {"First", "Inner"}, {"Box", "Late"}, {"Late", ""}};
  for (auto [disable, want] : steps) {
    if (*disable) f.Obj(disable)->SetEnabledState(false);
    EXPECT_EQ(FocusFirstObject(f.bg.get()), *want != 0) << disable;
    if (*want) {
      EXPECT_EQ(f.bg->focusWidget(), f.Obj(want)) << want;
    }
  }
  f.bg->hide();
}

TEST(ObjectPage, PaintToDCPaintsChildrenAtTheirPlaces) {
  PageFixture f(
      "OBJECTTYPE=21\nNAME=Box\nX=10\nY=10\nW=30\nH=30\nLINEWIDTH=0\nFILLCOLOR=16777215\nCONTAINERBEGIN\n"
      "OBJECTTYPE=5\nNAME=In\nX=5\nY=5\nW=10\nH=10\nLINEWIDTH=0\nFILLCOLOR=255\nCONTAINEREND\n");
  QImage img(50, 50, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  // The box is painted with its top-left at (2,3), and In at (5,5) inside it. In therefore covers
  // (7,8) to (16,17).
  f.Obj("Box")->PaintToDC(p, QPoint(2, 3));
  p.end();
  EXPECT_EQ(Px(img, 2, 3), 0xFFFFFFu);
  EXPECT_EQ(Px(img, 7, 8), 0xFF0000u);
  EXPECT_EQ(Px(img, 16, 17), 0xFF0000u);
  EXPECT_EQ(Px(img, 17, 18), 0xFFFFFFu);
  // Pixels outside the box keep the black the image was filled with.
  EXPECT_EQ(Px(img, 1, 3), 0u);
}

}  // namespace
}  // namespace ludora
