// PlayCartoonFile in a real main window, offscreen: the frames on the page at two moments, the
// cartoon waiting while the page changes, StopMedia, and a close while it plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <vector>

#include "app/commands/objects.h"
#include "app/form_fixture.h"
#include "app/page_navigator.h"
#include "app/work_form.h"
#include "objects/cartoon/cartoon_player.h"
#include "pages/qt/page_list.h"
#include "platform/core/cartoon_file.h"

using namespace ludora;

namespace {

constexpr char kSource[] = R"(TITLE=Dessin
BUILD=1
SCREENWIDTH=200
SCREENHEIGHT=100
NEWPAGE=Un
PAGECOLOR=8388608
OBJECTTYPE=5
NAME=Boite
X=80
Y=30
W=40
H=40
FILLCOLOR=65280
LINEWIDTH=0
NEWPAGE=Deux
PAGECOLOR=32768
)";

const QColor kNavy(0, 0, 128), kDarkGreen(0, 128, 0);

// Three frames of 20 x 20 on black (transparent): a red, a yellow and a white square of 10 x 10.
std::string CartoonBytes() {
  QImage strip(60, 20, QImage::Format_RGB32);
  strip.fill(Qt::black);
  QPainter p(&strip);
  const QColor colors[] = {Qt::red, Qt::yellow, Qt::white};
  for (int i = 0; i < 3; ++i) p.fillRect(i * 20 + 5, 5, 10, 10, colors[i]);
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  strip.save(&buffer, "PNG");
  return BuildCartoonFile(3, png.toStdString());
}

class CartoonTest : public test::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    test::WriteFileBytes(dir_.file("walk.car"), CartoonBytes());
    form_ = OpenForm(kSource);
  }
  void TearDown() override {
    form_.reset();
    EXPECT_EQ(TCartoonPlayer::Playing(), 0);  // no thread left behind
    FormTest::TearDown();
  }
  void Run(const std::string& line) { form_->RunAction(line, "", 0, 0); }
  std::string Play(const std::string& rest) { return "PlayCartoonFile " + rest; }
  static TCartoonPlayer* Player() {
    return TCartoonPlayer::All().empty() ? nullptr : TCartoonPlayer::All().back();
  }
  // Events handled until done() or 5 s.
  template <class F>
  static bool RunUntil(F done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  }
  QImage Area() { return form_->pageList()->grab().toImage(); }

  std::unique_ptr<TWorkForm> form_;
};

TEST_F(CartoonTest, FramesWalkOverThePageAndTheyLeaveItAsItWas) {
  // From (20, 50) to (180, 50): 3 frames, once, 160 / 3 pixels a step.
  Run(Play("\"20\" \"50\" \"180\" \"50\" \"" + dir_.file("walk.car") + "\" \"1\" \"40\" \"\""));
  TCartoonPlayer* player = Player();
  ASSERT_NE(player, nullptr);

  // First moment: frame 0 centred on (20, 50); around its square the page shows through.
  ASSERT_TRUE(RunUntil([&] { return player->drawCount() >= 1; }));
  EXPECT_EQ(player->drawnFrame(), 0);
  QImage area = Area();
  EXPECT_EQ(area.pixelColor(20, 50), QColor(Qt::red));
  EXPECT_EQ(area.pixelColor(12, 42), kNavy);
  EXPECT_EQ(area.pixelColor(73, 50), kNavy);

  // Second moment: frame 1 one step further; where frame 0 was, the page again.
  ASSERT_TRUE(RunUntil([&] { return player->drawCount() >= 2; }));
  EXPECT_EQ(player->drawnFrame(), 1);
  EXPECT_EQ(player->drawnAt(), QPoint(73, 50));
  area = Area();
  EXPECT_EQ(area.pixelColor(73, 50), QColor(Qt::yellow));
  EXPECT_EQ(area.pixelColor(20, 50), kNavy);

  // At the end the last frame goes and the cartoon leaves the list of media.
  ASSERT_TRUE(RunUntil([&] { return TCartoonPlayer::Playing() == 0; }));
  area = Area();
  EXPECT_EQ(area.pixelColor(180, 50), kNavy);
  EXPECT_EQ(area.pixelColor(127, 50), kNavy);
}

