#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <QImage>
#include <QWidget>

#include "pages/qt/transitions.h"
#include "common/qt_app.h"

using namespace ludora;

namespace {

// Old picture: pixel (x, y) = rgb(x, y, 0); new picture: rgb(x, y, 255). Every pixel tells where
// it came from.
QImage OldPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, 0));
  return image;
}
QImage NewPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, 255));
  return image;
}

// Runs a whole plan, keeping a copy of every frame.
struct EffectRun {
  QImage oldPic, newPic;
  std::vector<TransitionStep> steps;
  std::vector<QImage> frames;
};

EffectRun RunEffect(int effect, QSize size, int speed, int direction, const RandomFn& random = {}) {
  EffectRun run;
  run.oldPic = OldPicture(size);
  run.newPic = NewPicture(size);
  run.steps = PlanTransition(effect, size, speed, direction, random);
  QImage area = run.oldPic.copy();
  for (const TransitionStep& step : run.steps) {
    ComposeTransitionStep(effect, area, run.oldPic, run.newPic, step, direction);
    run.frames.push_back(area.copy());
  }
  return run;
}

bool IsNew(const QImage& frame, int x, int y) { return qBlue(frame.pixel(x, y)) == 255; }

}  // namespace

TEST(Transitions, EffectNamesAndSpeeds) {
  struct {
    const char* name;
    int effect;
  } names[] = {{"None", 0},          {"dissolve", 1},       {"SLIDE LEFT", 2}, {"Weave Vertical", 9},
               {"checkerboard", 19}, {"Block Dissolve", 20}, {"page turn", 23}, {"Sparkle", -1},
               {"", -1},             {"Dissolve ", -1}};
  for (const auto& n : names) EXPECT_EQ(FindTransitionEffect(n.name), n.effect) << n.name;
  for (int i = 0; i < kEffectCount; ++i) EXPECT_EQ(FindTransitionEffect(TransitionEffectName(i)), i);

  struct {
    const char* text;
    int speed;
  } speeds[] = {{"20", 10}, {"x", 5}, {"", 5}, {"7", 7}, {"0", 0}, {"-3", 0}, {" 3 ", 3}, {"+4", 4},
                {"3x", 5},  {"99999999999", 5}};
  for (const auto& s : speeds) EXPECT_EQ(TransitionSpeed(s.text), s.speed) << s.text;
}

TEST(Transitions, EveryEffectEndsWithTheNewPicture) {
  const QSize sizes[] = {{37, 23}, {1, 1}, {8, 8}, {100, 3}, {3, 60}, {640, 16}};
  for (int effect = 1; effect < kEffectCount; ++effect)
    for (QSize size : sizes)
      for (int speed : {0, 5, 10})
        for (int direction : {1, -2}) {
          SCOPED_TRACE(testing::Message() << TransitionEffectName(effect) << " " << size.width() << "x"
                                          << size.height() << " speed " << speed << " dir " << direction);
          EffectRun run = RunEffect(effect, size, speed, direction);
          ASSERT_FALSE(run.steps.empty());
          ASSERT_TRUE(run.frames.back() == run.newPic);
          // Every effect but Fade shows only pixels of the two pictures on the way.
          if (effect != kEffectFade)
            for (const QImage& f : run.frames)
              for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                  const int blue = qBlue(f.pixel(x, y));
                  ASSERT_TRUE(blue == 0 || blue == 255) << x << "," << y;
                }
        }
  // Nothing to plan for "None", unknown numbers and empty areas.
  EXPECT_TRUE(PlanTransition(kEffectNone, QSize(10, 10), 5, 1).empty());
  EXPECT_TRUE(PlanTransition(99, QSize(10, 10), 5, 1).empty());
  EXPECT_TRUE(PlanTransition(kEffectDissolve, QSize(0, 10), 5, 1).empty());
  EXPECT_TRUE(PlanTransition(kEffectPageTurn, QSize(10, 0), 5, 1).empty());
}

