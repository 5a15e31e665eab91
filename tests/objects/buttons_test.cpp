// Push buttons, check boxes and radio buttons: the press and release logic, pictures, bindings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include "common/test_util.h"
#include "object_fixture.h"
#include "objects/kinds/check_box.h"
#include "objects/kinds/push_button.h"
#include "objects/kinds/radio_button.h"

namespace ludora {
namespace {

using test::Mouse;
using test::PageFixture;
using test::Px;

// The press, move and release sequence decides the click. State is 1 while the left button is held
// with the pointer inside, and 0 once the held pointer moves out. A release outside leaves N
// empty. OBJACTION appends "+" to N on each click, so N's length counts the clicks.
TEST(PushButton, PressMoveAndReleaseDecideTheClick) {
  PageFixture f(
      "OBJECTTYPE=3\nNAME=B\nX=10\nY=10\nW=60\nH=30\nTEXT=Go\nOBJACTION=SetVar \"[N]\" \"[N]+\"\n"
      "OBJRACTION=SetVar \"[R]\" \"r\"\n");
  auto* b = f.Obj<TLudoraPushBtn>("B");
  // Press, leave, release outside: no script, up again.
  Mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
  EXPECT_EQ(b->State(), 1);
  Mouse(b, QEvent::MouseMove, QPoint(100, 5), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(b->State(), 0);
  Mouse(b, QEvent::MouseMove, QPoint(6, 5), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(b->State(), 1);
  Mouse(b, QEvent::MouseMove, QPoint(100, 5), Qt::NoButton, Qt::LeftButton);
  Mouse(b, QEvent::MouseButtonRelease, QPoint(100, 5));
  // Pending events are handled before N is read, so any script queued by the release has had its
  // chance to run.
  QCoreApplication::processEvents();
  EXPECT_EQ(b->State(), 0);
  EXPECT_EQ(f.host.Var("N"), "");
  // A release inside clicks.
  Mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
  // A press and release both at (5, 5) is one click, so N goes from "" to "+".
  Mouse(b, QEvent::MouseButtonRelease, QPoint(5, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("N"), "+");
  // Right click runs its own script only.
  Mouse(b, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
  Mouse(b, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("R"), "r");
  // The last recorded run has kind 2, the right-click script. N still being "+" shows the
  // left-click script did not run as well.
  EXPECT_EQ(f.host.runs.back().kind, 2);
  EXPECT_EQ(f.host.Var("N"), "+");
  // Disabled: nothing.
  b->SetEnabledState(false);
  Mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
  Mouse(b, QEvent::MouseButtonRelease, QPoint(5, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("N"), "+");
}

// With host.marquee set and after OM_INITIALIZE, the button takes tab focus. HotKeyPressed then
// runs OBJACTION once, so K goes from "" to "k", and leaves State at 0.
TEST(PushButton, KeyboardClicksWithTheMarquee) {
  PageFixture f("OBJECTTYPE=3\nNAME=B\nW=60\nH=30\nOBJACTION=SetVar \"[K]\" \"[K]k\"\n");
  f.host.marquee = true;
  f.Broadcast(OM_INITIALIZE);
  auto* b = f.Obj<TLudoraPushBtn>("B");
  EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
  b->HotKeyPressed();
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("K"), "k");
  EXPECT_EQ(b->State(), 0);
}

// Before each test the fixture writes three files into a temporary directory: a three-frame strip,
// a plain yellow 20 x 20 up picture, and broken.png, which holds a PNG signature followed by junk.
class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureQtApp();
    // A strip of three 30 x 20 frames: red, green, blue, each with a white corner pixel at the
    // bottom left (the automatic transparent colour).
    QImage strip(90, 20, QImage::Format_RGB32);
    for (int i = 0; i < 3; ++i)
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) strip.setPixel(i * 30 + x, y, i == 0 ? 0xFF0000 : i == 1 ? 0x00FF00 : 0x0000FF);
    // Pixel (0, 19) is the bottom-left corner of the whole strip and of the first frame.
    strip.setPixel(0, 19, 0xFFFFFF);
    strip.setPixel(1, 19, 0xFFFFFF);
    ASSERT_TRUE(strip.save(QString::fromStdString(dir.file("strip.png"))));
    QImage up(20, 20, QImage::Format_RGB32);
    up.fill(0xFFFF00);
    ASSERT_TRUE(up.save(QString::fromStdString(dir.file("up.png"))));
    test::WriteFileBytes(dir.file("broken.png"), "\x89PNG\r\n\x1a\nrubbish");
  }
  test::TempDir dir;
};

// With IMAGESTYLE=1 the library strip is cut into thirds of 30 x 20. State 0 takes x 0, state 2
// takes x 30 and state 1 takes x 60, so the strip's order is up, state 2, then state 1.
TEST_F(PictureFiles, LibraryStripShowsOneThirdByState) {
  PageFixture f("OBJECTTYPE=3\nNAME=B\nX=0\nY=0\nW=40\nH=30\nLINEWIDTH=0\nBEVELWIDTH=0\nIMAGESTYLE=1\nLIBIMAGE=" +
                    dir.file("strip.png") + "\n",
                60, 40, 0x808080);
  auto* b = f.Obj<TLudoraPushBtn>("B");
  QRect src;
  const QImage strip = b->StatePicture(0, &src);
  ASSERT_FALSE(strip.isNull());
  EXPECT_EQ(src, QRect(0, 0, 30, 20));
  b->StatePicture(2, &src);
  EXPECT_EQ(src, QRect(30, 0, 30, 20));
  b->StatePicture(1, &src);
  EXPECT_EQ(src, QRect(60, 0, 30, 20));
  // Up: the red frame centred (5, 5); its bottom-left pixel is see-through (the fill shows).
  QImage img = f.Render();
  EXPECT_EQ(Px(img, 20, 10), 0xFF0000u);
  EXPECT_NE(Px(img, 5, 24), 0xFFFFFFu);
  EXPECT_NE(Px(img, 5, 24), 0xFF0000u);
  // The mouse over it shows the green frame.
  b->MouseEnter();
  img = f.Render();
  EXPECT_EQ(Px(img, 20, 10), 0x00FF00u);
  b->MouseLeave();
  EXPECT_EQ(b->State(), 0);
}

TEST_F(PictureFiles, IndividualWithOnlyUpPictureAndBrokenFiles) {
  // Each OBJECTTYPE line starts a new object, so this page holds B and Bad. B has only an up
  // picture. Bad has an unreadable up picture, a missing down picture and a caption.
  PageFixture f("OBJECTTYPE=3\nNAME=B\nW=40\nH=30\nIMAGESTYLE=2\nUPIMAGE=" + dir.file("up.png") +
                "\nUPTRANSCOLOR=536870911\nOBJECTTYPE=3\nNAME=Bad\nW=40\nH=30\nIMAGESTYLE=2\nUPIMAGE=" +
                dir.file("broken.png") + "\nDOWNIMAGE=" + dir.file("missing.png") + "\nTEXT=Still\n");
  auto* b = f.Obj<TLudoraPushBtn>("B");
  // States 0, 1 and 2 all yield B's yellow up picture, and its bottom-left pixel keeps its colour.
  for (int s : {0, 1, 2}) {
    const QImage img = b->StatePicture(s, nullptr);
    ASSERT_FALSE(img.isNull()) << s;
    EXPECT_EQ(img.pixel(0, 19) & 0xFFFFFF, 0xFFFF00u) << s;  // 0x1FFFFFFF: nothing transparent
  }
  auto* bad = f.Obj<TLudoraPushBtn>("Bad");
  // Bad gets a null picture, yet the page still renders.
  EXPECT_TRUE(bad->StatePicture(0, nullptr).isNull());
  f.Render();  // paints the caption, no crash
  EXPECT_EQ(f.Obj<TLudoraPushBtn>("B")->ImageStyle(), 2);
}

// VARNAME=Opt is stored as "[Opt]". On OM_INITIALIZE, INITSTATE=1 sets State to 1 and writes
// "Checked" to Opt. The table then fixes which values of Opt read as checked.
TEST(CheckBox, FollowsItsVariableByTruthWords) {
  PageFixture f("OBJECTTYPE=12\nNAME=C\nW=100\nH=20\nTEXT=Check\nVARNAME=Opt\nINITSTATE=1\n");
  auto* c = f.Obj<TLudoraCheckBox>("C");
  EXPECT_EQ(c->VarName(), "[Opt]");
  f.Broadcast(OM_INITIALIZE);
  EXPECT_EQ(c->State(), 1);
  EXPECT_EQ(f.host.Var("Opt"), "Checked");
  struct Case {
    const char* value;
    int state;
  } cases[] = {{"yes", 1}, {"", 0}, {"1", 1}, {"no", 0}, {"OK+3", 1}, {"true love", 0}, {"T", 1}};
  for (const Case& k : cases) {
    f.host.SetVar("Opt", k.value);
    EXPECT_EQ(c->State(), k.state) << k.value;
  }
  // Clicking toggles and writes the variable.
  f.host.SetVar("Opt", "");
  Mouse(c, QEvent::MouseButtonPress, QPoint(3, 3));
  EXPECT_EQ(c->State(), 2);  // pressing
  Mouse(c, QEvent::MouseButtonRelease, QPoint(3, 3));
  EXPECT_EQ(c->State(), 1);
  EXPECT_EQ(f.host.Var("Opt"), "Checked");
  EXPECT_TRUE(c->IsTransparent());
}

// A and B share one variable, Pick; A names it bare and B names it in brackets. A's INITSTATE=1
// makes Pick "A" on initialize. Clicking B writes "B" and clears A.
TEST(RadioButton, GroupThroughOneVariable) {
  PageFixture f(
      "OBJECTTYPE=13\nNAME=A\nX=0\nY=0\nW=60\nH=20\nTEXT=A\nVARNAME=Pick\nINITSTATE=1\n"
      "OBJACTION=SetVar \"[Clicks]\" \"[Clicks]a\"\n"
      "OBJECTTYPE=13\nNAME=B\nX=0\nY=30\nW=60\nH=20\nTEXT=B\nVARNAME=[Pick]\n");
  auto* a = f.Obj<TLudoraRadioBtn>("A");
  auto* b = f.Obj<TLudoraRadioBtn>("B");
  f.Broadcast(OM_INITIALIZE);
  EXPECT_EQ(f.host.Var("Pick"), "A");
  EXPECT_EQ(a->State(), 1);
  EXPECT_EQ(b->State(), 0);
  Mouse(b, QEvent::MouseButtonPress, QPoint(3, 3));
  Mouse(b, QEvent::MouseButtonRelease, QPoint(3, 3));
  EXPECT_EQ(f.host.Var("Pick"), "B");
  EXPECT_EQ(a->State(), 0);
  EXPECT_EQ(b->State(), 1);
  // The lowercase "a" still selects A, so the match against Pick ignores case.
  f.host.SetVar("Pick", "a");
  EXPECT_EQ(a->State(), 1);
  EXPECT_EQ(b->State(), 0);
  // Clicking the selected one again runs nothing.
  Mouse(a, QEvent::MouseButtonPress, QPoint(3, 3));
  Mouse(a, QEvent::MouseButtonRelease, QPoint(3, 3));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Clicks"), "");
}

TEST(CheckBox, AutoSizeFromCaption) {
  // This page holds C and E, two auto-sized check boxes with no caption, and R, a radio button
  // with a caption and ALIGN=2. All three start at 300 x 300.
  PageFixture f("OBJECTTYPE=12\nNAME=C\nW=300\nH=300\nAUTOSIZE=Yes\nOBJECTTYPE=12\nNAME=E\nW=300\nH=300\nAUTOSIZE=Yes\n"
                "OBJECTTYPE=13\nNAME=R\nW=300\nH=300\nTEXT=Wide caption\nALIGN=2\nAUTOSIZE=Yes\n");
  auto* c = f.Obj<TLudoraCheckBox>("C");
  const QFontMetrics fm(c->ObjFont());
  // C's width comes out as max(13, 13 + 3) = 16.
  EXPECT_EQ(c->width(), std::max(13, 13 + 3));
  EXPECT_EQ(c->height(), std::max(13, fm.boundingRect(QLatin1Char('X')).height() + 3));
  auto* r = f.Obj<TLudoraRadioBtn>("R");
  const QSize t = fm.size(Qt::TextShowMnemonic | Qt::TextSingleLine, "Wide caption");
  // R's size follows its caption: the text width + 3 across, and the text height + 17 + 3 down.
  EXPECT_EQ(r->size(), QSize(t.width() + 3, t.height() + 17 + 3));
}

}  // namespace
}  // namespace ludora
