// The Flash object over a scripted player: opening, the play / pause / stop cycle with its
// scripts, the poll at the movie's end, the movie's commands, and the object without a player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_util.h"
#include "object_fixture.h"
#include "objects/kinds/flash.h"

namespace ludora {
namespace {

using test::PageFixture;
using test::PageLookup;

// A player whose timeline the test moves by hand; it records the calls it gets.
class FakeMovie : public FlashMovie {
 public:
  // The control is a child widget of the object's widget. The test later expects it back from
  // InnerControl with the object's geometry.
  explicit FakeMovie(QWidget* parent) : control(new QWidget(parent)) {}
  QWidget* Control() override { return control; }
  // Each load is recorded as "load " followed by the bytes. Only bytes starting with "FWS" load;
  // anything else sets error and fails. A successful load starts playing only if autoStart is set,
  // and goes to frame 1.
  bool Load(std::string bytes, FileReader, bool autoStart, bool, std::string& error) override {
    calls.push_back("load " + bytes);
    if (bytes.rfind("FWS", 0) != 0) {
      error = "not a movie";
      return false;
    }
    playing = autoStart;
    frame = 1;
    return true;
  }
  int ReadyState() const override { return 4; }
  bool IsPlaying() const override { return playing; }
  void Play() override {
    calls.push_back("play");
    playing = true;
  }
  void StopPlay() override {
    calls.push_back("stop");
    playing = false;
  }
  void Rewind() override {
    calls.push_back("rewind");
    frame = 1;
  }
  // Going to a frame also stops playback, as the pause and frame tests rely on.
  void GotoFrame(int f) override {
    calls.push_back("goto " + std::to_string(f));
    frame = f;
    playing = false;
  }
  int CurrentFrame() const override { return frame; }
  // A fixed total of 3 frames is why MediaLengthInfo reads "3" while the movie is open.
  int TotalFrames() const override { return 3; }
  void SetOwnLoop(bool) override {}
  // Only "message" has a value, "bonjour". Every other name reads as empty.
  std::string GetVariable(const std::string& name) override { return name == "message" ? "bonjour" : ""; }
  void SetVariable(const std::string& name, const std::string& value) override {
    calls.push_back("set " + name + "=" + value);
  }

  QWidget* control;
  std::vector<std::string> calls;
  bool playing = false;
  int frame = 1;
};

// The service keeps the settings it was given and a raw pointer to the last movie it made. The
// movie itself is returned as a unique_ptr, so ownership passes to the caller and last stays valid
// only while the caller keeps the movie.
class FakePlayer : public FlashPlayerService {
 public:
  bool Available() const override { return true; }
  std::unique_ptr<FlashMovie> CreatePlayer(QWidget* parent, const FlashPlayerSettings& s) override {
    settings = s;
    auto m = std::make_unique<FakeMovie>(parent);
    last = m.get();
    return m;
  }
  FakeMovie* last = nullptr;
  FlashPlayerSettings settings;
};

class FlashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // film.swf starts with "FWS" and loads. faux.swf does not, so FakeMovie::Load refuses it.
    test::WriteFileBytes(dir_.file("film.swf"), "FWS movie");
    test::WriteFileBytes(dir_.file("faux.swf"), "<html>");
  }
  // A page with one Flash object "Film" (extra: more of its keys), entered and shown.
  std::unique_ptr<PageFixture> Page(const std::string& extra, bool withPlayer = true) {
    auto f = std::make_unique<PageFixture>("OBJECTTYPE=22\nNAME=Film\nX=10\nY=10\nW=80\nH=60\nFILENAME=" +
                                           dir_.file("film.swf") + "\n" + extra);
    // Without withPlayer, the host gets no installed services, so the object has no player to
    // create a movie with.
    if (withPlayer) {
      services_.flashPlayer = &player_;
      f->host.installedServices = &services_;
    }
    // Each page gets its own lookup. The Flash commands are registered into that page's engine
    // before the page is entered and shown, so scripts run later by name can find "Film".
    lookup_ = std::make_unique<PageLookup>(f->bg.get());
    RegisterKindCommands(f->host.engine.commands(), *lookup_);
    f->Broadcast(OM_PAGEENTER);
    f->Broadcast(OM_PAGESHOWN, 0);
    return f;
  }
  static void Run(PageFixture& f, const std::string& script) { f.host.engine.RunAction(script, 0, 1, 25, "Test"); }
  // The scripts the object ran (posted ones are delivered first), as "code:text".
  static std::vector<std::string> Scripts(PageFixture& f) {
    QCoreApplication::processEvents();
    std::vector<std::string> out;
    for (const auto& r : f.host.runs)
      if (r.sender == "Film") out.push_back(std::to_string(r.kind) + ":" + r.text);
    return out;
  }

  test::TempDir dir_;
  Services services_;
  FakePlayer player_;
  std::unique_ptr<PageLookup> lookup_;
};