TEST(Transitions, StepsAndSleepsPerEffect) {
  // Speed 3 over 40 x 20: frame count and the sleep after the first frame.
  struct {
    int effect;
    int frames;
    int firstSleep;
  } cases[] = {
      {kEffectDissolve, 8, 30},
      {kEffectSlideLeft, 4 + 1, 5},        // 11 px per frame, then the final copy
      {kEffectSlideRight, 4 + 1, 5},
      {kEffectSlideUp, 2 + 1, 6},
      {kEffectSlideDown, 2 + 1, 5},
      {kEffectExplode, 1, 3},              // dv 11, dh = 40 / (20 / 11) = 40
      {kEffectImplode, 1, 3},
      {kEffectWeaveHorizontal, 4, 6},
      {kEffectWeaveVertical, 2, 6},
      {kEffectSplitHorizontal, 3, 6},      // 7 px each side: 20 -> 13, 6, 0
      {kEffectSplitVertical, 2, 6},
      {kEffectWipeLeft, 4, 5},
      {kEffectWipeUp, 2, 5},
      {kEffectCircle, 2, 3},
      {kEffectGrow, 1, 3},
      {kEffectCheckerboard, 2 * 3 + 1, 4},
      {kEffectBlockDissolve, 8, 30},
      {kEffectFade, 7 + 1, 30},
      {kEffectTransparent, 1, 0},
      {kEffectPageTurn, 10 + 10, 26},      // b = 20 / 13 = 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TransitionEffectName(c.effect));
    auto steps = PlanTransition(c.effect, QSize(40, 20), 3, 1);
    if (c.effect == kEffectPageTurn) {
      EXPECT_EQ(steps.size(), 40u);
    } else {
      EXPECT_EQ(static_cast<int>(steps.size()), c.frames);
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().sleep, c.firstSleep);
  }
  // Explode in a taller area: top and bottom 10 per frame, sides 100 / (50 / 10) = 20.
  auto explode = PlanTransition(kEffectExplode, QSize(100, 50), 4, 1);
  ASSERT_EQ(explode.size(), 3u);
  EXPECT_EQ(explode[0].rect, QRect(30, 15, 40, 20));
  EXPECT_EQ(explode[1].rect, QRect(10, 5, 80, 40));
  EXPECT_EQ(explode[2].rect, QRect(0, 0, 100, 50));
  auto implode = PlanTransition(kEffectImplode, QSize(100, 50), 4, 1);
  ASSERT_EQ(implode.size(), 3u);
  EXPECT_EQ(implode[0].rect, QRect(20, 10, 60, 30));
  EXPECT_TRUE(implode[2].rect.isEmpty());
  // The circle's bounding box ends at the area enlarged by a quarter on every side.
  auto circle = PlanTransition(kEffectCircle, QSize(100, 50), 4, 1);
  EXPECT_EQ(circle.back().rect, QRect(-25, -12, 150, 74));
  // Split: (10 - s) / 2 + 4 on each side.
  EXPECT_EQ(PlanTransition(kEffectSplitHorizontal, QSize(100, 5), 0, 1)[0].rect, QRect(41, 0, 18, 5));
  EXPECT_EQ(PlanTransition(kEffectSplitVertical, QSize(5, 100), 10, 1)[0].rect, QRect(0, 46, 5, 8));
}

