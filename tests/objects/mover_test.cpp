// The object mover: paths, steps of 2 pixels, the options, stopping and the done script.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "object_fixture.h"
#include "objects/base/kind_commands.h"
#include "objects/mover/object_mover.h"

namespace ludora {
namespace {

using test::PageFixture;
using test::PageLookup;

// Events handled until done() or 5 s.
template <class F>
void RunUntil(F done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct MoverPage {
  MoverPage()
      : f("OBJECTTYPE=5\nNAME=Box\nX=10\nY=20\nW=40\nH=20\n"
          "OBJECTTYPE=5\nNAME=Other\nX=0\nY=0\nW=10\nH=10\n"),
        lookup(f.bg.get()) {
    RegisterMoverCommands(f.host.engine.commands(), lookup);
    f.bg->show();  // moves of shown widgets are reported as they happen
    box = f.Obj("Box");
    // Every position the box takes.
    box->installEventFilter(&watch);
    watch.positions = &positions;
  }
  ~MoverPage() { TLudoraObjMover::StopAll(); }
  void Run(const std::string& line) { f.host.engine.RunAction(line + "\r\n", 0, 1, 25, "Test"); }

  struct Watch : QObject {
    std::vector<QPoint>* positions = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Move) positions->push_back(static_cast<QWidget*>(o)->pos());
      return false;
    }
  } watch;
  PageFixture f;
  PageLookup lookup;
  TLudoraObj* box = nullptr;
  std::vector<QPoint> positions;
};

TEST(ObjectMover, PathsParseValuesAndExpressions) {
  EXPECT_EQ(ParseMoverPath("100, 100,200,100"), (std::vector<QPoint>{{100, 100}, {200, 100}}));
  EXPECT_EQ(ParseMoverPath("10+5,2*3,7"), (std::vector<QPoint>{{15, 6}}));  // the odd value is left out
  EXPECT_EQ(ParseMoverPath("junk,5,,(,9,8"), (std::vector<QPoint>{{0, 5}, {0, 0}, {9, 8}}));
  EXPECT_TRUE(ParseMoverPath("").empty());
}

TEST(ObjectMover, LeftTopTravelsTwoPixelsAStepAlongTheLongerAxis) {
  MoverPage p;
  p.Run("MoveObjectAlongPath \"Box\" \"100,100,200,100\" \"0\" \"LeftTop\" \"SetVar [#34][#91]Done[#93][#34] [#34]yes[#34]\"");
  EXPECT_NE(TLudoraObjMover::Find("box"), nullptr);
  RunUntil([&] { return p.f.host.Var("Done") == "yes"; });
  EXPECT_EQ(p.f.host.Var("Done"), "yes");
  EXPECT_EQ(p.box->pos(), QPoint(200, 100));
  EXPECT_EQ(p.f.host.runs.back().kind, 58);
  // (10,20) to (100,100): 45 steps; then 50 steps right, 2 pixels each.
  ASSERT_EQ(p.positions.size(), 95u);
  EXPECT_EQ(p.positions[44], QPoint(100, 100));
  for (std::size_t i = 45; i < p.positions.size(); ++i)
    EXPECT_EQ(p.positions[i], QPoint(100 + 2 * static_cast<int>(i - 44), 100));
  EXPECT_EQ(TLudoraObjMover::Running(), 0);
}

TEST(ObjectMover, CentreOfTheObjectAndWait) {
  MoverPage p;
  // Without LeftTop the path is the centre's: the 40 x 20 box ends with its top-left at (80, 90).
  p.Run("MoveObjectAlongPath \"Box\" \"100,100\" \"0\" \"wait\" \"\"");
  EXPECT_EQ(p.box->pos(), QPoint(80, 90));  // the command waited for the end
  // A point where the object already is: finished at once, done script run.
  p.Run("MoveObjectAlongPath \"Box\" \"100,100\" \"0\" \"\" \"SetVar [#34][#91]Done[#93][#34] [#34]at-once[#34]\"");
  RunUntil([&] { return !p.f.host.Var("Done").empty(); });
  EXPECT_EQ(p.f.host.Var("Done"), "at-once");
  // A name without object is reported.
  p.Run("MoveObjectAlongPath \"Ghost\" \"1,1\" \"0\" \"\"");
  EXPECT_EQ(p.f.host.Var("LastError"), "\"Ghost\"||Cet objet n'existe pas.");
}

TEST(ObjectMover, LoopRunsUntilStoppedThenRestoresAndRunsItsScript) {
  MoverPage p;
  // Loop wins over Wait: the command does not wait.
  p.Run("MoveObjectAlongPath \"Box\" \"30,20,50,20\" \"1\" \"Wait,Loop;Restore LeftTop\" \"SetVar [#34][#91]Done[#93][#34] [#34]stopped[#34]\"");
  ASSERT_NE(TLudoraObjMover::Find("Box"), nullptr);
  // A second movement of the same object is ignored.
  p.Run("MoveObjectAlongPath \"Box\" \"500,500\" \"0\" \"LeftTop\" \"SetVar [#34][#91]Twice[#93][#34] [#34]ran[#34]\"");
  // Back and forth: it passes (50,20) and comes back to (30,20) at least twice.
  RunUntil([&] { return std::count(p.positions.begin(), p.positions.end(), QPoint(30, 20)) >= 2; });
  EXPECT_GE(std::count(p.positions.begin(), p.positions.end(), QPoint(50, 20)), 1);
  for (const QPoint& at : p.positions) EXPECT_TRUE(at.x() >= 10 && at.x() <= 50 && at.y() == 20) << at.x();
  p.Run("StopMovingObject \"box\"");
  RunUntil([&] { return !p.f.host.Var("Done").empty(); });
  EXPECT_EQ(p.f.host.Var("Done"), "stopped");
  EXPECT_EQ(p.box->pos(), QPoint(10, 20));  // Restore: back where it started
  EXPECT_EQ(p.f.host.Var("Twice"), "");
  EXPECT_EQ(TLudoraObjMover::Running(), 0);
}

TEST(ObjectMover, StopAllAndAnObjectFreedWhileMoving) {
  MoverPage p;
  p.Run("MoveObjectAlongPath \"Box\" \"300,300\" \"5\" \"\" \"\"");
  p.Run("MoveObjectAlongPath \"Other\" \"300,300\" \"5\" \"\" \"\"");
  EXPECT_EQ(TLudoraObjMover::Running(), 2);
  p.Run("StopMovingObject \"\"");
  EXPECT_EQ(TLudoraObjMover::Running(), 0);
  p.Run("MoveObjectAlongPath \"Other\" \"300,300\" \"5\" \"\" \"\"");
  delete p.f.Obj("Other");
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 100) QCoreApplication::processEvents();  // nothing left to move, no crash
  EXPECT_EQ(TLudoraObjMover::Running(), 0);
}

}  // namespace
}  // namespace ludora