TEST_F(FlashTest, OpensOnPageShownAndPlaysToItsEndThenRunsDoneAction) {
  // AUTOSTART=Yes opens and plays the movie when the page is shown. Poll does nothing while the
  // fake still plays. Once playing is cleared, Poll ends playback, rewinds to frame 1 and runs
  // OBJDONEACTION, recorded with kind 7.
  auto f = Page("AUTOSTART=Yes\nOBJDONEACTION=SetVar \"[Fin]\" \"oui\"\nCONTEXTMENU=Yes\nIMAGESTYLE=2\n");
  auto* o = f->Obj<TLudoraFlash>("Film");
  ASSERT_NE(o, nullptr);
  ASSERT_NE(player_.last, nullptr);
  EXPECT_TRUE(player_.settings.contextMenu);
  EXPECT_EQ(player_.settings.scaleMode, 2);
  EXPECT_TRUE(o->IsOpen());
  EXPECT_TRUE(o->Playing());
  EXPECT_EQ(o->MediaLengthInfo(), "3");
  EXPECT_EQ(o->InnerControl(), player_.last->control);
  EXPECT_EQ(player_.last->control->geometry(), o->rect());
  o->Poll();  // still playing: nothing
  EXPECT_TRUE(Scripts(*f).empty());
  player_.last->playing = false;  // the movie reached its end
  o->Poll();
  EXPECT_FALSE(o->Playing());
  EXPECT_EQ(player_.last->frame, 1);  // AutoRewind
  EXPECT_EQ(Scripts(*f), (std::vector<std::string>{"7:SetVar \"[Fin]\" \"oui\""}));
  EXPECT_EQ(f->host.Var("Fin"), "oui");

  // Page exit frees the player: closed, commands do nothing, MediaLength "0".
  f->Broadcast(OM_PAGEEXIT);
  EXPECT_FALSE(o->IsOpen());
  EXPECT_EQ(o->Movie(), nullptr);
  EXPECT_EQ(o->MediaLengthInfo(), "0");
  Run(*f, "FlashPlay \"Film\" \"\"\r\nFlashGetVar \"Film\" \"message\" \"[V]\"");
  EXPECT_FALSE(o->Playing());
  EXPECT_EQ(f->host.Var("V"), "");
}

TEST_F(FlashTest, LoopingPlaysAgainFromTheFirstFrameEvenWithoutAutoRewind) {
  // With LOOP, Poll at the end goes back to frame 1 and plays on without running the done script,
  // even though AUTOREWIND=No. A plain FlashPlay instead stops on frame 3 and runs the done script
  // once.
  auto f = Page("AUTOSTART=No\nAUTOREWIND=No\nOBJDONEACTION=SetVar \"[Fin]\" \"oui\"\n");
  auto* o = f->Obj<TLudoraFlash>("Film");
  EXPECT_TRUE(o->IsOpen());
  EXPECT_FALSE(o->Playing());
  Run(*f, "FlashPlay \"Film\" \"LOOP\"");
  player_.last->frame = 3;
  player_.last->playing = false;
  o->Poll();
  EXPECT_TRUE(o->Playing());
  EXPECT_EQ(player_.last->frame, 1);
  EXPECT_TRUE(player_.last->playing);
  EXPECT_TRUE(Scripts(*f).empty());
  // Without looping and AutoRewind, the end stays on the last frame.
  Run(*f, "FlashPlay \"Film\" \"\"");
  player_.last->frame = 3;
  player_.last->playing = false;
  o->Poll();
  EXPECT_EQ(player_.last->frame, 3);
  EXPECT_EQ(Scripts(*f).size(), 1u);
}

TEST_F(FlashTest, PauseTogglesAndStopRunsCancelActionOnlyWhenPlaying) {
  // FlashStop runs OBJCANCELACTION, recorded with kind 15, only while playing. FlashPause does
  // nothing when idle. After play, the first pause stops the fake and the next one resumes it. The
  // final stop at frame 2 rewinds to frame 1.
  auto f = Page("AUTOSTART=No\nOBJCANCELACTION=SetVar \"[Annule]\" \"[Annule]x\"\n");
  auto* o = f->Obj<TLudoraFlash>("Film");
  FakeMovie* m = player_.last;
  Run(*f, "FlashStop \"Film\"");  // not playing: no CancelAction
  EXPECT_TRUE(Scripts(*f).empty());
  Run(*f, "FlashPause \"Film\"");  // neither playing nor paused: nothing
  EXPECT_FALSE(o->Playing());
  EXPECT_FALSE(o->Paused());
  Run(*f, "FlashPlay \"Film\" \"\"\r\nFlashPause \"Film\"");
  EXPECT_TRUE(o->Paused());
  EXPECT_FALSE(o->Playing());
  EXPECT_FALSE(m->playing);
  Run(*f, "FlashPause \"Film\"");
  EXPECT_FALSE(o->Paused());
  EXPECT_TRUE(o->Playing());
  m->frame = 2;
  Run(*f, "FlashStop \"Film\"");
  EXPECT_FALSE(o->Playing());
  EXPECT_EQ(m->frame, 1);
  EXPECT_EQ(Scripts(*f), (std::vector<std::string>{"15:SetVar \"[Annule]\" \"[Annule]x\""}));
}