TEST(Transitions, SlidesAndWipesFrameByFrame) {
  const QSize size(20, 12);
  // Speed 10: 4 pixels per frame. Frame 1 of each slide, checked pixel by pixel.
  struct {
    int effect;
    // Where pixel (x, y) of frame 1 comes from: new picture?, source x, source y.
    std::function<std::tuple<bool, int, int>(int, int)> source;
  } cases[] = {
      {kEffectSlideLeft, [](int x, int y) { return x < 16 ? std::tuple(false, x + 4, y) : std::tuple(true, x - 16, y); }},
      {kEffectSlideRight, [](int x, int y) { return x < 4 ? std::tuple(true, x + 16, y) : std::tuple(false, x - 4, y); }},
      {kEffectSlideUp, [](int x, int y) { return y < 8 ? std::tuple(false, x, y + 4) : std::tuple(true, x, y - 8); }},
      {kEffectSlideDown, [](int x, int y) { return y < 4 ? std::tuple(true, x, y + 8) : std::tuple(false, x, y - 4); }},
      {kEffectWipeLeft, [](int x, int y) { return std::tuple(x >= 16, x, y); }},
      {kEffectWipeRight, [](int x, int y) { return std::tuple(x < 4, x, y); }},
      {kEffectWipeUp, [](int x, int y) { return std::tuple(y >= 8, x, y); }},
      {kEffectWipeDown, [](int x, int y) { return std::tuple(y < 4, x, y); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TransitionEffectName(c.effect));
    EffectRun run = RunEffect(c.effect, size, 10, 1);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        auto [fresh, sx, sy] = c.source(x, y);
        ASSERT_EQ(run.frames[0].pixel(x, y), (fresh ? run.newPic : run.oldPic).pixel(sx, sy)) << x << "," << y;
      }
  }
  // The last step of a slide is limited to the area: 20 = 4 + 4 + 4 + 4 + 4; 12 = 4 + 4 + 4.
  auto slide = PlanTransition(kEffectSlideUp, QSize(20, 10), 10, 1);
  ASSERT_EQ(slide.size(), 3u + 1u);
  EXPECT_EQ(slide[2].value, 10);
  EXPECT_EQ(slide[3].kind, TransitionStep::kFinalCopy);
}

TEST(Transitions, DissolvePatterns) {
  const QSize size(16, 16);
  for (int effect : {kEffectDissolve, kEffectBlockDissolve}) {
    SCOPED_TRACE(TransitionEffectName(effect));
    EffectRun run = RunEffect(effect, size, 5, 1);
    ASSERT_EQ(run.frames.size(), 8u);
    const auto& table = effect == kEffectDissolve ? kDissolvePatterns : kBlockDissolvePatterns;
    for (int pass = 1; pass <= 8; ++pass) {
      EXPECT_EQ(run.steps[static_cast<std::size_t>(pass - 1)].sleep, 50);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          // New where any pattern so far had a 0 bit; the old pixel everywhere else.
          bool fresh = false;
          for (int p = 0; p < pass; ++p) fresh = fresh || !PatternBit(table[p], x, y);
          ASSERT_EQ(IsNew(run.frames[static_cast<std::size_t>(pass - 1)], x, y), fresh)
              << "pass " << pass << " at " << x << "," << y;
        }
    }
  }
  // The pattern bits themselves, read by hand from the tables (first byte = bottom row,
  // most significant bit = leftmost pixel), tiled every 8 pixels.
  auto zeros = [](const std::uint8_t* pattern) {
    std::set<std::pair<int, int>> z;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (!PatternBit(pattern, x, y)) z.insert({x, y});
    return z;
  };
  using Z = std::set<std::pair<int, int>>;
  // Dissolve 1: rows 1 and 5 from the top are 0x77, columns 0 and 4 clear.
  EXPECT_EQ(zeros(kDissolvePatterns[0]), (Z{{0, 1}, {4, 1}, {8, 1}, {12, 1}, {0, 5}, {4, 5}, {8, 5}, {12, 5},
                                            {0, 9}, {4, 9}, {8, 9}, {12, 9}, {0, 13}, {4, 13}, {8, 13}, {12, 13}}));
  // Block Dissolve 1: the bottom row of the tile is 0x7F, its leftmost pixel clear.
  EXPECT_EQ(zeros(kBlockDissolvePatterns[0]), (Z{{0, 7}, {8, 7}, {0, 15}, {8, 15}}));
  // Block Dissolve 2: the two bottom rows 0x3F.
  EXPECT_EQ(zeros(kBlockDissolvePatterns[1]).size(), 16u);
  EXPECT_TRUE(zeros(kBlockDissolvePatterns[1]).count({1, 6}));
  EXPECT_EQ(zeros(kDissolvePatterns[4]).size(), 128u);  // 55 AA: a checkerboard
  EXPECT_EQ(zeros(kDissolvePatterns[7]).size(), 256u);
}

