// The media service on the player's mixer: files of every kind played to their exact end (WAV in
// PCM and ADPCM, MP3, MIDI, RMI, videos), video pictures checked as pixels, damaged and missing
// files, hundreds of sounds, pause against end, the mixer lines, the media control command
// strings, a tone recorded from a PulseAudio null sink and measured with sox, and the mixer
// without a sound server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "common/test_util.h"
#include "platform/media/media.h"
#include "platform/media/midi_tune.h"
#include "platform/media/mixer.h"
#include "platform/media/sound_file.h"

using namespace ludora;
using ludora::test::RunCommand;
using ludora::test::TempDir;

namespace {

// The null sink must be there before the mixer connects.
bool StartNullSink() {
  static bool started = ludora::test::StartNullSink();
  return started;
}

void EnsureApp() {
  StartNullSink();
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char arg0[] = "media_test";
  static char* argv[] = {arg0, nullptr};
  new QApplication(argc, argv);
}

std::string Fixture(const char* name) { return ludora::test::SourceDir() + "/tests/media/" + name; }

bool RunUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

bool HaveFfmpeg() { return RunCommand("command -v ffmpeg >/dev/null 2>&1") == 0; }

// Files made by ffmpeg for this run: name -> the arguments that make it (output last).
std::string Make(const TempDir& dir, const std::string& name, const std::string& args) {
  const std::string path = dir.file(name);
  EXPECT_EQ(RunCommand("ffmpeg -loglevel error -y " + args + " " + path), 0) << name;
  return path;
}

// Two colours of 0.5 s each (red, then blue) at 10 pictures a second, with a 440 Hz sound.
const char* kRedThenBlue =
    "-f lavfi -i color=c=red:s=64x48:r=10:d=0.5 -f lavfi -i color=c=blue:s=64x48:r=10:d=0.5 "
    "-f lavfi -i sine=f=440:d=1:r=22050 -filter_complex [0][1]concat=n=2:v=1:a=0[v] -map [v] -map 2";

// The application and the null sink exist before the fixture's mixer connects.
struct AppFirst {
  AppFirst() { EnsureApp(); }
};

class MediaTest : public ::testing::Test, AppFirst {
 protected:
  void SetUp() override {
    EnsureApp();
    media.onNotify = [this](int id, int code) {
      lastId = id;
      lastCode = code;
      ++notifications;
    };
  }
  // Opens and plays a file to its end: the notification (0: none in time); the medium's
  // position at its end is checked against its length.
  int PlayToEnd(const std::string& file, int ms = 8000) {
    std::string error;
    int id = media.Open(file, error);
    EXPECT_GT(id, 0) << file << ": " << error;
    if (id == 0) return 0;
    const long long startClock = media.mixer().Clock();
    EXPECT_TRUE(media.Play(id, false, error)) << error;
    lastCode = 0;
    RunUntil([&] { return lastCode != 0; }, ms);
    EXPECT_EQ(lastId, id);
    // Exact: the whole medium was rendered, and it ended no sooner than its length on the
    // mixer's clock.
    const long long length = media.LengthMs(id);
    EXPECT_GT(length, 0) << file;
    EXPECT_NEAR(media.PositionMs(id), length, 15) << file;
    EXPECT_GE(audio::FramesToMs(media.mixer().Clock() - startClock) + 15, length) << file;
    EXPECT_FALSE(media.IsPlaying(id));
    media.Close(id);
    return lastCode;
  }

