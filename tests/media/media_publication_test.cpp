// Publications that play sounds, tunes and videos, run by the real player on a PulseAudio null
// sink: they end cleanly however they are closed while media play (Exit, the close box, SIGTERM,
// RunLudora, a page change), a tone followed by the end of the run never aborts, and hundreds of
// sounds in a loop end cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "common/test_util.h"
#include "pages/source_form.h"
#include "startup/container_writer.h"

using namespace ludora;
using namespace ludora::test;

namespace {

const std::string kHeader = "TITLE=Sons\nBUILD=1\nSCREENWIDTH=160\nSCREENHEIGHT=120\n";

struct Played {
  int status = -1;
  std::string output;
  std::string trace;
};

// The publication (source form) packed into dir beside the test media, played to its end by
// the generic player with its sounds on the null sink; extra: shell lines run while it plays
// ($p is the player's process), before it is waited for.
Played Play(const TempDir& dir, const std::string& source, const std::string& extra = "", const std::string& drive = "") {
  for (const char* f : {"beep.wav", "tune.mid", "clip.mp4"})
    std::filesystem::copy_file(SourceDir() + "/tests/media/" + f, dir.file(f),
                               std::filesystem::copy_options::overwrite_existing);
  std::vector<PackEntry> entries{{"RUNTIME.PUB", 1, SourceToPublicationText(source), false}};
  WriteFileBytes(dir.file("pub.pub"), BuildContainer(entries, {}));
  std::string driveEnv;
  if (!drive.empty()) {
    WriteFileBytes(dir.file("drive"), drive);
    driveEnv = " LUDORA_DRIVE=" + dir.file("drive");
  }
  Played r;
  const std::string script = "cd " + dir.path() + " && export QT_QPA_PLATFORM=offscreen LUDORA_DIALOG_ANSWERS= LUDORA_TRACE=" +
                             dir.file("trace") + " XDG_RUNTIME_DIR=" + dir.path() + " PULSE_SERVER=" + NullSinkServer() +
                             driveEnv + "; timeout -s KILL 20 " + BinaryDir() + "/bin/DEZada5 /R " + dir.file("pub.pub") +
                             " & p=$!; " + extra + " wait $p; echo status=$?";
  RunCommand("bash -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "' 2>&1", &r.output);
  std::smatch m;
  if (std::regex_search(r.output, m, std::regex("status=([0-9]+)"))) r.status = std::stoi(m[1]);
  r.trace = ReadFileBytes(dir.file("trace"));
  return r;
}

// Waits in the shell until the trace shows the variable set.
std::string WhenSet(const TempDir& dir, const char* var) {
  return "for i in $(seq 100); do grep -q \"" + std::string(var) + "\" " + dir.file("trace") +
         " 2>/dev/null && break; sleep 0.05; done; sleep 0.2;";
}

TEST(MediaPublication, ATonePlayedThenTheEndOfTheRunEndsWithStatusZero) {
  ASSERT_FALSE(NullSinkServer().empty());
  for (const char* line : {"PlayTone \"440\"", "SoundBuzzer", "SystemSound \"SystemAsterisk\"", "SystemSound \"x\""}) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(std::string(line) + " round " + std::to_string(round));
      TempDir dir;
      Played r = Play(dir, kHeader + "NEWPAGE=Un\nPGENTERACTION=\n  " + line + "\n  Exit \"\" \"\"\n");
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(r.output.find("Assertion"), std::string::npos) << r.output;
    }
  }
}

TEST(MediaPublication, SixHundredSoundsInALoopEndCleanly) {
  TempDir dir;
  Played r = Play(dir, kHeader +
                        "NEWPAGE=Un\nPGENTERACTION=\n"
                        "  SetVar \"[N]\" \"0\"\n"
                        "  Loop \"1\" \"600\" \"[I]\"\n"
                        "    PlaySoundFile \"beep.wav\" \"\"\n"
                        "    PlaySoundFile \"tune.mid\" \"\"\n"
                        "    StopMedia \"ALL\"\n"
                        "    StopMedia \"\"\n"
                        "    SetVar \"[N]\" \"[N]+1\"\n"
                        "  EndLoop\n"
                        "  SetVar \"[Done]\" \"[N]\"\n"
                        "  Exit \"\" \"\"\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(std::regex_search(r.trace, std::regex("Done:[A-Z] = 600"))) << r.output;
}

// Closed in every way while a looping tune, a looping wave sound, a tone and a video play.
struct ClosingCase {
  const char* name;
  const char* after;  // script lines once the media play
  const char* drive;  // lines of the test driver
  const char* killWhen;  // SIGTERM once the trace shows this name set (null: none)
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class MediaClosing : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(MediaClosing, WhileMediaPlayEndsCleanly) {
  const ClosingCase& c = GetParam();
  TempDir dir;
  const std::string source = kHeader +
                             "NEWPAGE=Un\nPGENTERACTION=\n"
                             "  PlaySoundFile \"tune.mid\" \"Loop\"\n"
                             "  PlaySoundFile \"beep.wav\" \"Loop\"\n"
                             "  PlayVideoFile \"0\" \"0\" \"64\" \"48\" \"clip.mp4\" \"Loop\"\n"
                             "  PlayTone \"660\"\n"
                             "  SetVar \"[Playing]\" \"1\"\n" +
                             c.after +
                             "NEWPAGE=Deux\nPGENTERACTION=\n  PlaySoundFile \"tune.mid\" \"Wait\"\n  Exit \"\" \"\"\n";
  const std::string extra = c.killWhen ? WhenSet(dir, c.killWhen) + " sleep 0.3; kill -TERM $p;" : "";
  Played r = Play(dir, source, extra, c.drive);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.trace.find("Playing"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MediaClosing,
    ::testing::Values(ClosingCase{"Exit", "  Delay \"300\"\n  Exit \"\" \"\"\n", "", nullptr},
                      ClosingCase{"CloseBox", "", "wait 300\nquit\n", nullptr},
                      ClosingCase{"Sigterm", "  Delay \"20000\"\n", "", "Playing"},
                      ClosingCase{"PageChange", "  Delay \"300\"\n  GotoPage \"Deux\"\n", "", nullptr},
                      // The publication again in place, with its media: ended by SIGTERM.
                      ClosingCase{"RunLudora", "  Delay \"300\"\n  If \"[Again]\" \"=\" \"\"\n"
                                               "    SetVar \"[Again]\" \"1\"\n"
                                               "    RunLudora \"pub.pub\" \"\"\n  EndIf\n  Delay \"20000\"\n",
                                  "", "Again"}),
    [](const ::testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

// "Wait" on a tune returns once it ended, and a looping tune counts its rounds.
TEST(MediaPublication, WaitReturnsAtTheEndOfATune) {
  TempDir dir;
  Played r = Play(dir, kHeader +
                        "NEWPAGE=Un\nPGENTERACTION=\n"
                        "  PlaySoundFile \"tune.mid\" \"Wait\"\n"
                        "  SetVar \"[After]\" \"1\"\n"
                        "  PlaySoundFile \"beep.wav\" \"Wait\"\n"
                        "  SetVar \"[AfterWave]\" \"1\"\n"
                        "  Exit \"\" \"\"\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(std::regex_search(r.trace, std::regex(" After:[A-Z] = 1"))) << r.output;
  EXPECT_TRUE(std::regex_search(r.trace, std::regex(" AfterWave:[A-Z] = 1"))) << r.output;
}

}  // namespace