namespace {

// Which cells (numbered from 1) are fully new in a frame.
std::set<int> NewCells(const QImage& frame) {
  std::set<int> cells;
  const int count = CellColumns(frame.size()) * CellRows(frame.size());
  for (int c = 1; c <= count; ++c) {
    const QRect r = CellRect(c, frame.size());
    bool all = true;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) all = all && IsNew(frame, x, y);
    if (all) cells.insert(c);
  }
  return cells;
}

}  // namespace

TEST(Transitions, CheckerboardOrder) {
  // 21 x 20: 3 columns by 3 rows, the last column and row cut short.
  EffectRun run = RunEffect(kEffectCheckerboard, QSize(21, 20), 2, 1);
  ASSERT_EQ(run.frames.size(), 7u);
  const std::set<int> expected[] = {
      {1, 3},                          // pass 1, row 1: odd columns
      {1, 3, 5},                       // row 2: even columns
      {1, 3, 5, 7, 9},                 // row 3: odd columns
      {1, 2, 3, 5, 7, 9},              // pass 2, row 1: the others
      {1, 2, 3, 4, 5, 6, 7, 9},
      {1, 2, 3, 4, 5, 6, 7, 8, 9},
      {1, 2, 3, 4, 5, 6, 7, 8, 9},     // final copy
  };
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(NewCells(run.frames[i]), expected[i]) << "frame " << i;
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(run.steps[i].sleep, 3);
  EXPECT_EQ(run.steps[6].kind, TransitionStep::kFinalCopy);
  EXPECT_EQ(CellRect(9, QSize(21, 20)), QRect(16, 16, 5, 4));
}

TEST(Transitions, BlocksCoverEveryCellExactlyOnce) {
  const QSize size(37, 20);  // 5 x 3 = 15 cells
  for (int mode = 0; mode < 3; ++mode) {
    RandomFn random;
    if (mode == 0) random = [](int) { return 0; };
    if (mode == 1) random = [](int n) { return n - 1; };
    EffectRun run = RunEffect(kEffectBlocks, size, 4, 1, random);
    ASSERT_EQ(run.steps.size(), 15u + 1u);
    std::vector<int> taken;
    QImage before = run.oldPic;
    for (std::size_t i = 0; i + 1 < run.steps.size(); ++i) {
      const int cell = run.steps[i].value;
      taken.push_back(cell);
      EXPECT_EQ(run.steps[i].rect, CellRect(cell, size));
      // A sleep follows when the cells left before taking one are a multiple of 10.
      const int left = 15 - static_cast<int>(i);
      EXPECT_EQ(run.steps[i].sleep, left % 10 == 0 ? 5 : 0) << i;
      // Exactly that cell changed, to the new picture.
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
          const bool inCell = CellRect(cell, size).contains(x, y);
          ASSERT_EQ(run.frames[i].pixel(x, y), inCell ? run.newPic.pixel(x, y) : before.pixel(x, y));
        }
      before = run.frames[i];
    }
    std::vector<int> sorted = taken;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(15);
    for (int i = 0; i < 15; ++i) all[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(sorted, all);
    if (mode == 0) {
      EXPECT_EQ(taken, all);
    } else if (mode == 1) {
      EXPECT_EQ(taken, std::vector<int>(all.rbegin(), all.rend()));
    }
  }
  // A random source out of range is kept in range.
  auto steps = PlanTransition(kEffectBlocks, QSize(16, 8), 0, 1, [](int) { return 1000; });
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].value, 2);
}

