// The object commands in a real main window, offscreen: the frames of a HideObject with an
// effect, the pause of the object timers around it, and the plain state change of an object of
// a page that is not shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <optional>
#include <vector>

#include "app/commands/objects.h"
#include "app/form_fixture.h"
#include "app/object_lookup.h"
#include "app/page_navigator.h"
#include "app/work_form.h"
#include "common/qt_app.h"
#include "common/test_util.h"
#include "objects/kinds/timer.h"
#include "pages/qt/background.h"
#include "pages/source_form.h"
#include "startup/container_writer.h"

using namespace ludora;

namespace {

// Builds a two-page publication and drives object commands through RunAction in an opened window.
// The fixture opens kSource in SetUp and destroys the window before the base TearDown clears the
// environment. The effect tests replace effectHooks so that sleep returns at once and every frame
// is captured. The argument test calls the parsers directly. Page one's PAGECOLOR is the navy
// QColor(0, 0, 128) seen in the frames, behind the red Rouge at 20,20, 40 by 30, and a 50 ms
// timer; page two holds Ailleurs.
constexpr char kSource[] = R"(TITLE=Test
BUILD=1
SCREENWIDTH=160
SCREENHEIGHT=120
NEWPAGE=Un
PAGECOLOR=8388608
OBJECTTYPE=5
NAME=Rouge
X=20
Y=20
W=40
H=30
FILLCOLOR=255
LINEWIDTH=0
OBJECTTYPE=15
NAME=Minuteur
INTERVAL=50
NEWPAGE=Deux
OBJECTTYPE=5
NAME=Ailleurs
X=5
Y=5
W=10
H=10
)";

class ObjectCommandsTest : public test::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    form_ = OpenForm(kSource);
  }
  void TearDown() override {
    form_.reset();
    FormTest::TearDown();
  }

  std::unique_ptr<TWorkForm> form_;
};

// shown runs at each frame and ORs in Running(), so timerRanDuringEffect stays false only if the
// timer was stopped at every frame; it must be running again afterwards.
TEST_F(ObjectCommandsTest, HideWithEffectDrawsFramesOverTheObjectAndPausesTimers) {
  auto* timer = qobject_cast<TLudoraTimer*>(form_->objectLookup().FindObject("Minuteur"));
  ASSERT_NE(timer, nullptr);
  ASSERT_TRUE(timer->Running());
  std::vector<QImage> frames;
  bool timerRanDuringEffect = false;
  ObjectCommands& objects = form_->objectCommands();
  // A sleep that returns at once lets the effect draw all its frames without waiting.
  objects.effectHooks.sleep = [](int) {};
  objects.effectHooks.shown = [&](const QImage& frame, int) {
    frames.push_back(frame.copy());
    timerRanDuringEffect |= timer->Running();
  };
  form_->RunAction("HideObject \"Rouge\" \"Wipe Right\" \"5\"", "", 0, 0);

  ASSERT_GE(frames.size(), 2u);
  EXPECT_FALSE(timerRanDuringEffect);
  EXPECT_TRUE(timer->Running());
  // Frames have the object's size; the page's navy comes in from the left edge.
  const QImage& middle = frames[frames.size() / 2];
  EXPECT_EQ(middle.size(), QSize(40, 30));
  EXPECT_EQ(middle.pixelColor(0, 15), QColor(0, 0, 128));
  EXPECT_EQ(middle.pixelColor(39, 15), QColor(255, 0, 0));
  EXPECT_EQ(frames.front().pixelColor(39, 15), QColor(255, 0, 0));
  EXPECT_EQ(frames.back().pixelColor(39, 15), QColor(0, 0, 128));

  // Afterwards the page shows itself without the object.
  TLudoraObj* red = form_->objectLookup().FindObject("Rouge");
  EXPECT_FALSE(red->VisibleState());
  QImage page = form_->navigator().current()->grab().toImage();
  // Pixel 40,35 lies inside the object's old rectangle, x 20 to 59 and y 20 to 49, so the page's
  // own colour must show there now.
  EXPECT_EQ(page.pixelColor(40, 35), QColor(0, 0, 128));
}

