// Whole publications played by the real player, offscreen, unattended: the cases a folder of
// tests/publications/ cannot express (damaged containers, several processes, a screen-saver
// executable, a real X server). What the scripts did is read back from the trace (variable
// changes, errors).
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <regex>

#include "common/test_util.h"
#include "startup/container_writer.h"
#include "tools/core/source_form.h"

using namespace ludora;
using namespace ludora::test;

namespace {

struct Played {
  int status = 0;
  std::string output;  // standard output and error
  std::string trace;
  // The last value given to a variable, or nothing when it was never set.
  std::optional<std::string> Var(const std::string& name) const {
    std::regex re("^var (created|changed)( local)? " + name + ":[A-Z] = (.*)$", std::regex::icase | std::regex::multiline);
    std::optional<std::string> last;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), re); it != std::sregex_iterator(); ++it)
      last = (*it)[3].str();
    return last;
  }
};

struct PlayOptions {
  std::string args;
  std::string answers;  // LUDORA_DIALOG_ANSWERS
  std::string drive;    // lines for the test driver (LUDORA_DRIVE), none when empty
};

PlayOptions WithAnswers(std::string answers) {
  PlayOptions o;
  o.answers = std::move(answers);
  return o;
}

std::string Pack(const TempDir& dir, const std::string& source, const PackOptions& pack) {
  std::vector<PackEntry> entries{{"RUNTIME.PUB", 1, tool::SourceToPublicationText(source), false}};
  std::string file = dir.file("pub.pub");
  WriteFileBytes(file, BuildContainer(entries, pack));
  return file;
}

// The generic player with these arguments, from dir.
Played PlayArgs(const TempDir& dir, const std::string& args, const PlayOptions& o = {}) {
  Played p;
  std::string drive;
  if (!o.drive.empty()) {
    WriteFileBytes(dir.file("drive"), o.drive);
    drive = " LUDORA_DRIVE=" + dir.file("drive");
  }
  std::string cmd = "cd " + dir.path() + " &&" + drive + " QT_QPA_PLATFORM=offscreen LUDORA_DIALOG_ANSWERS='" + o.answers +
                    "' LUDORA_TRACE=" + dir.file("trace") + " LUDORA_REGISTRY=" + dir.file("registry") +
                    " XDG_RUNTIME_DIR=" + dir.path() + " timeout 30 " + BinaryDir() + "/bin/DEZada5 " + args + " 2>&1";
  p.status = RunCommand(cmd, &p.output);
  p.trace = ReadFileBytes(dir.file("trace"));
  return p;
}

// file: as the command line names it, from dir.
Played PlayFile(const TempDir& dir, const std::string& file, const PlayOptions& o = {}) {
  return PlayArgs(dir, "/R " + file + " " + o.args, o);
}

const std::string kHeader = "TITLE=Test\nBUILD=1\n";

}  // namespace