TEST_F(FlashTest, FrameAndVariableCommands) {
  auto f = Page("AUTOSTART=No\n");
  FakeMovie* m = player_.last;
  // Traced through the fake's frame: goto 2, then forward to 3, then back to 2 and to 1. The third
  // FlashBack, at frame 1, issues no call before the rewind.
  Run(*f,
      "FlashGotoFrame \"Film\" \"2\"\r\nFlashForward \"Film\"\r\nFlashBack \"Film\"\r\nFlashBack \"Film\"\r\n"
      "FlashBack \"Film\"\r\nFlashRewind \"Film\"\r\n"
      "FlashSetVar \"Film\" \"score\" \"12\"\r\nFlashGetVar \"Film\" \"message\" \"[Msg]\"");
  EXPECT_EQ(m->calls, (std::vector<std::string>{"load FWS movie", "goto 2", "goto 3", "goto 2", "goto 1", "rewind",
                                                "set score=12"}));
  EXPECT_EQ(f->host.Var("Msg"), "bonjour");
}

TEST_F(FlashTest, MovieCommandsRunScriptsOrTheSubroutine) {
  auto f = Page("AUTOSTART=No\n");
  auto* o = f->Obj<TLudoraFlash>("Film");
  // Without a listed subroutine, "autre" is ignored, and "LUDORA" in any case runs its argument as
  // a kind 19 script. Once film_fscommand is listed, each command first sets Film.fsCommand, which
  // reads "b" at once. The queued subroutine calls still see their own values, giving "a=1;b=2;".
  f->host.subroutineScript = ":Film_FSCommand\r\nSetVar \"[Vu]\" \"[Vu][Film.fsCommand]=[Film.fsArgs];\"\r\nReturn\r\n";
  // Without the subroutine other commands are ignored; "ludora" runs its argument.
  o->MovieCommand("autre", "1");
  o->MovieCommand("LUDORA", "SetVar \"[X]\" \"1\"");
  EXPECT_EQ(Scripts(*f), (std::vector<std::string>{"19:SetVar \"[X]\" \"1\""}));
  EXPECT_EQ(f->host.Var("Film.fsCommand"), "");
  // With it, each command reaches it with its own values, also when several arrive at once.
  f->host.subroutines = {"film_fscommand"};
  o->MovieCommand("a", "1");
  o->MovieCommand("b", "2");
  EXPECT_EQ(f->host.Var("Film.fsCommand"), "b");
  QCoreApplication::processEvents();
  EXPECT_EQ(f->host.Var("Vu"), "a=1;b=2;");
  // AllowScriptAccess off (ENHSECURITY=Yes): nothing from the movie is accepted.
  auto g = Page("AUTOSTART=No\nENHSECURITY=Yes\n");
  auto* closed = g->Obj<TLudoraFlash>("Film");
  EXPECT_FALSE(closed->AllowScriptAccess());
  closed->MovieCommand("ludora", "SetVar \"[Y]\" \"1\"");
  QCoreApplication::processEvents();
  EXPECT_EQ(g->host.Var("Y"), "");
}

TEST_F(FlashTest, BadOrMissingMoviesAreReportedAndLeaveTheObjectClosed) {
  // For a refused file and a missing file alike, SetFileNameText returns true but the object stays
  // closed. Exactly one error box names the path, and FlashPlay has no effect.
  for (const std::string& file : {dir_.file("faux.swf"), dir_.file("absent.swf")}) {
    auto f = Page("AUTOSTART=Yes\n");
    auto* o = f->Obj<TLudoraFlash>("Film");
    EXPECT_TRUE(o->SetFileNameText(file));
    EXPECT_FALSE(o->IsOpen()) << file;
    ASSERT_EQ(f->host.errorBoxes.size(), 1u) << file;
    EXPECT_NE(f->host.errorBoxes[0].find(file), std::string::npos);
    Run(*f, "FlashPlay \"Film\" \"\"");  // play on a closed object does nothing
    EXPECT_FALSE(o->Playing());
  }
}

TEST_F(FlashTest, WithoutPlayerThePageShowsTheMessageOnGrey) {
  // Without a player, the object's area (10..90, 10..70) renders in 0xC0C0C0. More than 20 dark
  // pixels across its upper part count as text.
  auto f = Page("", false);
  auto* o = f->Obj<TLudoraFlash>("Film");
  EXPECT_EQ(o->Movie(), nullptr);
  EXPECT_FALSE(o->IsOpen());
  const QImage img = f->Render();
  EXPECT_EQ(test::Px(img, 85, 65), 0xC0C0C0u);
  int dark = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 90; ++x) dark += qGray(img.pixel(x, y)) < 80;
  EXPECT_GT(dark, 20);  // the text "Requires Flash Player"
}

}  // namespace
}  // namespace ludora
