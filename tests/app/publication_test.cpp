// Whole publications played by the real player, offscreen, unattended: the cases a folder of
// tests/publications/ cannot express (damaged containers, several processes, a screen-saver
// executable, a real X server). What the scripts did is read back from the trace (variable
// changes, errors).
#include <gtest/gtest.h>

#include <unistd.h>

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
  std::string drive;    // LUDORA_DRIVE: a file of lines for the test driver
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

Played PlayFile(const TempDir& dir, const std::string& file, const PlayOptions& o = {}) {
  Played p;
  std::string cmd = "cd " + dir.path() + " && QT_QPA_PLATFORM=offscreen LUDORA_DIALOG_ANSWERS='" + o.answers +
                    "' LUDORA_DRIVE=" + o.drive + " LUDORA_TRACE=" + dir.file("trace") + " LUDORA_REGISTRY=" + dir.file("registry") +
                    " XDG_RUNTIME_DIR=" + dir.path() + " timeout 30 " + BinaryDir() + "/bin/DEZada5 /R " + file +
                    " " + o.args + " 2>&1";
  p.status = RunCommand(cmd, &p.output);
  p.trace = ReadFileBytes(dir.file("trace"));
  return p;
}

const std::string kHeader = "TITLE=Test\nBUILD=1\n";

// A publication text as it is (CR LF lines), packed without the source form.
std::string PackText(const TempDir& dir, const std::string& text) {
  std::vector<PackEntry> entries{{"RUNTIME.PUB", 1, text, false}};
  std::string file = dir.file("pub.pub");
  WriteFileBytes(file, BuildContainer(entries, {}));
  return file;
}

// Standard output and error of ludora-tool.
std::string Tool(const std::string& args, int* status) {
  std::string out;
  *status = RunCommand("timeout 60 " + BinaryDir() + "/bin/ludora-tool " + args + " 2>&1", &out);
  return out;
}

}  // namespace

TEST(Publication, StartFailures) {
  TempDir dir;
  // No BUILD= line.
  Played p = PlayFile(dir, Pack(dir, "TITLE=Sans build\nNEWPAGE=Un\n", {}));
  EXPECT_NE(p.status, 0);
  EXPECT_NE(p.output.find("Impossible d'acc\xC3\xA9" "der \xC3\xA0 des donn\xC3\xA9" "es de ressources."), std::string::npos)
      << p.output;
  // A damaged container.
  std::string good = ReadFileBytes(Pack(dir, kHeader + "NEWPAGE=Un\n", {}));
  WriteFileBytes(dir.file("bad.pub"), good.substr(0, good.size() / 2) + "junk" + good.substr(good.size() / 2 + 4));
  p = PlayFile(dir, dir.file("bad.pub"));
  EXPECT_NE(p.status, 0);
  EXPECT_NE(p.output.find("Le fichier est peut-\xC3\xAAtre endommag\xC3\xA9."), std::string::npos) << p.output;
  // No publication text at all.
  std::vector<PackEntry> noText{{"pic.bmp", 0, "BM", true}};
  WriteFileBytes(dir.file("notext.pub"), BuildContainer(noText, {}));
  p = PlayFile(dir, dir.file("notext.pub"));
  EXPECT_NE(p.status, 0);
  EXPECT_NE(p.output.find("Le fichier est peut-\xC3\xAAtre endommag\xC3\xA9."), std::string::npos) << p.output;
  // The generic player without a file.
  p = PlayFile(dir, dir.file("missing.pub"));
  EXPECT_NE(p.status, 0);
  EXPECT_NE(p.output.find("Ce n'est pas une application ! Essayez un autre fichier EXE."), std::string::npos);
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

TEST(Publication, BlocksNestedTooDeepAreLeftOutAndReportedByThePlayerAndTheTools) {
  auto repeat = [](int n, std::string_view lines) {
    std::string s;
    s.reserve(lines.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s += lines;
    return s;
  };
  const std::string head = "TITLE=Test\r\nBUILD=1\r\nSCREENWIDTH=64\r\nSCREENHEIGHT=48\r\n";
  const std::string page = "NEWPAGE=P\r\nPGENTERACTION=SetVar \"[Played]\" \"1\"\r\n";
  const std::string last = "OBJECTTYPE=5\r\nNAME=Last\r\nX=2\r\nY=2\r\nW=10\r\nH=10\r\n";
  // Holders on one another: every one overlaps the shown area.
  const std::string group = "OBJECTTYPE=20\r\nGROUPBEGIN\r\n";
  const std::string container = "OBJECTTYPE=21\r\nW=40\r\nH=30\r\nCONTAINERBEGIN\r\n";
  const int n = 100000, million = 1000000;
  const std::string objectsCut = " objects nested deeper than 256 groups or containers left out (the first on page \"P\")";
  struct Shape {
    const char* what;
    std::string text;
    std::string warning;
  };
  const Shape shapes[] = {
      {"deep groups", head + page + repeat(n, group) + repeat(n, "GROUPEND\r\n") + last, "99743" + objectsCut},
      {"deep containers", head + page + repeat(n, container) + repeat(n, "CONTAINEREND\r\n") + last,
       "99743" + objectsCut},
      {"containers never closed", head + page + repeat(n, container) + "NEWPAGE=Q\r\n" + last, "99743" + objectsCut},
      {"deep menus",
       head + "MENUBEGIN\r\n" + repeat(n, "MENUNAME=m\r\nMENUTEXT=Menu\r\nMENUBEGIN\r\n") + repeat(n + 1, "MENUEND\r\n") +
           page + last,
       "99744 items of the main menu nested deeper than 256 menus left out"},
      {"a million nested groups", head + page + repeat(million, group) + repeat(million, "GROUPEND\r\n") + last,
       "999743" + objectsCut},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    TempDir dir;
    const std::string file = PackText(dir, shape.text);
    // The player shows the page (the driver draws it) and closes.
    WriteFileBytes(dir.file("drive"), "render " + dir.file("shown.png") + "\nquit\n");
    PlayOptions o;
    o.drive = dir.file("drive");
    Played p = PlayFile(dir, file, o);
    EXPECT_EQ(p.status, 0) << p.output;
    EXPECT_NE(p.output.find("RUNTIME.PUB: " + shape.warning + "\n"), std::string::npos) << p.output;
    EXPECT_EQ(p.Var("Played"), "1");
    EXPECT_FALSE(ReadFileBytes(dir.file("shown.png")).empty());
    // The tools read the same model and say the same.
    int status;
    Tool("list " + file, &status);
    EXPECT_EQ(status, 0);
    for (const char* command : {"dump", "check"}) {
      std::string out = Tool(std::string(command) + " " + file, &status);
      EXPECT_EQ(status, 0) << command << "\n" << out.substr(0, 2000);
      EXPECT_NE(out.find("ludora-tool " + std::string(command) + ": " + file + ": " + shape.warning + "\n"),
                std::string::npos)
          << command << "\n" << out.substr(0, 2000);
    }
    EXPECT_NE(Tool("dump " + file, &status).find("Name=Last\n"), std::string::npos);
  }
}
