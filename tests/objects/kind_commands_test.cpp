// Commands of the object kinds: the object named in the first parameter is found through the
// window's lookup; a missing one is reported in [LastError], one of another kind is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "object_fixture.h"
#include "objects/base/kind_commands.h"
#include "objects/kinds/timer.h"

namespace ludora {
namespace {

using test::PageFixture;
using test::PageLookup;

TEST(KindCommands, TimerStartAndStopFindTheirTimerByName) {
  PageFixture f(
      "OBJECTTYPE=15\nNAME=Chrono\nINTERVAL=1000\nAUTOSTART=No\nVARNAME=Elapsed\n"
      "OBJECTTYPE=5\nNAME=Box\nX=10\nY=10\nW=40\nH=30\n");
  PageLookup lookup(f.bg.get());
  RegisterKindCommands(f.host.engine.commands(), lookup);
  auto* timer = f.Obj<TLudoraTimer>("Chrono");
  ASSERT_NE(timer, nullptr);
  // Runs one command line, then a line showing that the script went on.
  auto run = [&](const std::string& line) {
    f.host.SetVar("LastError", "earlier error");
    f.host.SetVar("After", "");
    f.host.engine.RunAction(line + "\r\nSetVar \"[After]\" \"ran\"\r\n", 0, 1, 25, "Test");
    EXPECT_EQ(f.host.Var("After"), "ran") << line;
  };

  // A long interval: the timer never expires while the test looks at it.
  run("TimerStart \"chrono\" \"-60000\"");
  EXPECT_TRUE(timer->Running());
  EXPECT_TRUE(timer->Started());
  EXPECT_EQ(timer->Interval(), 60000);
  EXPECT_EQ(f.host.Var("LastError"), "");
  EXPECT_EQ(f.host.Var("Elapsed"), "0");

  f.host.SetVar("Elapsed", "");
  run("TimerStop \"Chrono\"");
  EXPECT_FALSE(timer->Running());
  EXPECT_FALSE(timer->Started());
  EXPECT_EQ(f.host.Var("LastError"), "");
  const std::string elapsed = f.host.Var("Elapsed");
  EXPECT_FALSE(elapsed.empty());
  EXPECT_TRUE(std::all_of(elapsed.begin(), elapsed.end(), [](unsigned char c) { return std::isdigit(c); })) << elapsed;

  // Objects of another kind and names of no object: only [LastError] changes.
  const struct {
    const char* line;
    const char* lastError;
  } cases[] = {
      {"TimerStart \"Box\" \"500\"", ""},
      {"TimerStop \"box\"", ""},
      {"TimerStart \"Nom\" \"500\"", "\"Nom\"||Cet objet n'existe pas."},
      {"TimerStop \"Nom\"", "\"Nom\"||Cet objet n'existe pas."},
  };
  for (const auto& c : cases) {
    run(c.line);
    EXPECT_EQ(f.host.Var("LastError"), c.lastError) << c.line;
    EXPECT_FALSE(timer->Running()) << c.line;
    EXPECT_EQ(timer->Interval(), 60000) << c.line;
  }
  EXPECT_EQ(f.Obj("Box")->geometry(), QRect(10, 10, 40, 30));
  EXPECT_TRUE(f.Obj("Box")->isVisibleTo(f.bg.get()));
}

}  // namespace
}  // namespace ludora