  MixerMediaControl media{nullptr};
  int lastId = 0;
  int lastCode = 0;
  int notifications = 0;
};

// A sound of each kind: a file of the tests, or one that ffmpeg makes from a 0.6 s tone.
struct SoundCase {
  const char* name;
  const char* codec;  // null: the file of the tests
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class MediaSoundFile : public MediaTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(MediaSoundFile, PlaysToItsExactEnd) {
  const SoundCase& c = GetParam();
  TempDir dir;
  std::string file = Fixture(c.name);
  if (c.codec) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
    file = Make(dir, c.name, std::string("-f lavfi -i sine=f=440:d=0.6:r=22050 ") + c.codec);
  }
  EXPECT_EQ(PlayToEnd(file), MediaControlService::kNotifySuccessful);
  EXPECT_EQ(media.openCount(), 0);
  EXPECT_EQ(media.mixer().VoiceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MediaSoundFile,
                         ::testing::Values(SoundCase{"beep.wav", nullptr}, SoundCase{"tune.mid", nullptr},
                                           SoundCase{"tune.rmi", nullptr}, SoundCase{"clip.mp4", nullptr},
                                           SoundCase{"adpcm.wav", "-c:a adpcm_ms"},
                                           SoundCase{"ima.wav", "-c:a adpcm_ima_wav"},
                                           SoundCase{"u8.wav", "-c:a pcm_u8 -ac 2"},
                                           SoundCase{"song.mp3", "-c:a libmp3lame -b:a 64k"},
                                           SoundCase{"song.mp2", "-c:a mp2"}, SoundCase{"song.wma", "-c:a wmav2"},
                                           SoundCase{"song.ogg", "-c:a libvorbis"}),
                         [](const ::testing::TestParamInfo<SoundCase>& info) {
                           std::string n = info.param.name;
                           n[n.find('.')] = '_';
                           return n;
                         });

// Old and newer video codecs: the size, the pictures at their times (as pixels of the window
// that shows them, offscreen), seeking back and forth, and the end.
struct VideoCase {
  const char* name;
  const char* codecs;  // the ffmpeg arguments after the red-then-blue source; null: written by a script
  bool sound = true;
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class MediaVideoTest : public MediaTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(MediaVideoTest, PicturesFollowTheirSound) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  const VideoCase& c = GetParam();
  TempDir dir;
  std::string file = dir.file(c.name);
  if (!c.codecs)
    ASSERT_EQ(RunCommand("python3 " + test::SourceDir() + "/tests/media/make_rle_avi.py " + file), 0);
  else if (c.sound)
    file = Make(dir, c.name, std::string(kRedThenBlue) + " " + c.codecs);
  else
    file = Make(dir, c.name,
                "-f lavfi -i color=c=red:s=64x48:r=10:d=0.5 -f lavfi -i color=c=blue:s=64x48:r=10:d=0.5 "
                "-filter_complex [0][1]concat=n=2:v=1:a=0 " + std::string(c.codecs));
  QWidget page;
  page.resize(200, 150);
  std::string error;
  int id = media.Open(file, error);
  ASSERT_GT(id, 0) << error;
  int w = 0, h = 0;
  ASSERT_TRUE(media.HasVideo(id, w, h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_NEAR(media.LengthMs(id), 1000, 120);  // as the container says (ASF counts more)
  media.ShowVideoIn(id, &page, 10, 20, 64, 48);
  QWidget* view = media.VideoWindow(id);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->geometry(), QRect(10, 20, 64, 48));
  auto colour = [&] { return view->grab().toImage().pixelColor(32, 24); };
  auto colourAt = [&](long long ms) {
    media.Seek(id, ms);
    return colour();
  };
  // The first picture before it plays, then the second half, then back.
  QColor first = colour();
  EXPECT_GT(first.red(), 200);
  EXPECT_LT(first.blue(), 60);
  QColor later = colourAt(750);
  EXPECT_GT(later.blue(), 200);
  EXPECT_LT(later.red(), 60);
  QColor back = colourAt(100);
  EXPECT_GT(back.red(), 200);
  // Played from there to the end: the last picture stays.
  lastCode = 0;
  ASSERT_TRUE(media.Resume(id, false, error));
  EXPECT_TRUE(RunUntil([&] { return lastCode != 0; }, 5000));
  EXPECT_EQ(lastCode, MediaControlService::kNotifySuccessful);
  QColor end = colour();
  EXPECT_GT(end.blue(), 200);
  media.Close(id);
  EXPECT_TRUE(page.findChildren<QWidget*>().isEmpty()) << "closing a medium takes its window away";
}

INSTANTIATE_TEST_SUITE_P(Codecs, MediaVideoTest,
                         ::testing::Values(VideoCase{"cinepak.avi", "-c:v cinepak -c:a pcm_s16le"},
                                           VideoCase{"msvideo1.avi", "-c:v msvideo1 -c:a adpcm_ms"},
                                           VideoCase{"mpeg1.mpg", "-c:v mpeg1video -r 25 -c:a mp2"},
                                           VideoCase{"wmv.wmv", "-c:v wmv2 -c:a wmav2"},
                                           VideoCase{"silent.avi", "-c:v cinepak", false},
                                           VideoCase{"msrle.avi", nullptr}),
                         [](const ::testing::TestParamInfo<VideoCase>& info) {
                           std::string n = info.param.name;
                           return n.substr(0, n.find('.'));
                         });

TEST_F(MediaTest, BadFilesGiveAnErrorOrEndNeverCrash) {
  std::string error;
  EXPECT_EQ(media.Open("/nonexistent/x.wav", error), 0);
  EXPECT_EQ(error.rfind("MCI Le fichier sp\xE9" "cifi\xE9" " est introuvable.", 0), 0u) << error;
  TempDir dir;
  auto write = [&](const char* name, const std::string& bytes) {
    test::WriteFileBytes(dir.file(name), bytes);
    return dir.file(name);
  };
  const std::string wav = test::ReadFileBytes(Fixture("beep.wav"));
  std::string huge = wav;
  huge[40] = huge[41] = huge[42] = '\xFF';
  huge[43] = '\x7F';  // its data declared 2 GB long
  std::string midi = test::ReadFileBytes(Fixture("tune.mid"));
  std::string bogusTrack = midi;
  bogusTrack[18] = bogusTrack[19] = bogusTrack[20] = '\x7F';  // the track claims 2 GB
  std::string mp3;
  if (HaveFfmpeg())
    mp3 = test::ReadFileBytes(Make(dir, "whole.mp3", "-f lavfi -i sine=f=440:d=1 -c:a libmp3lame -b:a 32k"));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut.wav", test::ReadFileBytes(Fixture("cut.wav"))},
      {"header.wav", wav.substr(0, 30)},
      {"huge.wav", huge},
      {"empty.wav", ""},
      {"cut.mp3", mp3.substr(0, mp3.size() / 3)},
      {"noise.mp3", std::string(5000, '\x55')},
      {"junk.mid", test::ReadFileBytes(Fixture("junk.mid"))},
      {"bogus.mid", bogusTrack},
      {"cut.mid", midi.substr(0, 30)},
      {"notvideo.avi", "RIFF\x10\0\0\0AVI LIST this is no video at all"},
      {"notvideo.mpg", std::string(3000, '\x01')},
      {"cut.mp4", test::ReadFileBytes(Fixture("cut.mp4"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.name, c.bytes);
    int id = media.Open(path, error);
    if (id == 0) {
      EXPECT_EQ(error.rfind("MCI ", 0), 0u) << error;
      EXPECT_GT(error.size(), 10u);
      continue;
    }
    // Accepted: it plays what there is and ends.
    lastCode = 0;
    ASSERT_TRUE(media.Play(id, false, error));
    EXPECT_TRUE(RunUntil([&] { return lastCode != 0; }, 5000));
    media.Close(id);
  }
  EXPECT_EQ(media.openCount(), 0);
}

TEST_F(MediaTest, ASoundDeletedWhilePlayingEnds) {
  TempDir dir;
  const std::string path = dir.file("gone.wav");
  std::filesystem::copy_file(Fixture("beep.wav"), path);
  std::string error;
  int id = media.Open(path, error);
  ASSERT_GT(id, 0) << error;
  ASSERT_TRUE(media.Play(id, false, error));
  std::filesystem::remove(path);
  EXPECT_TRUE(RunUntil([&] { return lastCode != 0; }, 5000));
  EXPECT_EQ(lastCode, MediaControlService::kNotifySuccessful);
  media.Close(id);
}

TEST_F(MediaTest, PausedResumedStoppedAndSoughtAsAPlayerObjectAsks) {
  for (const char* f : {"tune.mid", "clip.mp4", "beep.wav"}) {
    SCOPED_TRACE(f);
    std::string error;
    int id = media.Open(Fixture(f), error);
    ASSERT_GT(id, 0) << error;
    const long long length = media.LengthMs(id);
    EXPECT_GT(length, 250);
    ASSERT_TRUE(media.Resume(id, false, error)) << error;
    EXPECT_TRUE(RunUntil([&] { return media.PositionMs(id) > 100; }, 3000));
    media.Pause(id);
    EXPECT_FALSE(media.IsPlaying(id));
    const long long held = media.PositionMs(id);
    RunUntil([] { return false; }, 150);
    EXPECT_EQ(media.PositionMs(id), held) << "a paused medium stays where it is";
    media.Stop(id);
    EXPECT_EQ(media.PositionMs(id), 0);
    media.Seek(id, length / 2);
    EXPECT_NEAR(media.PositionMs(id), length / 2, 30);
    // On from there to the end, which notifies once.
    lastCode = 0;
    notifications = 0;
    ASSERT_TRUE(media.Resume(id, false, error));
    EXPECT_TRUE(RunUntil([&] { return lastCode != 0; }, 5000));
    EXPECT_EQ(lastCode, MediaControlService::kNotifySuccessful);
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(media.IsPlaying(id));
    media.Close(id);
  }
}

// A medium held just before (or as) its end says nothing until it plays on: its end never comes
// after the pause as if the pause had not been.
TEST_F(MediaTest, PauseThenEndNeverInTheWrongOrder) {
  std::string error;
  int id = media.Open(Fixture("beep.wav"), error);
  ASSERT_GT(id, 0) << error;
  const long long length = media.LengthMs(id);
  for (long long before : {60LL, 20LL, 5LL, 1LL}) {
    SCOPED_TRACE(before);
    media.Seek(id, length - before);
    notifications = 0;
    ASSERT_TRUE(media.Resume(id, false, error));
    // Held as its last samples play (or just after they did): the end may have been mixed and
    // be on its way, or even have come already.
    RunUntil([&] { return notifications > 0 || media.PositionMs(id) >= length - before / 2; }, 1000);
    media.Pause(id);
    const int before_pause = notifications;
    RunUntil([] { return false; }, 150);
    EXPECT_EQ(notifications, before_pause) << "no end after the pause";
    if (before_pause) continue;
    ASSERT_TRUE(media.Resume(id, false, error));
    EXPECT_TRUE(RunUntil([&] { return notifications > 0; }, 2000));
    RunUntil([] { return false; }, 50);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(lastCode, MediaControlService::kNotifySuccessful);
  }
  media.Close(id);
}

TEST_F(MediaTest, LoopsGoOnWithoutEndAndATuneLoopsAtOnce) {
  std::string error;
  for (const char* f : {"beep.wav", "tune.mid"}) {
    SCOPED_TRACE(f);
    int id = media.Open(Fixture(f), error);
    ASSERT_GT(id, 0) << error;
    const long long length = media.LengthMs(id);
    const long long start = media.mixer().Clock();
    ASSERT_TRUE(media.Play(id, true, error));
    notifications = 0;
    RunUntil([&] { return audio::FramesToMs(media.mixer().Clock() - start) > length * 2 + 100; }, 5000);
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(media.IsPlaying(id));
    // Looping in place: its position is where the clock says within the current round.
    const long long played = audio::FramesToMs(media.mixer().Clock() - start);
    EXPECT_NEAR(media.PositionMs(id), played % length, 60);
    media.Close(id);
  }
}

TEST_F(MediaTest, AThousandSoundsStartedOneAfterAnother) {
  std::string error;
  // As a script does line after line: each closed, or left to play to its end (a tune is
  // closed before the next one starts, as a new tune stops the one before).
  for (int i = 0; i < 1000; ++i) {
    const bool tune = i % 5 == 0;
    int id = media.Open(Fixture(tune ? "tune.mid" : "beep.wav"), error);
    ASSERT_GT(id, 0) << error;
    ASSERT_TRUE(media.Play(id, false, error));
    if (tune || i % 7) media.Close(id);
    if (i % 50 == 0) QCoreApplication::processEvents();
  }
  media.CloseAll();
  EXPECT_EQ(media.openCount(), 0);
  EXPECT_EQ(media.mixer().VoiceCount(), 0);
}

TEST_F(MediaTest, TwoHundredSoundsAtOnceAllEnd) {
  std::string error;
  std::vector<int> ids;
  for (int i = 0; i < 200; ++i) {
    int id = media.Open(Fixture("beep.wav"), error);
    ASSERT_GT(id, 0) << error;
    ids.push_back(id);
  }
  int ended = 0;
  media.onNotify = [&](int, int code) { ended += code == MediaControlService::kNotifySuccessful; };
  for (int id : ids) ASSERT_TRUE(media.Play(id, false, error));
  EXPECT_TRUE(RunUntil([&] { return ended == 200; }, 8000)) << ended;
  media.CloseAll();
  EXPECT_EQ(media.mixer().VoiceCount(), 0);
}

TEST_F(MediaTest, MixerLinesAreGainsAndReadBackWhatWasSet) {
  EXPECT_EQ(media.GetVolume("Wave"), 65535);
  media.SetVolume("wave", 255 * 257);
  media.SetVolume("Midi", 12 * 257);
  media.SetVolume("whatever", 100 * 257);
  media.SetVolume("Aux", 7 * 257);
  EXPECT_EQ(media.GetVolume("WAVE"), 65535);
  EXPECT_EQ(media.GetVolume("midi") / 257, 12);
  EXPECT_EQ(media.GetVolume("Speakers") / 257, 100);  // any other name is the master line
  EXPECT_EQ(media.GetVolume("CD") / 257, 7);          // "Aux" is the compact-disc line
  media.SetVolume("cd", 9 * 257);
  EXPECT_EQ(media.GetVolume("aux") / 257, 9);
  EXPECT_EQ(media.GetVolume("Auxiliary"), 65535);  // a line of its own
}

TEST(MediaMixer, GainsScaleTheVoicesOfTheirLine) {
  // Rendered by hand: a 0.5 tone on the wave line at half wave and half master volume.
  struct Constant : audio::Voice {
    int Render(float* out, int frames) override {
      std::fill(out, out + frames * audio::kChannels, 0.5f);
      return frames;
    }
  };
  ::setenv("PULSE_SERVER", "unix:/nonexistent/ludora-test", 1);
  audio::Mixer mixer;  // unheard: only this test renders
  ::unsetenv("PULSE_SERVER");
  struct Case {
    audio::Mixer::Line line;
    float expected;
  } cases[] = {{audio::Mixer::kLineWave, 0.5f * 0.5f * 0.25f}, {audio::Mixer::kLineMidi, 0.5f * 0.25f},
               {audio::Mixer::kLineNone, 0.5f * 0.25f}};
  mixer.SetGain(audio::Mixer::kLineWave, 0.5f);
  mixer.SetMasterGain(0.25f);
  for (const Case& c : cases) {
    // The clock renders too, into nothing: what is read here is a block of this test's own.
    int id = mixer.Add(std::make_shared<Constant>(), c.line);
    mixer.SetPlaying(id, true, 1);
    std::vector<float> out(64 * audio::kChannels);
    mixer.Render(out.data(), 64);
    EXPECT_FLOAT_EQ(out[10], c.expected);
    mixer.Remove(id);
  }
}

// The mixer's threads (output, feeder), the codecs' and the synthesizer's are all gone with the
// media service, whatever played.
TEST(MediaMixer, NoThreadIsLeftOnceTheServiceIsGone) {
  EnsureApp();
  auto threads = [] {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator{}));
  };
  auto cycle = [] {
    QWidget page;
    MixerMediaControl media(&page);
    std::string error;
    for (const char* f : {"beep.wav", "tune.mid", "clip.mp4"}) {
      int id = media.Open(Fixture(f), error);
      ASSERT_GT(id, 0) << error;
      media.ShowVideo(id, 0, 0, 32, 24);
      ASSERT_TRUE(media.Play(id, true, error));
    }
    media.PlayTone(440, 1000);
    RunUntil([] { return false; }, 300);
  };
  cycle();  // what Qt starts once for the first window stays
  RunUntil([] { return false; }, 100);
  const int before = threads();
  cycle();
  EXPECT_TRUE(RunUntil([&] { return threads() == before; }, 2000)) << threads() << " threads, " << before << " before";
}

TEST(MediaMixer, WithoutASoundServerSoundsStillEndOnTheMixersClock) {
  EnsureApp();
  ::setenv("PULSE_SERVER", "unix:/nonexistent/ludora-test", 1);
  MixerMediaControl media(nullptr);
  ::unsetenv("PULSE_SERVER");
  EXPECT_FALSE(media.mixer().Heard());
  int code = 0;
  media.onNotify = [&](int, int c) { code = c; };
  for (const char* f : {"beep.wav", "tune.mid"}) {
    code = 0;
    std::string error;
    int id = media.Open(Fixture(f), error);
    ASSERT_GT(id, 0) << error;
    ASSERT_TRUE(media.Play(id, false, error));
    EXPECT_TRUE(RunUntil([&] { return code != 0; }, 5000)) << f;
    EXPECT_NEAR(media.PositionMs(id), media.LengthMs(id), 15);
    media.Close(id);
  }
  media.PlayTone(440, 100);  // a voice that goes by itself
  EXPECT_TRUE(RunUntil([&] { return media.mixer().VoiceCount() == 0; }, 2000));
}

TEST(MediaMidiTune, EventsAreTimedThroughTheTempoMap) {
  auto vlq = [](unsigned v) {
    std::string out(1, char(v & 0x7F));
    while (v >>= 7) out.insert(out.begin(), char((v & 0x7F) | 0x80));
    return out;
  };
  auto track = [](const std::string& events, long long declared = -1) {
    const size_t n = declared < 0 ? events.size() : static_cast<size_t>(declared);
    return std::string("MTrk") + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n) + events;
  };
  auto header = [](int format, int tracks, int division) {
    return std::string("MThd\0\0\0\6", 8) + char(0) + char(format) + char(0) + char(tracks) + char(division >> 8) +
           char(division & 0xFF);
  };
  const std::string eot = std::string("\xFF\x2F\x00", 3);
  const std::string tempo250 = std::string("\x00\xFF\x51\x03\x03\xD0\x90", 7);  // 250 ms a beat
  const std::string note = "\x90\x3C\x64";
  struct Case {
    const char* what;
    std::string bytes;
    long long lengthMs;
    size_t events;
  } cases[] = {
      {"one beat at the default tempo", header(0, 1, 96) + track(std::string(1, 0) + note + vlq(96) + eot), 500, 1},
      {"a faster tempo", header(0, 1, 96) + track(tempo250 + std::string(1, 0) + note + vlq(192) + eot), 500, 1},
      {"a tempo change after a beat",
       header(0, 1, 96) + track(std::string(1, 0) + note + vlq(96) + "\xFF\x51\x03\x03\xD0\x90" + vlq(96) + eot), 750, 1},
      {"two tracks: the longer one's end", header(1, 2, 96) + track(vlq(96) + eot) + track(vlq(288) + eot), 1500, 0},
      {"running status", header(0, 1, 96) + track(std::string(1, 0) + note + vlq(48) + std::string("\x3C\x00", 2) + vlq(48) + eot), 500, 2},
      {"a track longer than the file", header(0, 1, 96) + track(std::string(1, 0) + note + vlq(96) + eot, 0x7FFFFFFF), 500, 1},
      {"frames a second (25 x 40)", header(0, 1, 0xE728) + track(vlq(500) + eot), 500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    audio::MidiTune tune;
    std::string error;
    ASSERT_TRUE(audio::ReadMidiTune(c.bytes, tune, error)) << error;
    EXPECT_EQ(audio::FramesToMs(tune.length), c.lengthMs);
    EXPECT_EQ(tune.events.size(), c.events);
  }
  audio::MidiTune tune;
  std::string error;
  EXPECT_FALSE(audio::ReadMidiTune("MThd", tune, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(audio::ReadMidiTune(header(0, 1, 0), tune, error));
}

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
      {"status tune length", 0, "1000"},
      {"status tune colour", 259, ""},
      {"set tune time format frames", 0, ""},
      {"status tune time format", 0, "frames"},
      {"status tune length", 0, "25"},
      {"set tune time format ms", 0, ""},
      {"play tune from abc", 270, ""},
      {"play tune from 99999999", 282, ""},
      {"play tune from 0 to 300 wait", 0, ""},
      {"status tune position", 0, "300"},
      {"play tune", 0, ""},
      {"pause tune", 0, ""},
      {"status tune mode", 0, "paused"},
      {"resume tune", 0, ""},
      {"status tune mode", 0, "playing"},
      {"seek tune to start", 0, ""},
      {"status tune position", 0, "0"},
      {"seek tune to 400", 0, ""},
      {"status tune position", 0, "400"},
      {"play tune wait", 0, ""},
      {"status tune position", 0, "1000"},
      {"status tune mode", 0, "stopped"},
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
    ASSERT_TRUE(media.SendString(c.command, error, response, text));
    EXPECT_EQ(error, c.error) << c.command << " -> " << text;
    EXPECT_EQ(text.empty(), c.error == 0) << c.command;
    EXPECT_TRUE(std::regex_match(response, std::regex(c.response))) << c.command << " -> " << response;
  }
  EXPECT_EQ(media.openCount(), 0);
}

// A tone through the null sink, recorded from its monitor.
TEST(MediaSound, ToneOf440HzLasts150Ms) {
  if (RunCommand("command -v parec >/dev/null && command -v sox >/dev/null") != 0) GTEST_SKIP() << "parec or sox missing";
  if (!StartNullSink()) GTEST_SKIP() << "no PulseAudio null sink";
  EnsureApp();
  TempDir dir;
  std::string rec = dir.file("rec.wav");
  // The recorder runs 8 s on its own; the tones start once it records (a loaded machine is slow
  // to start it).
  ASSERT_EQ(RunCommand("(timeout -s INT 8 parec --device=nullsink.monitor --latency-msec=100 --file-format=wav "
                       "--rate=44100 --channels=1 " + rec + " >/dev/null 2>&1 &)"), 0);
  auto recorded = [&] {
    std::error_code ec;
    return static_cast<long long>(std::filesystem::file_size(rec, ec));
  };
  ASSERT_TRUE(RunUntil([&] { return recorded() > 44 + 44100; }, 6000)) << "the recorder did not start";
  {
    MixerMediaControl media(nullptr);
    EXPECT_TRUE(media.mixer().Heard());
    media.PlayTone(440, 150);
    // Closed while the tone still plays: it is cut, nothing aborts.
    RunUntil([] { return false; }, 60);
  }
  {
    MixerMediaControl media(nullptr);
    RunUntil([] { return false; }, 300);
    media.PlayTone(440, 150);
    RunUntil([] { return false; }, 600);
  }
  RunCommand("sleep 1.5");
  // The samples of the recording (16-bit mono after its "data" chunk's header).
  const std::string bytes = test::ReadFileBytes(rec);
  const std::size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  std::vector<int> x;
  for (std::size_t i = data + 8; i + 1 < bytes.size(); i += 2)
    x.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  // Sounding: within a third of a 440 Hz period of a sample above a tenth of the tone's level.
  // The last sound is what sounds after the last silence of more than 100 ms; a short gap of a
  // starved recorder or server inside it does not cut it in two.
  const int n = static_cast<int>(x.size()), reach = 33, gap = 4410;
  std::vector<bool> sounding(n);
  for (int i = 0, last = -1000000; i < n; ++i) {
    if (std::abs(x[i]) > 1600) {
      for (int j = std::max({0, i - reach, last + 1}); j <= i; ++j) sounding[j] = true;
      last = i;
    }
    if (i - last <= reach) sounding[i] = true;
  }
  int end = n - 1;
  while (end >= 0 && !sounding[end]) --end;
  ASSERT_GE(end, 0) << "nothing was heard";
  int start = end, quiet = 0, count = 0, crossings = 0;
  for (int i = end; i >= 0 && quiet <= gap; --i) {
    if (!sounding[i]) {
      ++quiet;
      continue;
    }
    quiet = 0;
    start = i;
    ++count;
    if (i > 0 && sounding[i - 1] && x[i - 1] < 0 && x[i] >= 0) ++crossings;
  }
  const double seconds = count / 44100.0;
  EXPECT_GT(seconds, 0.13) << "from sample " << start << " to " << end;
  EXPECT_LT(seconds, 0.17) << "from sample " << start << " to " << end;
  EXPECT_NEAR(crossings / seconds, 440, 15);
}

}  // namespace
