// The media player object over a recording media service (its medium opened with the page and
// closed with it, the controls, the scripts of play, stop and end, seeking, the paint modes, bad
// files) and the animator over real GIF files (loops, rewind, the page's notifications).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "common/test_util.h"
#include "object_fixture.h"
#include "objects/base/kind_commands.h"
#include "objects/kinds/animator.h"
#include "objects/kinds/media_player.h"
#include "objects/kinds/push_button.h"
#include "objects/kinds/track_bar.h"

namespace ludora {
namespace {

using test::PageFixture;
using test::PageLookup;

// Test media files live under tests/media in the source tree.
std::string Fixture(const char* name) { return test::SourceDir() + "/tests/media/" + name; }

// A media service that plays nothing but keeps what it was told, and ends media on demand.
class RecordingMedia : public NullMediaControl {
 public:
  // What the service was told about one opened medium, kept by id.
  struct Medium {
    std::string path;
    bool playing = false, paused = false, loop = false;
    long long position = 0;
    QWidget* holder = nullptr;
    QRect video;
  };
  bool Available() const override { return true; }
  // A path containing "junk" fails with an error and returns 0; any other path gets the next id
  // from 1, so ids are never reused and 0 always means failure.
  int Open(const std::string& path, std::string& error) override {
    if (path.find("junk") != std::string::npos) {
      error = "MCI Le fichier n'est pas un fichier multim\xE9" "dia valide.";
      return 0;
    }
    media[++lastId].path = path;
    return lastId;
  }
  // Only paths containing ".mp4" report a picture, of 64 x 48; an unknown id reports none, at 0 x
  // 0.
  bool HasVideo(int id, int& w, int& h) override {
    w = h = 0;
    if (!media.count(id) || media[id].path.find(".mp4") == std::string::npos) return false;
    w = 64;
    h = 48;
    return true;
  }
  // Records where the player placed the picture so the paint-mode tests can compare it.
  void ShowVideoIn(int id, QWidget* holder, int x, int y, int w, int h) override {
    media[id].holder = holder;
    media[id].video = QRect(x, y, w, h);
  }
  bool Resume(int id, bool loop, std::string&) override {
    Medium& m = media.at(id);
    m.playing = true;
    m.paused = false;
    m.loop = loop;
    return true;
  }
  void Pause(int id) override { media.at(id).paused = true; }
  // Stop also rewinds the position to 0.
  void Stop(int id) override {
    Medium& m = media.at(id);
    m.playing = m.paused = false;
    m.position = 0;
  }
  void Seek(int id, long long ms) override { media.at(id).position = ms; }
  // A closed id answers -1; every open medium is 5000 ms long, which becomes the track bar's
  // maximum.
  long long PositionMs(int id) const override { return media.count(id) ? media.at(id).position : -1; }
  long long LengthMs(int id) const override { return media.count(id) ? 5000 : -1; }
  // The id is remembered in closed after it leaves media, so tests can still check that it was
  // closed.
  void Close(int id) override {
    media.erase(id);
    closed.insert(id);
  }
  // Passes the end notification for the id to the base class's Deliver; the code defaults to
  // kNotifySuccessful.
  void End(int id, int code = kNotifySuccessful) { Deliver(id, code); }