TEST(Publication, StartFailuresShowTheBoxAndNameTheCause) {
  TempDir dir;
  std::string good = ReadFileBytes(Pack(dir, kHeader + "NEWPAGE=Un\n", {}));
  // Junk in the middle of the directory, which lies behind the entries.
  std::string bad = good;
  bad.replace(bad.size() - 40, 4, "junk");
  WriteFileBytes(dir.file("bad.pub"), bad);
  std::vector<PackEntry> noText{{"pic.bmp", 0, "BM", true}};
  WriteFileBytes(dir.file("notext.pub"), BuildContainer(noText, {}));
  WriteFileBytes(dir.file("notes.txt"), "plain text");
  Pack(dir, "TITLE=Sans build\nNEWPAGE=Un\n", {});
  const std::string unreadable = "Impossible d'acc\xC3\xA9" "der \xC3\xA0 des donn\xC3\xA9" "es de ressources.  "
                                 "Erreur de lecture sur le disque ! Le fichier est peut-\xC3\xAAtre endommag\xC3\xA9.";
  const std::string notApplication = "Ce n'est pas une application ! Essayez un autre fichier EXE.";
  const std::string usage = "usage: DEZada5 /R FILE [/Kpage] [/B]";
  const struct {
    std::string args;
    std::string box;    // the text of the box, as standard error shows it
    std::string cause;  // the line before it
  } cases[] = {
      {"/R pub.pub", unreadable,
       "DEZada5: " + dir.file("pub.pub") + ": RUNTIME.PUB: no BUILD= line (every publication text needs one, such as BUILD=1)"},
      {"/R bad.pub", unreadable, "DEZada5: " + dir.file("bad.pub") + ": the publication's directory is damaged"},
      {"/R notext.pub", unreadable, "DEZada5: " + dir.file("notext.pub") + ": no RUNTIME.PUB in the publication"},
      {"/R notes.txt", unreadable,
       "DEZada5: " + dir.file("notes.txt") + ": not a publication (it does not end with a publication container)"},
      {"/R missing.pub", notApplication, "DEZada5: missing.pub: not found"},
      {"/R " + dir.path(), notApplication, "DEZada5: " + dir.path() + ": is a folder, not a publication file"},
      {"", notApplication, usage},
      {"--help", notApplication, usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Played p = PlayArgs(dir, c.args);
    EXPECT_EQ(p.status, 1);
    std::size_t cause = p.output.find(c.cause);
    EXPECT_NE(cause, std::string::npos) << p.output;
    EXPECT_NE(p.output.find(": " + c.box + "\n", cause), std::string::npos) << p.output;
  }
}

TEST(Publication, RelativePathGivesFullFolders) {
  TempDir dir;
  // A loose picture in a subfolder beside the publication, named by the author's own path.
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  std::filesystem::create_directories(dir.file("images"));
  ASSERT_TRUE(red.save(QString::fromStdString(dir.file("images/loose.png"))));
  Pack(dir, kHeader + "SCREENWIDTH=64\nSCREENHEIGHT=48\nNEWPAGE=Un\nPAGECOLOR=0\n"
                      "PGENTERACTION=\n  SetVar \"[Dir]\" \"[PubDir]\"\n  FileWrite \"donnees.txt\" \"1\" \"x\"\n"
                      "OBJECTTYPE=4\nNAME=Image\nX=0\nY=0\nW=64\nH=48\nLINEWIDTH=0\nPICTSTYLE=1\n"
                      "FILENAME=C:\\Auteur\\images\\loose.png\n",
       {});
  PlayOptions o;
  o.drive = "render " + dir.file("page.png") + "\n";
  Played p = PlayFile(dir, "pub.pub", o);  // named from its own folder
  EXPECT_EQ(p.status, 0) << p.output;
  const std::string folder = std::filesystem::canonical(dir.path()).string() + "/";
  EXPECT_EQ(p.Var("Dir"), folder);
  EXPECT_EQ(ReadFileBytes(dir.file("donnees.txt")), "x");
  QImage page(QString::fromStdString(dir.file("page.png")));
  ASSERT_FALSE(page.isNull()) << p.output;
  EXPECT_EQ(page.pixelColor(32, 24), QColor(255, 0, 0));  // the loose picture was found
}

TEST(Publication, SecondStartHandsItsCommandLineToTheFirst) {
  TempDir dir;
  PackOptions pack;
  pack.singleInstance = true;
  std::string file = Pack(dir,
                          kHeader +
                              "SUBROUTINEACTION=\n"
                              "  :CommandLine_OnChange\n"
                              "  SetVar \"[Received]\" \"[CommandLine]\"\n"
                              "  Return\n"
                              "NEWPAGE=Un\n"
                              "PGENTERACTION=SetVar \"[Score]\" \"42\"\n",
                          pack);
  // A copy that died without closing its socket does not stop the next start.
  std::string socket = dir.path() + "/ludora-" + std::to_string(::getuid()) + "-DEZADA5";
  WriteFileBytes(socket, "");
  std::string env = "cd " + dir.path() + " && export TMPDIR=" + dir.path() + " QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" +
                    dir.path() + " LUDORA_DIALOG_ANSWERS=; ";
  std::string player = BinaryDir() + "/bin/DEZada5 /R " + file;
  std::string tool = std::string(BinaryDir()) + "/bin/ludora-tool execute DEZada5";
  std::string script = env + "LUDORA_TRACE=" + dir.file("first") + " timeout 30 " + player + " & first=$!; " +
                       "for i in $(seq 100); do grep -q 'Score' " + dir.file("first") + " 2>/dev/null && break; sleep 0.1; done; " +
                       "LUDORA_TRACE=" + dir.file("second") + " timeout 30 " + player + " /Kdeux autre; echo second=$?; " +
                       "sleep 0.5; " + tool + " '[Score]|[Received]'; " + tool + " 'Exit \"\" \"\"'; wait $first; echo first=$?";
  std::string out;
  RunCommand("bash -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "' 2>&1", &out);
  EXPECT_NE(out.find("second=0"), std::string::npos) << out;
  EXPECT_NE(out.find("42|"), std::string::npos) << out;
  EXPECT_NE(out.find("DEZada5\r/Kdeux\rautre"), std::string::npos) << out;
  EXPECT_NE(out.find("first=0"), std::string::npos) << out;
  // The second copy ran no script at all.
  EXPECT_EQ(ReadFileBytes(dir.file("second")).find("run "), std::string::npos);
}

TEST(Publication, RunLudoraReplacesThePublicationInPlace) {
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    TempDir dir;
    TempDir other;  // the second publication lives elsewhere: found by its bare name beside the first
    std::vector<PackEntry> b{{"RUNTIME.PUB", 1,
                              tool::SourceToPublicationText(kHeader + "NEWPAGE=Deux\nPGENTERACTION=\n"
                                                                      "  SetVar \"[Seen]\" \"<[Keep]>\"\n"
                                                                      "  SetVar \"[Title]\" \"[PageTitle]\"\n"
                                                                      "  Exit \"\" \"\"\n"),
                              false}};
    WriteFileBytes(dir.file("b.pub"), BuildContainer(b, {}));
    std::string a = Pack(dir,
                         kHeader + "NEWPAGE=Un\nPGENTERACTION=\n"
                                   "  SetVar \"[Keep]\" \"1\"\n"
                                   "  RunLudora \"nothing.pub\" \"\"\n"
                                   "  SetVar \"[Missing]\" \"[LastError]\"\n"
                                   "  RunLudora \"" + other.path() + "/b.pub\" \"" + (clear ? "clearvars" : "") + "\"\n"
                                   "  SetVar \"[NotAfter]\" \"1\"\n",
                         {});
    Played p = PlayFile(dir, a, WithAnswers("1"));
    EXPECT_EQ(p.status, 0) << p.output;
    EXPECT_EQ(p.Var("Missing"), "Fichier introuvable !");
    EXPECT_EQ(p.Var("Title"), "Deux");
    EXPECT_EQ(p.Var("Seen"), clear ? "<>" : "<1>");
    EXPECT_FALSE(p.Var("NotAfter"));
  }
}

TEST(Publication, ScreenSaverWithoutParametersStartsOnConfig) {
  TempDir dir;
  std::vector<PackEntry> entries{
      {"RUNTIME.PUB", 1,
       tool::SourceToPublicationText(kHeader + "NEWPAGE=Un\nPGENTERACTION=SetVar \"[Start]\" \"[PageTitle]\"\n"
                                               "NEWPAGE=Config\nPGENTERACTION=\n  SetVar \"[Start]\" \"[PageTitle]\"\n"
                                               "  Exit \"\" \"\"\n"),
       false}};
  std::string player = ReadFileBytes(BinaryDir() + "/bin/ludora");
  PackOptions saver;
  saver.pubMode = 1;
  WriteFileBytes(dir.file("Saver.SCR"), player + BuildContainer(entries, saver, static_cast<std::int64_t>(player.size())));
  std::string out;
  int status = RunCommand("cd " + dir.path() + " && chmod +x Saver.SCR && QT_QPA_PLATFORM=offscreen LUDORA_DIALOG_ANSWERS= "
                          "LUDORA_TRACE=" + dir.file("trace") + " timeout 30 ./Saver.SCR 2>&1", &out);
  EXPECT_EQ(status, 0) << out;
  Played p;
  p.trace = ReadFileBytes(dir.file("trace"));
  EXPECT_EQ(p.Var("Start"), "Config");
}

TEST(Publication, EscapeEndsEndlessLoopsAlsoUnderASuspension) {
  // A real X server: the key is looked for in the keyboard's state while no event is handled.
  if (RunCommand("command -v xvfb-run xdotool evilwm >/dev/null") != 0) GTEST_SKIP() << "no Xvfb here";
  for (const char* hold : {"", "  Suspend \"Yes\"\n"}) {
    SCOPED_TRACE(hold);
    TempDir dir;
    std::string file = Pack(dir,
                            kHeader + "STARTUPACTION=\n" + hold +
                                "  While \"1\" \"=\" \"1\"\n    SetVar \"[n]\" \"[n]+1\"\n  ENDWHILE\nNEWPAGE=Un\n",
                            {});
    WriteFileBytes(dir.file("run.sh"),
                   "evilwm -fn fixed >/dev/null 2>&1 &\nsleep 0.3\n"
                   "LUDORA_DIALOG_ANSWERS= timeout 20 " + BinaryDir() + "/bin/DEZada5 /R " + file + " 2>/dev/null &\n"
                   "pid=$!\ntimeout 15 xdotool search --sync --onlyvisible --name '^Test$' >/dev/null\nsleep 1\n"
                   "xdotool keydown Escape; sleep 0.3; xdotool keyup Escape\n"
                   "wait $pid\necho status=$?\n");
    std::string out;
    RunCommand("cd " + dir.path() + " && env -u QT_QPA_PLATFORM timeout 60 xvfb-run -a -s '-screen 0 800x600x24' bash run.sh 2>&1",
               &out);
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  }
}