// An object on a page that is not shown is only marked hidden: no frame is drawn, Locate finds it
// on page 2 from a lower-case name, and the page built later shows it hidden.
TEST_F(ObjectCommandsTest, ObjectOfAnotherPageOnlyChangesState) {
  int frames = 0;
  form_->objectCommands().effectHooks.shown = [&](const QImage&, int) { ++frames; };
  form_->RunAction("HideObject \"Ailleurs\" \"Fade\" \"0\"", "", 0, 0);
  ObjectPlace place = form_->objectLookup().Locate("ailleurs");
  ASSERT_NE(place.object, nullptr);
  EXPECT_EQ(place.page, 2);
  EXPECT_FALSE(place.object->VisibleState());
  EXPECT_EQ(frames, 0);
  // Shown later, its page shows it hidden.
  form_->ChangePage(2, false);
  Settle(100);
  EXPECT_TRUE(place.object->isHidden());
}

}  // namespace

namespace {

// Colour names with or without the cl prefix and R,G,B triples with spaces give values with red in
// the low byte. System colours such as BtnFace get 0xFF in the high byte. Unknown names,
// components above 255 or below 0, the wrong count of components and empty text give no value.
// Charsets are taken by name or by number.
TEST(ObjectCommandArguments, ColoursAndCharacterSets) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> colour;
  } cases[] = {
      {"Red", 0x0000FFu},          {"navy", 0x800000u},       {"clLime", 0x00FF00u},
      {"BtnFace", 0xFF00000Fu},    {"InfoBk", 0xFF000018u},   {" 255, 128 ,0 ", 0x0080FFu},
      {"Rouge", std::nullopt},     {"300,0,0", std::nullopt}, {"1,2", std::nullopt},
      {"1,2,3,4", std::nullopt},   {"", std::nullopt},        {"-1,0,0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColorArgument(c.text), c.colour) << c.text;
  EXPECT_EQ(ParseCharsetArgument("symbol_charset"), 2);
  EXPECT_EQ(ParseCharsetArgument("204"), 204);
  EXPECT_EQ(ParseCharsetArgument("cyrillique"), 1);
}

}  // namespace

TEST_F(ObjectCommandsTest, LineSettersKeepTheirLimits) {
  TLudoraObj* red = form_->objectLookup().FindObject("Rouge");
  // Broken-line styles are one pixel wide; widths and styles out of range change nothing.
  form_->RunAction("SetObjectLine \"Rouge\" \"Blue\" \"5\" \"2\"", "", 0, 0);
  EXPECT_EQ(red->LineWidth(), 1);
  EXPECT_EQ(red->LineStyle(), 2);
  EXPECT_EQ(red->LineColor(), 0xFF0000u);
  form_->RunAction("SetObjectLine \"Rouge\" \"x\" \"101\" \"7\"", "", 0, 0);
  EXPECT_EQ(red->LineWidth(), 1);
  EXPECT_EQ(red->LineStyle(), 2);
  form_->RunAction("SetObjectLine \"Rouge\" \"\" \"4\" \"0\"", "", 0, 0);
  EXPECT_EQ(red->LineWidth(), 4);
  form_->RunAction("SetObjectFill \"Rouge\" \"0,255,0\" \"Hollow\" \"Yes\"", "", 0, 0);
  EXPECT_EQ(red->FillPattern(), kPatternHollow);
  EXPECT_TRUE(red->Transparent());
  EXPECT_EQ(red->FillColor(), 0x00FF00u);
  // Fill pattern 49 and the text peut-etre are not valid, so the fill pattern and transparency
  // stay as they were.
  form_->RunAction("SetObjectFill \"Rouge\" \"\" \"49\" \"peut-etre\"", "", 0, 0);
  EXPECT_EQ(red->FillPattern(), kPatternHollow);
  EXPECT_TRUE(red->Transparent());
  form_->RunAction("SetObjectFont \"Rouge\" \"Red\" \"\" \"0\" \"bold Italic\" \"GREEK_CHARSET\"", "", 0, 0);
  EXPECT_TRUE(red->ObjFont().bold());
  EXPECT_TRUE(red->ObjFont().italic());
  EXPECT_FALSE(red->ObjFont().underline());
  EXPECT_EQ(red->FontCharset(), 161);
  EXPECT_EQ(red->FontColor(), 0x0000FFu);
}
