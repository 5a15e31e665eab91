// The media service over Qt Multimedia and FluidSynth: files played to their end (WAV, MIDI,
// RMI), damaged and missing files, a tone recorded from a PulseAudio null sink and measured with
// sox, the mixer lines, and the media control command strings, junk included.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "common/test_util.h"
#include "platform/media/media.h"

using namespace ludora;
using ludora::test::RunCommand;
using ludora::test::TempDir;

namespace {

// The null sink must be there before Qt looks for audio devices.
bool StartNullSink() {
  // Being static, the sink is started at most once, and only if no Qt application exists yet;
  // later calls return the first result.
  static bool started = !QCoreApplication::instance() && ludora::test::StartNullSink();
  return started;
}

// Creates a QGuiApplication at most once and never deletes it. argc and argv are static because Qt
// keeps referring to them for the life of the application.
void EnsureApp() {
  StartNullSink();
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char arg0[] = "media_test";
  static char* argv[] = {arg0, nullptr};
  new QGuiApplication(argc, argv);
}

std::string Fixture(const char* name) { return ludora::test::SourceDir() + "/tests/media/" + name; }

// Runs Qt events in slices of up to 20 ms until done holds or ms have passed, then returns done's
// final value. With a predicate that is always false, it simply waits ms while events are
// processed.
bool RunUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class MediaTest : public ::testing::Test {
 protected:
  // Notifications from media are stored in lastId and lastCode, which the tests poll through
  // RunUntil.
  void SetUp() override {
    EnsureApp();
    media.onNotify = [this](int id, int code) {
      lastId = id;
      lastCode = code;
    };
  }
  // Opens and plays a file; the notification it ends with (0: none within the time).
  int PlayToEnd(const std::string& file, int ms = 8000) {
    std::string error;
    int id = media.Open(file, error);
    EXPECT_GT(id, 0) << file << ": " << error;
    if (id == 0) return 0;
    EXPECT_TRUE(media.Play(id, false, error)) << error;
    // lastCode is reset so the loop below waits for a new notification.
    lastCode = 0;
    RunUntil([&] { return lastCode != 0; }, ms);
    EXPECT_EQ(lastId, id);
    // The file is closed here, so every file played leaves openCount at zero.
    media.Close(id);
    return lastCode;
  }

  QtMediaControl media{nullptr};
  int lastId = 0;
  int lastCode = 0;
};

// Every fixture, sound and video alike, must end with kNotifySuccessful within the default 8000
// ms.
TEST_F(MediaTest, FilesPlayToTheirEnd) {
  for (const char* f : {"beep.wav", "tune.mid", "tune.rmi", "clip.mp4"})
    EXPECT_EQ(PlayToEnd(Fixture(f)), MediaControlService::kNotifySuccessful) << f;
  EXPECT_EQ(media.openCount(), 0);
}

TEST_F(MediaTest, VideoReportsItsSize) {
  std::string error;
  int id = media.Open(Fixture("clip.mp4"), error);
  ASSERT_GT(id, 0) << error;
  int w = 0, h = 0;
  // HasVideo returns the picture size through w and h. A WAV file has no picture.
  EXPECT_TRUE(media.HasVideo(id, w, h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  int sound = media.Open(Fixture("beep.wav"), error);
  EXPECT_FALSE(media.HasVideo(sound, w, h));
  media.CloseAll();
}

TEST_F(MediaTest, BadFilesGiveAnErrorOrEndNeverCrash) {
  std::string error;
  EXPECT_EQ(media.Open("/nonexistent/x.wav", error), 0);
  // rfind with start 0 finds the text only at the very start, so a result of 0 means the error
  // begins with that text.
  EXPECT_EQ(error.rfind("MCI Le fichier sp\xE9" "cifi\xE9" " est introuvable.", 0), 0u) << error;
  EXPECT_EQ(media.Open(Fixture("junk.mid"), error), 0);
  EXPECT_FALSE(error.empty());
  // A WAV cut in its data: refused, or it plays what there is and ends.
  if (int id = media.Open(Fixture("cut.wav"), error)) {
    ASSERT_TRUE(media.Play(id, false, error));
    RunUntil([&] { return lastCode != 0; }, 5000);
    EXPECT_NE(lastCode, 0);
  }
  media.CloseAll();
  EXPECT_EQ(media.openCount(), 0);
}

// For a MIDI file and a video: play past 100 ms, pause and check the position holds, stop back to
// 0, seek to the middle, then resume. The end must notify success once and leave the medium not
// playing.
TEST_F(MediaTest, PausedResumedStoppedAndSoughtAsAPlayerObjectAsks) {
  for (const char* f : {"tune.mid", "clip.mp4"}) {
    SCOPED_TRACE(f);
    std::string error;
    int id = media.Open(Fixture(f), error);
    ASSERT_GT(id, 0) << error;
    const long long length = media.LengthMs(id);
    EXPECT_GT(length, 500);
    ASSERT_TRUE(media.Resume(id, false, error)) << error;
    EXPECT_TRUE(RunUntil([&] { return media.PositionMs(id) > 100; }, 3000));
    media.Pause(id);
    EXPECT_FALSE(media.IsPlaying(id));
    // The pause gets 100 ms to settle before the held position is taken.
    RunUntil([] { return false; }, 100);
    const long long held = media.PositionMs(id);
    RunUntil([] { return false; }, 300);
    EXPECT_LE(media.PositionMs(id), held + 50) << "a paused medium stays where it is";
    media.Stop(id);
    // Stop rewinds, so the position must return to 0.
    EXPECT_TRUE(RunUntil([&] { return media.PositionMs(id) == 0; }, 2000));
    media.Seek(id, length / 2);
    // The seek must land within 150 ms of half the length.
    EXPECT_TRUE(RunUntil([&] { return std::abs(media.PositionMs(id) - length / 2) < 150; }, 2000)) << media.PositionMs(id);
    // On from there to the end, which notifies once.
    lastCode = 0;
    ASSERT_TRUE(media.Resume(id, false, error));
    EXPECT_TRUE(RunUntil([&] { return lastCode != 0; }, 5000));
    EXPECT_EQ(lastCode, MediaControlService::kNotifySuccessful);
    EXPECT_FALSE(media.IsPlaying(id));
    media.Close(id);
  }
}

TEST_F(MediaTest, ACutVideoAndManyClosedVideosLeaveNoThreadBehind) {
  // Counts this process's threads by the entries in /proc/self/task.
  auto threads = [] { return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                            std::filesystem::directory_iterator{})); };
  std::string error;
  // Cut before its index: refused, or played as far as it goes.
  if (int id = media.Open(Fixture("cut.mp4"), error)) {
    media.Play(id, false, error);
    RunUntil([&] { return lastCode != 0; }, 3000);
    media.Close(id);
  } else {
    EXPECT_FALSE(error.empty());
  }
  // Opens, plays until the position moves, then closes. An ASSERT inside this lambda returns only
  // from the lambda.
  auto cycle = [&] {
    int id = media.Open(Fixture("clip.mp4"), error);
    ASSERT_GT(id, 0) << error;
    ASSERT_TRUE(media.Play(id, false, error));
    RunUntil([&] { return media.PositionMs(id) > 0; }, 2000);
    media.Close(id);
  };
  // One cycle runs before the count is taken, so threads that start once on first use are part of
  // the baseline.
  cycle();
  RunUntil([] { return false; }, 500);
  const int before = threads();
  for (int i = 0; i < 10; ++i) cycle();
  RunUntil([] { return false; }, 500);
  // Ten more cycles may leave at most two extra threads.
  EXPECT_LE(threads(), before + 2);
  EXPECT_EQ(media.openCount(), 0);
}

// Alternates MIDI and WAV files. Two of every three are closed while still playing, and the rest
// are left for CloseAll, with events processed between starts.
TEST_F(MediaTest, AHundredSoundsStartedAndClosed) {
  std::string error;
  for (int i = 0; i < 100; ++i) {
    int id = media.Open(Fixture(i % 2 ? "beep.wav" : "tune.mid"), error);
    ASSERT_GT(id, 0) << error;
    ASSERT_TRUE(media.Play(id, false, error));
    if (i % 3) media.Close(id);
    QCoreApplication::processEvents();
  }
  media.CloseAll();
  EXPECT_EQ(media.openCount(), 0);
  RunUntil([] { return false; }, 200);  // queued signals of closed players find nothing
}

TEST_F(MediaTest, MixerLinesReadBackWhatWasSet) {
  // A mixer line starts at full scale, 65535.
  EXPECT_EQ(media.GetVolume("Wave"), 65535);
  // Levels are given as an 8-bit value times 257, so dividing by 257 gives the value back. Line
  // names ignore case.
  media.SetVolume("wave", 255 * 257);
  media.SetVolume("Midi", 12 * 257);
  media.SetVolume("whatever", 100 * 257);
  // 255 * 257 is 65535, so Wave stays at full scale.
  EXPECT_EQ(media.GetVolume("WAVE"), 65535);
  EXPECT_EQ(media.GetVolume("midi") / 257, 12);
  EXPECT_EQ(media.GetVolume("Speakers") / 257, 100);  // any other name is the master line
  // CD is its own line, untouched by the master setting, so it stays at full scale.
  EXPECT_EQ(media.GetVolume("CD"), 65535);
}

// Each command string gives an error number, and a text that is empty exactly when the error is 0.
// The response must match the given regular expression as a whole.
TEST_F(MediaTest, CommandStrings) {
  struct Case {
    std::string command;
    int error;
    std::string response;  // regex
  };
  std::string tune = Fixture("tune.mid");
  std::string clip = Fixture("clip.mp4");
  const Case cases[] = {
      {"", 267, ""},
      {"fly me to the moon", 261, ""},
      {"play", 292, ""},
      {"play nobody", 263, ""},
      {"open /no/such/file.wav alias x", 275, ""},
      {"open \"" + tune + "\" type sequencer alias Tune", 0, "[0-9]+"},
      {"open \"" + tune + "\" alias tune", 289, ""},
      {"open \"" + tune + "\" type tapedeck alias other", 266, ""},
      {"status tune mode", 0, "stopped"},
      {"status tune length", 0, "(9[0-9][0-9]|1[0-9][0-9][0-9])"},
      {"status tune colour", 259, ""},
      {"set tune time format frames", 0, ""},
      {"status tune time format", 0, "frames"},
      {"set tune time format ms", 0, ""},
      {"play tune from abc", 270, ""},
      {"play tune from 99999999", 282, ""},
      {"play tune from 0 to 300 wait", 0, ""},
      {"status tune position", 0, "(2[5-9][0-9]|3[0-9][0-9])"},
      {"play tune", 0, ""},
      {"pause tune", 0, ""},
      {"status tune mode", 0, "paused"},
      {"resume tune", 0, ""},
      {"status tune mode", 0, "playing"},
      {"seek tune to start", 0, ""},
      {"status tune position", 0, "0"},
      {"window tune handle 0", 274, ""},
      {"put tune destination at 0 0 10 10", 274, ""},  // a tune has no picture
      {"open \"" + clip + "\" type mpegvideo alias clip", 0, "[0-9]+"},
      {"put clip destination at 10 20 64 48", 0, ""},
      {"where clip destination", 0, "10 20 64 48"},
      {"put clip window at 1 2 x 4", 270, ""},
      {"put clip window at 1 2 0 4", 282, ""},
      {"window clip state hide", 0, ""},
      {"window clip state show", 0, ""},
      {"window clip handle 1234", 274, ""},
      {"close all", 0, ""},
      {"status tune mode", 263, ""},
  };
  for (const Case& c : cases) {
    int error = -1;
    std::string response, text;
    // SendString returns true even for commands that fail, and the error number carries the
    // outcome.
    ASSERT_TRUE(media.SendString(c.command, error, response, text));
    EXPECT_EQ(error, c.error) << c.command << " -> " << text;
    EXPECT_EQ(text.empty(), c.error == 0) << c.command;
    // regex_match needs the whole response to match, so an empty pattern demands an empty
    // response.
    EXPECT_TRUE(std::regex_match(response, std::regex(c.response))) << c.command << " -> " << response;
  }
  EXPECT_EQ(media.openCount(), 0);
}

// A tone through the null sink, recorded from its monitor.
TEST(MediaSound, ToneOf440HzLasts150Ms) {
  // Skips when the parec recorder or sox is missing.
  if (RunCommand("command -v parec >/dev/null && command -v sox >/dev/null") != 0) GTEST_SKIP() << "parec or sox missing";
  // StartNullSink keeps its first result, so the sink exists only if it started before any Qt
  // application was made.
  if (!StartNullSink()) GTEST_SKIP() << "no PulseAudio null sink (it must start before Qt: run the test alone)";
  EnsureApp();
  TempDir dir;
  std::string rec = dir.file("rec.wav");
  // The recorder runs 4 s on its own (a loaded machine is slow to start it); the tone starts after 1.5 s.
  ASSERT_EQ(RunCommand("(timeout -s INT 4 parec --device=nullsink.monitor --latency-msec=20 --file-format=wav "
                       "--rate=44100 --channels=1 " + rec + " >/dev/null 2>&1 &)"), 0);
  // Waits 1500 ms with events running, so the tone falls well inside the recording.
  RunUntil([] { return false; }, 1500);
  {
    // A separate media object, kept for 1000 ms so the 150 ms tone can finish before it is
    // destroyed.
    QtMediaControl media(nullptr);
    media.PlayTone(440, 150);
    RunUntil([] { return false; }, 1000);
  }
  // 1.5 s, 1 s and 2 s add up to 4.5 s, past parec's 4 s timeout, so the recording is finished
  // before sox reads it.
  RunCommand("sleep 2");
  std::string stat;
  // The sound alone (silence cut at both ends), then its length and rough frequency.
  ASSERT_EQ(RunCommand("sox " + rec + " -n silence 1 0.005 2% reverse silence 1 0.005 2% reverse stat 2>&1", &stat), 0);
  std::string whole;
  RunCommand("sox " + rec + " -n stat 2>&1", &whole);
  // Both reports go into stat, so a failure message also shows the whole recording.
  stat += "\n(whole recording)\n" + whole;
  std::smatch m;
  // The trimmed report comes first in stat, so regex_search finds its length before the whole
  // recording's.
  ASSERT_TRUE(std::regex_search(stat, m, std::regex("Length \\(seconds\\):\\s*([0-9.]+)"))) << stat;
  double length = std::stod(m[1]);
  // The 150 ms tone may be off by up to 30 ms either way.
  EXPECT_GT(length, 0.12) << stat;
  EXPECT_LT(length, 0.18) << stat;
  ASSERT_TRUE(std::regex_search(stat, m, std::regex("Rough\\s+frequency:\\s*([0-9]+)"))) << stat;
  // The frequency may be off by up to 15 Hz.
  EXPECT_NEAR(std::stoi(m[1]), 440, 15) << stat;
}

}  // namespace