TEST(Transitions, WeaveFrameByFrame) {
  // 30 x 25: rows 0 to 2 of 10 pixels; even rows from the right, odd rows from the left.
  EffectRun run = RunEffect(kEffectWeaveHorizontal, QSize(30, 25), 5, 1);
  ASSERT_EQ(run.frames.size(), 3u);
  for (int k = 1; k <= 3; ++k)
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 30; ++x) {
        const bool even = (y / 10) % 2 == 0;
        const bool fresh = even ? x >= 30 - 10 * k : x < 10 * k;
        ASSERT_EQ(IsNew(run.frames[static_cast<std::size_t>(k - 1)], x, y), fresh) << k << ":" << x << "," << y;
      }
  EffectRun vertical = RunEffect(kEffectWeaveVertical, QSize(25, 30), 5, 1);
  ASSERT_EQ(vertical.frames.size(), 3u);
  EXPECT_TRUE(IsNew(vertical.frames[0], 5, 29));   // column 0 from the bottom
  EXPECT_FALSE(IsNew(vertical.frames[0], 5, 19));
  EXPECT_TRUE(IsNew(vertical.frames[0], 15, 0));   // column 1 from the top
  EXPECT_FALSE(IsNew(vertical.frames[0], 15, 10));
  EXPECT_TRUE(IsNew(vertical.frames[0], 24, 25));  // column 2, cut short
}

TEST(Transitions, ExplodeCircleGrowAndFade) {
  EffectRun explode = RunEffect(kEffectExplode, QSize(100, 50), 4, 1);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(explode.frames[0].pixel(x, y),
                (QRect(30, 15, 40, 20).contains(x, y) ? explode.newPic : explode.oldPic).pixel(x, y));
  EffectRun implode = RunEffect(kEffectImplode, QSize(100, 50), 4, 1);
  EXPECT_EQ(implode.frames[0].pixel(20, 10), implode.oldPic.pixel(20, 10));
  EXPECT_EQ(implode.frames[0].pixel(19, 10), implode.newPic.pixel(19, 10));
  EXPECT_EQ(implode.frames[0].pixel(80, 40), implode.newPic.pixel(80, 40));

  // The circle: the centre is new at once, the corners only at the end.
  EffectRun circle = RunEffect(kEffectCircle, QSize(100, 50), 4, 1);
  EXPECT_TRUE(IsNew(circle.frames[0], 50, 25));
  EXPECT_FALSE(IsNew(circle.frames[0], 0, 0));
  EXPECT_FALSE(IsNew(circle.frames[circle.frames.size() - 2], 0, 0));

  // Grow: the whole new picture squeezed into the rectangle: its corners show the new
  // picture's corners.
  EffectRun grow = RunEffect(kEffectGrow, QSize(100, 50), 4, 1);
  const QImage& g = grow.frames[0];
  EXPECT_EQ(g.pixel(30, 15), grow.newPic.pixel(0, 0));
  EXPECT_EQ(g.pixel(69, 34), grow.newPic.pixel(97, 47));
  EXPECT_EQ(g.pixel(29, 15), grow.oldPic.pixel(29, 15));

  // Fade: 32, 64, ... of 255 over the area, each over the frame before.
  QImage black(2, 2, QImage::Format_RGB32), white(2, 2, QImage::Format_RGB32);
  black.fill(Qt::black);
  white.fill(Qt::white);
  QImage area = black.copy();
  auto fade = PlanTransition(kEffectFade, QSize(2, 2), 5, 1);
  const int expected[] = {32, 88, 151, 203, 236, 250, 254};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(fade[static_cast<std::size_t>(i)].value, 32 * (i + 1));
    ComposeTransitionStep(kEffectFade, area, black, white, fade[static_cast<std::size_t>(i)], 1);
    EXPECT_EQ(area.pixel(1, 1), qRgb(expected[i], expected[i], expected[i])) << i;
  }
}

