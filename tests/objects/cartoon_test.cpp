// The cartoon player's parts: the defaults and steps of the motion, the walk through the frames,
// the frames of a cartoon file, and a player drawing through the interface thread.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <utility>
#include <vector>

#include "common/qt_app.h"
#include "objects/cartoon/cartoon_player.h"
#include "platform/core/cartoon_file.h"

namespace ludora {
namespace {

// A strip of n frames of w x h: a black background (the bottom-left pixel: transparent) and, in
// each frame, a square of its colour in the middle.
QImage Strip(const std::vector<QColor>& colors, int w = 20, int h = 20) {
  QImage img(w * static_cast<int>(colors.size()), h, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  for (std::size_t i = 0; i < colors.size(); ++i)
    p.fillRect(static_cast<int>(i) * w + w / 4, h / 4, w / 2, h / 2, colors[i]);
  return img;
}

std::string Png(const QImage& img) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Frames drawn, in order, until the motion ends (at most limit).
std::vector<std::pair<int, QPoint>> Walk(CartoonMotion m, int limit = 1000) {
  std::vector<std::pair<int, QPoint>> drawn;
  while (!m.Ended() && limit-- > 0) {
    if (m.Inside()) drawn.emplace_back(m.Frame(), m.At());
    m.Advance();
  }
  return drawn;
}

TEST(CartoonPlan, DefaultsWalkAcrossTheMiddleOfThePage) {
  const CartoonPlan p = PlanCartoon(-1, -1, -1, -1, 4, 2, QSize(201, 101));
  // x1 = 100 - 50, y1 = 50, x2 = x1 + 100, y2 = y1.
  EXPECT_EQ(p.start, QPointF(50, 50));
  EXPECT_EQ(p.step, QPointF(100.0 / 8, 0));
  EXPECT_EQ(std::make_pair(p.left, p.right), std::make_pair(50, 150));
  EXPECT_EQ(std::make_pair(p.top, p.bottom), std::make_pair(50, 50));
  EXPECT_EQ(PlanCartoon(10, 20, 10, 20, 4, -3, QSize(100, 100)).repeat, 3);
  EXPECT_EQ(PlanCartoon(10, 20, 10, 20, 4, 0, QSize(100, 100)).repeat, 1);
  EXPECT_TRUE(PlanCartoon(10, 20, 10, 20, 4, 1, QSize(100, 100)).InPlace());
  // Right to left and upwards: the box is the same rectangle.
  const CartoonPlan back = PlanCartoon(90, 80, 10, 20, 2, 1, QSize(100, 100));
  EXPECT_EQ(back.step, QPointF(-40, -30));
  EXPECT_TRUE(back.Inside(QPoint(10, 20)) && back.Inside(QPoint(90, 80)) && !back.Inside(QPoint(9, 20)));
}

TEST(CartoonMotion, WalksFromStartToEndThroughTheFramesAndStops) {
  // 3 frames, 2 passes: 6 steps of 10 pixels, 7 frames drawn (the end point included).
  const auto drawn = Walk(CartoonMotion(PlanCartoon(0, 5, 60, 5, 3, 2, QSize(100, 100)), 3, false));
  const std::vector<std::pair<int, QPoint>> expected{{0, {0, 5}},  {1, {10, 5}}, {2, {20, 5}}, {0, {30, 5}},
                                                     {1, {40, 5}}, {2, {50, 5}}, {0, {60, 5}}};
  EXPECT_EQ(drawn, expected);
}

TEST(CartoonMotion, InPlaceShowsItsFramesRepeatTimes) {
  const auto drawn = Walk(CartoonMotion(PlanCartoon(30, 30, 30, 30, 4, 3, QSize(100, 100)), 4, false));
  ASSERT_EQ(drawn.size(), 12u);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].first, static_cast<int>(i % 4));
    EXPECT_EQ(drawn[i].second, QPoint(30, 30));
  }
}

TEST(CartoonMotion, LoopStartsAgainFromTheStartAfterLeavingTheBox) {
  CartoonMotion m(PlanCartoon(0, 0, 20, 0, 2, 1, QSize(100, 100)), 2, true);
  std::vector<QPoint> points;
  int restarts = 0;
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(m.Ended());
    if (m.Inside()) points.push_back(m.At());
    restarts += m.Advance() ? 1 : 0;
  }
  // 0, 10, 20, (30: outside, not drawn), then again from 0.
  EXPECT_EQ(points, (std::vector<QPoint>{{0, 0}, {10, 0}, {20, 0}, {0, 0}, {10, 0}, {20, 0}, {0, 0}, {10, 0}}));
  EXPECT_EQ(restarts, 2);
}