TEST_F(CartoonTest, WaitReturnsAfterTheLastPassAndStopMediaEndsALoop) {
  const QImage page = Area();
  // In place, 3 passes of 3 frames: "Wait" returns once they were shown.
  Run(Play("\"100\" \"50\" \"100\" \"50\" \"" + dir_.file("walk.car") + "\" \"3\" \"1\" \"Wait\"") +
      "\r\nSetVar \"[After]\" \"done\"");
  EXPECT_EQ(TCartoonPlayer::Playing(), 0);
  EXPECT_EQ(form_->engine().vars().GetVariableValue("After"), "done");

  Run(Play("\"-1\" \"-1\" \"-1\" \"-1\" \"" + dir_.file("walk.car") + "\" \"1\" \"1\" \"Loop\""));
  ASSERT_TRUE(RunUntil([&] { return Player() && Player()->drawCount() > 10; }));  // round again
  // The same file again starts it anew; StopMedia by the name part ends it, frame and all.
  Run(Play("\"-1\" \"-1\" \"-1\" \"-1\" \"" + dir_.file("walk.car") + "\" \"1\" \"1\" \"Loop\""));
  EXPECT_EQ(TCartoonPlayer::Playing(), 1);
  ASSERT_TRUE(RunUntil([&] { return Player()->drawCount() > 0; }));
  const QPoint at = Player()->drawnAt();
  Run("StopMedia \"WALK.CAR\"");
  EXPECT_EQ(TCartoonPlayer::Playing(), 0);
  EXPECT_EQ(Area().pixelColor(at), page.pixelColor(at));
}

TEST_F(CartoonTest, PageChangeSuspendsTheCartoonWhichGoesOnOverTheNewPage) {
  Run(Play("\"10\" \"50\" \"190\" \"50\" \"" + dir_.file("walk.car") + "\" \"20\" \"5\" \"\""));
  TCartoonPlayer* player = Player();
  ASSERT_TRUE(RunUntil([&] { return player->drawCount() >= 2; }));
  form_->ChangePage(2, true);
  ASSERT_EQ(form_->shownPage(), 2);
  const std::uint64_t before = player->drawCount();
  ASSERT_TRUE(RunUntil([&] { return player->drawCount() >= before + 2; }));
  // The frame shows over the new page, which shows around it.
  const QImage area = Area();
  EXPECT_NE(area.pixelColor(player->drawnAt()), kDarkGreen);
  EXPECT_NE(area.pixelColor(player->drawnAt()), kNavy);
  EXPECT_EQ(area.pixelColor(5, 5), kDarkGreen);
}

TEST_F(CartoonTest, AnObjectEffectTakesTheFrameAwayUntilItEnds) {
  // In place over the box, slowly: frame 0 (red) stays on screen.
  Run(Play("\"100\" \"50\" \"100\" \"50\" \"" + dir_.file("walk.car") + "\" \"50\" \"5000\" \"\""));
  ASSERT_TRUE(RunUntil([&] { return Player() && Player()->drawCount() >= 1; }));
  ASSERT_EQ(Area().pixelColor(100, 50), QColor(Qt::red));
  std::vector<QColor> during;
  ObjectCommands& objects = form_->objectCommands();
  objects.effectHooks.sleep = [](int) {};
  objects.effectHooks.shown = [&](const QImage&, int) { during.push_back(Area().pixelColor(100, 50)); };
  Run("HideObject \"Boite\" \"Wipe Right\" \"5\"");
  ASSERT_FALSE(during.empty());
  for (const QColor& c : during) EXPECT_NE(c, QColor(Qt::red));
  EXPECT_EQ(Area().pixelColor(100, 50), QColor(Qt::red));  // back, over the page without the box
  EXPECT_EQ(Area().pixelColor(85, 35), kNavy);
}

TEST_F(CartoonTest, ClosingWhileACartoonPlaysEndsItsThread) {
  Run(Play("\"10\" \"50\" \"190\" \"50\" \"" + dir_.file("walk.car") + "\" \"100\" \"0\" \"Loop\""));
  ASSERT_TRUE(RunUntil([&] { return Player() && Player()->drawCount() >= 3; }));
  form_->close();
  EXPECT_EQ(TCartoonPlayer::Playing(), 0);
}

TEST_F(CartoonTest, DestroyingTheWindowWhileACartoonWaitsForItEndsTheThread) {
  Run(Play("\"10\" \"50\" \"190\" \"50\" \"" + dir_.file("walk.car") + "\" \"100\" \"0\" \"Loop\""));
  ASSERT_TRUE(RunUntil([&] { return Player() && Player()->drawCount() >= 1; }));
  form_.reset();  // the thread is blocked in a call the interface thread will never carry out
}

}  // namespace