TEST(Transitions, PageTurnPhases) {
  // 40 wide, speed 0: half 20, 2 pixels per frame, sleeps from 20 down by 2, then up by 2.
  const QSize size(40, 3);
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction);
    EffectRun run = RunEffect(kEffectPageTurn, size, 0, direction);
    ASSERT_EQ(run.steps.size(), 20u);
    for (int i = 0; i < 10; ++i) {
      const TransitionStep& one = run.steps[static_cast<std::size_t>(i)];
      const TransitionStep& two = run.steps[static_cast<std::size_t>(10 + i)];
      EXPECT_EQ(one.value, 1);
      EXPECT_EQ(two.value, 2);
      EXPECT_EQ(one.sleep, 20 - 2 * i);
      EXPECT_EQ(two.sleep, 2 * i);
      const int moved = 2 * (i + 1);
      if (direction > 0) {
        EXPECT_EQ(one.rect, QRect(20, 0, 20 - moved, 3));
        EXPECT_EQ(two.rect, QRect(20 - moved, 0, moved, 3));
      } else {
        EXPECT_EQ(one.rect, QRect(moved, 0, 20 - moved, 3));
        EXPECT_EQ(two.rect, QRect(20, 0, moved, 3));
      }
    }
    // Frame 5 of phase 1 (edge 10 pixels from the side) and frame 5 of phase 2, column by column:
    // x of the source column, or -1 for "same column"; new or old.
    const QImage& p1 = run.frames[4];
    const QImage& p2 = run.frames[14];
    for (int x = 0; x < 40; ++x) {
      auto old_ = [&](int sx) { return run.oldPic.pixel(sx, 1); };
      auto new_ = [&](int sx) { return run.newPic.pixel(sx, 1); };
      if (direction > 0) {
        // Phase 1: old left half, the old right half squeezed into 20..29, new from 30.
        EXPECT_EQ(p1.pixel(x, 1), x < 20 ? old_(x) : x < 30 ? old_(20 + 2 * (x - 20)) : new_(x)) << x;
        // Phase 2: old up to 10, the new left half squeezed into 10..19, the new right half.
        EXPECT_EQ(p2.pixel(x, 1), x < 10 ? old_(x) : x < 20 ? new_(2 * (x - 10)) : new_(x)) << x;
      } else {
        EXPECT_EQ(p1.pixel(x, 1), x < 10 ? new_(x) : x < 20 ? old_(2 * (x - 10)) : old_(x)) << x;
        EXPECT_EQ(p2.pixel(x, 1), x < 20 ? new_(x) : x < 30 ? new_(20 + 2 * (x - 20)) : old_(x)) << x;
      }
    }
    // At the end of phase 1 the half the old page folded away shows the new page.
    const QRect freed = direction > 0 ? QRect(20, 0, 20, 3) : QRect(0, 0, 20, 3);
    EXPECT_TRUE(run.frames[9].copy(freed) == run.newPic.copy(freed));
    EXPECT_TRUE(run.frames[9].copy(freed.translated(direction > 0 ? -20 : 20, 0)) ==
                run.oldPic.copy(freed.translated(direction > 0 ? -20 : 20, 0)));
  }
  // Narrower than the number of frames: still one pixel per frame.
  EXPECT_EQ(PlanTransition(kEffectPageTurn, QSize(6, 2), 10, 1).size(), 6u);
}

namespace {

class FakePlugins : public TransitionPlugins {
 public:
  bool PlayPluginTransition(const std::string& name, const QImage& oldPicture, const QImage& newPicture,
                            const std::string& speedText, int direction, QImage& frame,
                            const std::function<void(int)>&) override {
    calls.push_back(name + "|" + speedText + "|" + std::to_string(direction));
    EXPECT_EQ(newPicture.size(), frame.size());
    EXPECT_EQ(oldPicture.size(), frame.size());
    return answer;
  }
  bool answer = false;
  std::vector<std::string> calls;
};

struct Played {
  std::vector<QImage> frames;
  std::vector<int> sleeps;     // sleeps asked of the sleep hook
  TransitionHooks hooks;
  Played() {
    hooks.sleep = [this](int ms) { sleeps.push_back(ms); };
    hooks.shown = [this](const QImage& f, int) { frames.push_back(f.copy()); };
  }
};

}  // namespace