TEST(CartoonFrames, BottomLeftColourIsTransparentAndFramesSplitTheWidth) {
  test::EnsureQtApp();
  CartoonFrames f;
  std::string error;
  ASSERT_TRUE(LoadCartoonFrames(BuildCartoonFile(3, Png(Strip({Qt::red, Qt::green, Qt::blue}))), f, &error)) << error;
  EXPECT_EQ(f.count, 3);
  EXPECT_EQ(f.width, 20);
  EXPECT_EQ(f.height, 20);
  EXPECT_EQ(qAlpha(f.strip.pixel(0, 19)), 0);
  EXPECT_EQ(qAlpha(f.strip.pixel(45, 2)), 0);
  EXPECT_EQ(f.strip.pixel(f.Frame(1).center()), QColor(Qt::green).rgba());
}

TEST(CartoonFrames, DamagedFilesAreRefused) {
  test::EnsureQtApp();
  const std::string png = Png(Strip({Qt::red, Qt::green}));
  std::string offsetPastEnd = BuildCartoonFile(2, png);
  offsetPastEnd[2] = offsetPastEnd[3] = '\xFF';  // 65,535: past the end of a small file
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"65535 frames in 40 pixels", BuildCartoonFile(65535, png), "picture narrower than its frames"},
      {"offset past the end", offsetPastEnd, "picture offset past the end"},
      {"truncated picture", BuildCartoonFile(2, png.substr(0, png.size() / 2)), "picture: "},
      {"no picture at all", BuildCartoonFile(2, "not a picture"), "picture: "},
      {"truncated header", BuildCartoonFile(2, png).substr(0, 7), "shorter than the cartoon header"},
  };
  for (const Case& c : cases) {
    CartoonFrames f;
    std::string error;
    EXPECT_FALSE(LoadCartoonFrames(c.bytes, f, &error)) << c.what;
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.what << ": " << error;
  }
}

// Events handled until done() or 5 s.
template <class F>
bool RunUntil(F done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

TEST(CartoonPlayer, DrawsOnlyThroughTheInterfaceThreadAndWaitsWhileSuspended) {
  test::EnsureQtApp();
  QWidget area;
  area.resize(100, 40);
  area.show();
  CartoonFrames f;
  ASSERT_TRUE(LoadCartoonFrames(BuildCartoonFile(2, Png(Strip({Qt::red, Qt::green}))), f));
  bool finished = false;
  {
    TCartoonPlayer player(&area, f, PlanCartoon(10, 20, 90, 20, 2, 4, area.size()), 1, false);
    player.onFinished = [&finished] { finished = true; };
    player.Start();
    // Nothing is drawn while the interface thread does not handle events.
    QThread::msleep(50);
    EXPECT_EQ(player.drawCount(), 0u);
    ASSERT_TRUE(RunUntil([&] { return player.drawCount() >= 2; }));
    TCartoonPlayer::SuspendAll();
    const auto during = player.drawCount();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(player.drawCount(), during);
    TCartoonPlayer::ResumeAll();
    ASSERT_TRUE(RunUntil([&] { return finished; }));
    // Every step drawn once: 8 steps of 10 pixels, 9 frames.
    EXPECT_EQ(player.drawCount(), 9u);
    EXPECT_EQ(player.drawnAt(), QPoint(90, 20));
    EXPECT_EQ(TCartoonPlayer::Playing(), 0);  // over, though not freed yet
  }
}

TEST(CartoonPlayer, StopsAtOnceWhileItsDrawingWaitsForTheInterfaceThread) {
  test::EnsureQtApp();
  QWidget area;
  area.resize(100, 40);
  CartoonFrames f;
  ASSERT_TRUE(LoadCartoonFrames(BuildCartoonFile(2, Png(Strip({Qt::red, Qt::green}))), f));
  for (int i = 0; i < 20; ++i) {
    auto player = std::make_unique<TCartoonPlayer>(&area, f, PlanCartoon(-1, -1, -1, -1, 2, 1, area.size()), 0, true);
    player->Start();
    if (i % 2) QCoreApplication::processEvents();
    player.reset();  // joins a thread blocked in its call to the interface thread
  }
  QCoreApplication::processEvents();  // the dropped calls of the players gone do nothing
  EXPECT_EQ(TCartoonPlayer::Playing(), 0);
}

}  // namespace
}  // namespace ludora