  std::map<int, Medium> media;
  std::set<int> closed;
  int lastId = 0;
};

class MediaPlayerTest : public ::testing::Test {
 protected:
  // A player of 200 x 128 (a picture area of 200 x 100 above the tool bar) on a page.
  std::unique_ptr<PageFixture> Page(const std::string& file, const std::string& extra = "") {
    // Each script appends a word to [Said], so the order of play, cancel, done and click can be
    // read back; the page is 220 x 140.
    auto f = std::make_unique<PageFixture>(
        "OBJECTTYPE=18\nNAME=MP\nX=0\nY=0\nW=200\nH=128\nVARNAME=Pos\nFILENAME=" + file + "\n" +
        "OBJPLAYACTION=SetVar \"[Said]\" \"[Said]play \"\nOBJCANCELACTION=SetVar \"[Said]\" \"[Said]cancel \"\n" +
        "OBJDONEACTION=SetVar \"[Said]\" \"[Said]done \"\nOBJACTION=SetVar \"[Said]\" \"[Said]click \"\n" + extra,
        220, 140);
    // The page uses this fixture's recording service, which must outlive it.
    f->host.media = &media;
    f->host.SetVar("Said", "");
    return f;
  }
  // Runs the posted scripts and notifications.
  static void Deliver() { QCoreApplication::processEvents(); }
  RecordingMedia media;
};

TEST_F(MediaPlayerTest, FollowsItsPageOpensPlaysStopsAndEnds) {
  auto f = Page(Fixture("beep.wav"));
  auto* mp = f->Obj<TLudoraMediaPlayer>("MP");
  ASSERT_NE(mp, nullptr);
  ASSERT_NE(mp->PlayBtn(), nullptr);
  // Before the page is entered nothing is open, play is disabled and the length reads "0".
  EXPECT_FALSE(mp->IsOpen());
  EXPECT_FALSE(mp->PlayBtn()->isEnabled());
  EXPECT_EQ(mp->MediaLengthInfo(), "0");

  f->Broadcast(OM_PAGEENTER);
  ASSERT_TRUE(mp->IsOpen());
  // The medium just opened has the highest id so far.
  const int id = media.lastId;
  EXPECT_EQ(media.media[id].path, Fixture("beep.wav"));
  EXPECT_EQ(mp->TrackBar()->Maximum(), 5000);
  EXPECT_EQ(mp->MediaLengthInfo(), "5000");
  EXPECT_TRUE(mp->PlayBtn()->isEnabled());
  EXPECT_FALSE(mp->PauseBtn()->isEnabled());

  // The play button plays and runs PlayAction; pause holds; the follower copies the position.
  mp->PlayBtn()->DoClick();
  Deliver();
  EXPECT_TRUE(media.media[id].playing);
  EXPECT_FALSE(mp->PlayBtn()->isEnabled());
  EXPECT_TRUE(mp->PauseBtn()->isEnabled());
  // FollowPosition copies the service position into the track bar and [Pos] without seeking back.
  media.media[id].position = 1234;
  mp->FollowPosition();
  EXPECT_EQ(mp->TrackBar()->Value(), 1234);
  EXPECT_EQ(f->host.Var("Pos"), "1234");
  EXPECT_EQ(media.media[id].position, 1234) << "following the position must not seek";
  mp->Pause();
  EXPECT_TRUE(media.media[id].paused);
  EXPECT_TRUE(mp->PlayBtn()->isEnabled());

  // Moving the track bar seeks.
  mp->TrackBar()->SetValue(3000);
  EXPECT_EQ(media.media[id].position, 3000);
  EXPECT_EQ(f->host.Var("Pos"), "3000");

  // Stop rewinds and runs CancelAction; the end of the medium rewinds and runs DoneAction.
  mp->StopBtn()->DoClick();
  Deliver();
  EXPECT_FALSE(media.media[id].playing);
  EXPECT_EQ(mp->TrackBar()->Value(), 0);
  mp->Play();
  media.End(id);
  Deliver();
  EXPECT_FALSE(mp->Playing());
  EXPECT_EQ(f->host.Var("Said"), "play cancel play done ");
  // The run kinds recorded for MP appear in the same order as the words in [Said].
  std::vector<int> codes;
  for (const auto& run : f->host.runs)
    if (run.sender == "MP") codes.push_back(run.kind);
  EXPECT_EQ(codes, (std::vector<int>{14, 15, 14, 7}));

  // Leaving the page closes the medium; its late notifications find nothing.
  f->Broadcast(OM_PAGEEXIT);
  EXPECT_FALSE(mp->IsOpen());
  EXPECT_TRUE(media.closed.count(id));
  // After the close, an end notification for the old id runs no script.
  media.End(id);
  Deliver();
  EXPECT_EQ(f->host.Var("Said"), "play cancel play done ");
}

TEST_F(MediaPlayerTest, LoopPlaysAgainWithoutDoneAction) {
  auto f = Page(Fixture("beep.wav"), "LOOPPLAYBACK=Yes\n");
  auto* mp = f->Obj<TLudoraMediaPlayer>("MP");
  f->Broadcast(OM_PAGEENTER);
  mp->Play();
  const int id = media.lastId;
  // LOOPPLAYBACK=Yes is passed to Resume; at the end the player plays again and runs no
  // DoneAction.
  EXPECT_TRUE(media.media[id].loop);
  media.End(id);
  Deliver();
  EXPECT_TRUE(mp->Playing());
  EXPECT_TRUE(media.media[id].playing);
  EXPECT_EQ(f->host.Var("Said"), "play ");
}

TEST_F(MediaPlayerTest, CommandsReachThePlayerByName) {
  auto f = Page(Fixture("beep.wav"));
  PageLookup lookup(f->bg.get());
  RegisterKindCommands(f->host.engine.commands(), lookup);
  auto* mp = f->Obj<TLudoraMediaPlayer>("MP");
  f->Broadcast(OM_PAGEENTER);
  const int id = media.lastId;
  auto run = [&](const std::string& line) { f->host.engine.RunAction(line + "\r\n", 0, 1, 25, "Test"); };
  // Names are matched without regard to case.
  run("MediaPlayerPlay \"mp\"");
  EXPECT_TRUE(media.media[id].playing);
  run("MediaPlayerPause \"MP\"");
  EXPECT_TRUE(mp->Paused());
  media.media[id].position = 700;
  // Rewind seeks to 0 and stops playing without running CancelAction; only the later stop adds
  // "cancel".
  run("MediaPlayerRewind \"MP\"");
  EXPECT_EQ(media.media[id].position, 0);
  EXPECT_FALSE(mp->Playing());
  run("MediaPlayerPlay \"MP\"");
  run("MediaPlayerStop \"MP\"");
  EXPECT_FALSE(media.media[id].playing);
  run("MediaPlayerPlay \"Personne\"");
  EXPECT_EQ(f->host.Var("LastError"), ObjectMissingMessage("Personne"));
  // A new file for an open player: the old medium goes, the new one opens.
  EXPECT_TRUE(mp->SetFileNameText(Fixture("tune.mid")));
  EXPECT_TRUE(media.closed.count(id));
  EXPECT_EQ(media.media[media.lastId].path, Fixture("tune.mid"));
  EXPECT_EQ(mp->FileNameText(), Fixture("tune.mid"));
  Deliver();
  EXPECT_EQ(f->host.Var("Said"), "play play cancel ");
}

TEST_F(MediaPlayerTest, PicturesFollowThePaintMode) {
  // The picture area is 200 x 100 and the source 64 x 48. Keeping proportions scales by 100 / 48,
  // giving a width of 133 and x = (200 - 133) / 2 = 33.
  struct Case {
    int mode;
    QRect expected;
  } cases[] = {
      {1, QRect(0, 0, 200, 100)},    // pStretch: the whole area
      {2, QRect(33, 0, 133, 100)},   // pStretchAspect: centred, proportions kept
      {0, QRect(0, 0, 64, 48)},      // pNormal: the source size
  };
  for (const Case& c : cases) {
    auto f = Page(Fixture("clip.mp4"), "PICTSTYLE=" + std::to_string(c.mode) + "\n");
    auto* mp = f->Obj<TLudoraMediaPlayer>("MP");
    f->Broadcast(OM_PAGEENTER);
    ASSERT_TRUE(mp->IsOpen());
    EXPECT_EQ(media.media[media.lastId].holder, mp) << c.mode;
    EXPECT_EQ(media.media[media.lastId].video, c.expected) << c.mode;
  }
  // Without controls the picture takes the whole object and [VarName] starts at "0".
  auto f = Page(Fixture("clip.mp4"), "SHOWCONTROLS=No\n");
  auto* mp = f->Obj<TLudoraMediaPlayer>("MP");
  // Without controls, [Pos] is "0" before the page is entered and there is no play button.
  EXPECT_EQ(f->host.Var("Pos"), "0");
  EXPECT_EQ(mp->PlayBtn(), nullptr);
  f->Broadcast(OM_PAGEENTER);
  EXPECT_EQ(media.media[media.lastId].video, QRect(0, 0, 200, 128));
  // A click on the picture runs ClickAction.
  test::Mouse(mp, QEvent::MouseButtonPress, QPoint(50, 50));
  test::Mouse(mp, QEvent::MouseButtonRelease, QPoint(50, 50));
  Deliver();
  EXPECT_EQ(f->host.Var("Said"), "click ");
}

TEST_F(MediaPlayerTest, BadFilesShowAnErrorAndLeaveThePlayerClosed) {
  struct Case {
    std::string file;
    std::string error;
  } cases[] = {
      {"/nonexistent/absent.wav", "Fichier introuvable !"},
      {Fixture("junk.mid"), "Le fichier n'est pas un fichier multim\xE9" "dia valide."},
  };
  for (const Case& c : cases) {
    auto f = Page(c.file);
    auto* mp = f->Obj<TLudoraMediaPlayer>("MP");
    f->Broadcast(OM_PAGEENTER);
    EXPECT_FALSE(mp->IsOpen()) << c.file;
    EXPECT_EQ(f->host.errorBoxes, std::vector<std::string>{c.error});
    // On a closed player, play, stop and following run no script.
    mp->Play();
    mp->Stop();
    mp->FollowPosition();
    Deliver();
    EXPECT_EQ(f->host.Var("Said"), "") << "a player with no medium runs no script";
    EXPECT_FALSE(mp->PlayBtn()->isEnabled());
  }
  // Without a media service the object stays an empty player.
  auto f = Page(Fixture("beep.wav"));
  // With no service, entering the page opens nothing.
  f->host.media = nullptr;
  f->Broadcast(OM_PAGEENTER);
  EXPECT_FALSE(f->Obj<TLudoraMediaPlayer>("MP")->IsOpen());
}

TEST_F(MediaPlayerTest, AServiceGoneFirstIsNotCalled) {
  auto service = std::make_unique<RecordingMedia>();
  auto f = Page(Fixture("beep.wav"));
  f->host.media = service.get();
  auto* mp = f->Obj<TLudoraMediaPlayer>("MP");
  f->Broadcast(OM_PAGEENTER);
  mp->Play();
  ASSERT_TRUE(mp->IsOpen());
  // The player must not call the service after it is gone; the test checks this only by finishing
  // without a crash.
  service.reset();  // the window's services end before its pages
  mp->FollowPosition();
  mp->Stop();
  f.reset();  // the player goes without touching the service
}

// --- Animator

class AnimatorTest : public ::testing::Test {
 protected:
  std::unique_ptr<PageFixture> Page(const std::string& keys) {
    // The animator sits at 4, 4 on a 60 x 60 page; DoneAction appends "x" to [Done].
    auto f = std::make_unique<PageFixture>("OBJECTTYPE=19\nNAME=Anim\nX=4\nY=4\nW=50\nH=50\n"
                                           "OBJDONEACTION=SetVar \"[Done]\" \"[Done]x\"\n" + keys,
                                           60, 60);
    f->host.SetVar("Done", "");
    return f;
  }
  // The pixel at 6, 6 lies inside the 8 x 8 picture drawn from 4, 4.
  static QRgb Shown(PageFixture& f) { return test::Px(f.Render(), 6, 6); }
};

TEST_F(AnimatorTest, PlaysItsFramesFromThePageShownAndStopsOnExit) {
  auto f = Page("FILENAME=" + Fixture("spin.gif") + "\n");
  auto* a = f->Obj<TLudoraAnimator>("Anim");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->size(), QSize(8, 8)) << "AutoSizing keeps the picture's size";
  ASSERT_EQ(a->FrameCount(), 3);
  EXPECT_FALSE(a->Showing());
  // Before the page is shown, the first frame is drawn but not animated.
  EXPECT_EQ(Shown(*f), 0xFF0000u);
  f->Broadcast(OM_PAGESHOWN);
  EXPECT_TRUE(a->Showing());
  a->Advance();
  EXPECT_EQ(Shown(*f), 0x00FF00u);
  // Three advances through three frames wrap to frame 0 and count one loop.
  a->Advance();
  a->Advance();
  EXPECT_EQ(a->CurrentFrame(), 0);
  EXPECT_EQ(a->LoopsDone(), 1);
  EXPECT_TRUE(a->Showing()) << "LoopCount 0 animates without end";
  a->Advance();
  // Leaving the page stops the animation and rewinds it; showing the page again restarts it
  // because it was running.
  f->Broadcast(OM_PAGEEXIT);
  EXPECT_FALSE(a->Showing());
  EXPECT_EQ(a->CurrentFrame(), 0) << "AutoRewind: back to the first frame";
  f->Broadcast(OM_PAGESHOWN);
  EXPECT_TRUE(a->Showing()) << "it was running when the page was left";
  QCoreApplication::processEvents();
  EXPECT_EQ(f->host.Var("Done"), "");
}

TEST_F(AnimatorTest, LoopCountEndsWithDoneActionOnTheFirstOrLastFrame) {
  for (bool rewind : {true, false}) {
    // LOOPTIMES=-2 gives two loops here: five advances keep it showing and the sixth ends the
    // second loop.
    auto f = Page("FILENAME=" + Fixture("spin.gif") + "\nLOOPTIMES=-2\nAUTOREWIND=" + (rewind ? "Yes" : "No") + "\n");
    auto* a = f->Obj<TLudoraAnimator>("Anim");
    f->Broadcast(OM_PAGESHOWN);
    for (int i = 0; i < 5; ++i) a->Advance();
    EXPECT_TRUE(a->Showing());
    a->Advance();
    EXPECT_FALSE(a->Showing());
    // AutoRewind decides the final frame: the first with it, the last (2) without it; DoneAction
    // is posted with kind 7.
    EXPECT_EQ(a->CurrentFrame(), rewind ? 0 : 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(f->host.Var("Done"), "x");
    const auto& run = f->host.runs.back();
    EXPECT_EQ(run.kind, 7);
    EXPECT_EQ(run.sender, "Anim");
  }
}

TEST_F(AnimatorTest, GifPlayAndStopCommands) {
  auto f = Page("FILENAME=" + Fixture("spin.gif") + "\nAUTOSTART=No\nAUTOREWIND=No\n");
  PageLookup lookup(f->bg.get());
  RegisterKindCommands(f->host.engine.commands(), lookup);
  auto* a = f->Obj<TLudoraAnimator>("Anim");
  f->Broadcast(OM_PAGESHOWN);
  EXPECT_FALSE(a->Showing()) << "AutoStart off";
  auto run = [&](const std::string& line) { f->host.engine.RunAction(line + "\r\n", 0, 1, 25, "Test"); };
  // As asserted below, a count of "-1" gives LoopCount 1.
  run("GIFPlay \"anim\" \"-1\"");
  EXPECT_TRUE(a->Showing());
  EXPECT_EQ(a->LoopCount(), 1);
  a->Advance();
  run("GIFStop \"Anim\"");
  EXPECT_FALSE(a->Showing());
  EXPECT_EQ(a->CurrentFrame(), 1) << "without AutoRewind it pauses where it is";
  run("GIFPlay \"Anim\" \"0\"");
  a->Advance();
  EXPECT_EQ(a->CurrentFrame(), 2) << "and a later start resumes from there";
  EXPECT_EQ(a->FileNameText(), Fixture("spin.gif"));
}

TEST_F(AnimatorTest, DamagedMissingAndStillPicturesNeverCrash) {
  // A GIF cut short plays the frames there are (or shows still); a missing file shows the box.
  auto cut = Page("FILENAME=" + Fixture("cut.gif") + "\n");
  auto* a = cut->Obj<TLudoraAnimator>("Anim");
  cut->Broadcast(OM_PAGESHOWN);
  for (int i = 0; i < 10; ++i) a->Advance();
  cut->Render();
  // With AUTOSIZE=No, a missing file keeps the 50 x 50 box and never starts.
  auto missing = Page("FILENAME=/nonexistent/none.gif\nAUTOSIZE=No\n");
  auto* m = missing->Obj<TLudoraAnimator>("Anim");
  missing->Broadcast(OM_PAGESHOWN);
  EXPECT_FALSE(m->Showing());
  EXPECT_EQ(m->size(), QSize(50, 50));
  m->Advance();
  missing->Render();
  // Another file for the object: reloaded, and a still picture does not animate.
  EXPECT_TRUE(m->SetFileNameText(test::SourceDir() + "/examples/demo/etoile.png"));
  m->Advance();
  EXPECT_FALSE(m->Showing());
  EXPECT_FALSE(m->Animated());
}

}  // namespace
}  // namespace ludora