TEST(PlayTransition, ShowsFramesThroughAnOverlayAndSleeps) {
  ludora::test::EnsureQtApp();
  QWidget window;
  window.resize(60, 40);
  window.show();
  const QRect area(10, 5, 40, 30);
  const QImage oldPic = OldPicture(area.size()), newPic = NewPicture(area.size());

  Played dissolve;
  ASSERT_TRUE(PlayTransition(&window, area, nullptr, 1, "3", "DISSOLVE", oldPic, newPic, dissolve.hooks));
  EXPECT_EQ(dissolve.sleeps, std::vector<int>(8, 30));
  ASSERT_EQ(dissolve.frames.size(), 8u);
  EXPECT_EQ(dissolve.frames.back(), newPic);
  EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());  // the overlay is gone

  // While it sleeps, the window shows the frame in the area, through the overlay.
  Played seen;
  int checked = 0;
  seen.hooks.sleep = [&](int) {
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.copy(area) == seen.frames.back());
    ++checked;
  };
  PlayTransition(&window, area, nullptr, 1, "5", "Checkerboard", oldPic, newPic, seen.hooks);
  EXPECT_EQ(checked, 2 * 4);  // 30 pixels high: 4 rows, two passes

  // Speed 0: no sleeps at all.
  Played fast;
  PlayTransition(&window, area, nullptr, 1, "0", "Dissolve", oldPic, newPic, fast.hooks);
  EXPECT_TRUE(fast.sleeps.empty());
  EXPECT_EQ(fast.frames.size(), 8u);

  // Blocks sleep every tenth cell: 5 x 4 = 20 cells -> sleeps before 20 and 10 left.
  Played blocks;
  PlayTransition(&window, area, nullptr, 1, "20", "Blocks", oldPic, newPic, blocks.hooks);
  EXPECT_EQ(blocks.sleeps, (std::vector<int>{11, 11}));
  EXPECT_EQ(blocks.frames.back(), newPic);

  // The new picture from the picture view when none is given; an old picture of another size.
  Played view;
  ASSERT_TRUE(PlayTransition(&window, area, &newPic, -1, "", "Page Turn", OldPicture(QSize(7, 3)), QImage(),
                             view.hooks));
  EXPECT_EQ(view.frames.back(), newPic);
  EXPECT_EQ(view.sleeps.front(), 30);
}

TEST(PlayTransition, NoneUnknownNamesAndPlugins) {
  ludora::test::EnsureQtApp();
  QWidget window;
  window.resize(30, 30);
  const QRect area(0, 0, 30, 30);
  const QImage oldPic = OldPicture(area.size()), newPic = NewPicture(area.size());
  FakePlugins plugins;

  for (const char* name : {"None", "none", "Sparkle", ""}) {
    Played p;
    p.hooks.plugins = &plugins;
    ASSERT_TRUE(PlayTransition(&window, area, nullptr, 2, "4", name, oldPic, newPic, p.hooks));
    ASSERT_EQ(p.frames.size(), 1u) << name;  // copied at once
    EXPECT_EQ(p.frames[0], newPic);
    EXPECT_TRUE(p.sleeps.empty());
  }
  // Only names that are not built in reach the plug-ins; no name is no effect.
  EXPECT_EQ(plugins.calls, (std::vector<std::string>{"Sparkle|4|2"}));

  plugins.answer = true;
  plugins.calls.clear();
  Played drawn;
  drawn.hooks.plugins = &plugins;
  ASSERT_TRUE(PlayTransition(&window, area, nullptr, -1, "x", "Sparkle", oldPic, newPic, drawn.hooks));
  EXPECT_EQ(plugins.calls, (std::vector<std::string>{"Sparkle|x|-1"}));
  EXPECT_TRUE(drawn.frames.empty());

  // Without an old picture there is nothing to draw from: the new picture at once.
  Played noOld;
  ASSERT_TRUE(PlayTransition(&window, area, nullptr, 1, "5", "Fade", QImage(), newPic, noOld.hooks));
  ASSERT_EQ(noOld.frames.size(), 1u);

  // Nothing to draw on or with.
  Played none;
  EXPECT_FALSE(PlayTransition(nullptr, area, nullptr, 1, "5", "Fade", oldPic, newPic, none.hooks));
  EXPECT_FALSE(PlayTransition(&window, QRect(0, 0, 0, 10), nullptr, 1, "5", "Fade", oldPic, newPic, none.hooks));
  EXPECT_FALSE(PlayTransition(&window, area, nullptr, 1, "5", "Fade", oldPic, QImage(), none.hooks));
  EXPECT_TRUE(none.frames.empty());
}
