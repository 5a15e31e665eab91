// Other programs: the SendKeys syntax, command lines split without a shell, and real programs
// (xterm, xclock) started, found, moved, typed into, hosted in a rectangle and closed by a
// publication on Xvfb with evilwm; and the same commands offscreen, where windows cannot be
// reached.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <string>
#include <vector>

#include "app/commands/applications.h"
#include "common/test_util.h"
#include "pages/source_form.h"
#include "platform/core/cartoon_file.h"
#include "script/messages.h"
#include "startup/container_writer.h"

using namespace ludora;
using namespace ludora::test;

namespace {

// Writes "+" before a press, "-" before a release and no sign for any other kind, each key
// followed by a space, so a press of Shift_L then a stroke of a gives "+Shift_L a ".
std::string Steps(const std::vector<KeyAction>& keys) {
  std::string s;
  for (const KeyAction& k : keys) s += (k.kind == KeyAction::Press ? "+" : k.kind == KeyAction::Release ? "-" : "") + k.key + " ";
  return s;
}

// RUNTIME.PUB, made from the UTF-8 source form, is appended after any extra files given, and the
// whole set is written as one container file.
void PackTo(const std::string& file, const std::string& source, std::vector<PackEntry> files = {}) {
  files.push_back({"RUNTIME.PUB", 1, SourceToPublicationText(source), false});
  WriteFileBytes(file, BuildContainer(files, {}));
}

// A cartoon of one frame: a blue square of 20 x 20 on black (see-through).
std::string BlueSquareCartoon() {
  // The blue square covers x and y from 5 to 24, so exactly 400 pixels are blue, the count the
  // second-page check expects.
  QImage frame(30, 30, QImage::Format_RGB32);
  frame.fill(Qt::black);
  for (int y = 5; y < 25; ++y)
    for (int x = 5; x < 25; ++x) frame.setPixel(x, y, qRgb(0, 0, 255));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  frame.save(&buffer, "PNG");
  return BuildCartoonFile(1, png.toStdString());
}

}  // namespace

TEST(SendKeysSyntax, KeysBecomeSteps) {
  struct Case {
    const char* keys;
    const char* steps;
  };
  // In these cases "{tab 3}" repeats Tab three times, "{n7}" names the keypad 7, braces quote "{"
  // and "}", and "%", "^", "+", "(" and ")" outside braces stay literal keys.
  for (Case c : {
           Case{"ab~", "a b Return "},
           Case{"%^+()", "% ^ + ( ) "},  // literal here
           Case{"{ENTER}{tab 3}{n7}{F12}", "Return Tab Tab Tab KP_7 F12 "},
           Case{"{{}{}}{a}", "{ } a "},
           Case{"{SHIFTDN}ab{SHIFTUP}c", "+Shift_L a b -Shift_L c "},
           Case{"{CtrlDn}{AltDn}x", "+Control_L +Alt_L x -Alt_L -Control_L "},  // open groups close at the end
           Case{"\xE9\x80", "U00E9 U20AC "},                                     // cp1252 letters as themselves
           Case{"", ""},
       }) {
    // Starting from 1, the expected 0 shows that ParseSendKeys also writes the error on success.
    int error = 1;
    EXPECT_EQ(Steps(ParseSendKeys(c.keys, error)), c.steps) << c.keys;
    EXPECT_EQ(error, 0) << c.keys;
  }
  // An unclosed brace, an unknown key name and a negative repeat count each give no steps at all
  // together with their code.
  for (auto [keys, error] : {std::pair{"{ENTER", kErrMissingBrace}, std::pair{"abc{", kErrMissingBrace},
                             std::pair{"{NOSUCHKEY}", kErrBadKey}, std::pair{"{LEFT -2}", kErrBadKey}}) {
    // Starting from 0, the expected nonzero code shows that the parser set it.
    int got = 0;
    EXPECT_TRUE(ParseSendKeys(keys, got).empty()) << keys;
    EXPECT_EQ(got, error) << keys;
  }
}

TEST(SendKeysSyntax, CommandLinesSplitWithoutAShell) {
  using V = std::vector<std::string>;
  // Runs of spaces and tabs count as one separator.
  EXPECT_EQ(SplitCommandLine("a  b\tc"), (V{"a", "b", "c"}));
  // Double quotes group words and may start inside a word: x"y z" gives one argument, xy z.
  EXPECT_EQ(SplitCommandLine("\"deux mots\" x\"y z\""), (V{"deux mots", "xy z"}));
  // Single quotes, $(...), backquotes, pipes and redirections are kept as plain text, since no
  // shell reads the line.
  EXPECT_EQ(SplitCommandLine("'a;b' $(id) `x` | >f"), (V{"'a;b'", "$(id)", "`x`", "|", ">f"}));
  // Inside quotes a doubled quote stands for one quote; outside, a backslash before a quote makes
  // it literal.
  EXPECT_EQ(SplitCommandLine("\"a \"\"q\"\" b\" \\\"c"), (V{"a \"q\" b", "\"c"}));
  // A line of blanks gives no words at all.
  EXPECT_EQ(SplitCommandLine("   "), V{});
}

TEST(Applications, OffscreenProgramsRunAndWindowCommandsAnswer) {
  TempDir dir;
  // The script writes every argument in angle brackets to args.txt and exits with 3, so the exact
  // arguments the player passed can be read back.
  WriteFileBytes(dir.file("args.sh"), "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done > args.txt\nexit 3\n");
  RunCommand("chmod +x " + dir.file("args.sh"));
  // Each AlertBox shows up on standard error as a query line with its title and text, which the
  // checks below search for; the subroutine label Ended is the end action given to the named
  // programs.
  PackTo(dir.file("pub.pub"),
         "TITLE=Programmes\nBUILD=1\nSCREENWIDTH=64\nSCREENHEIGHT=48\n"
         "SUBROUTINEACTION=\n  :Ended\n  AlertBox \"ended\" \"\"\n  Return\n"
         "NEWPAGE=Un\nPGENTERACTION=\n"
         // Metacharacters reach the program as they are; Wait gives its end.
         "  Run \"args.sh\" \"'a;b' [#34]deux mots[#34] $(id) >f\" \"Wait\" \"\" \"\"\n"
         "  FileRead \"args.txt\" \"1\" \"got\"\n  AlertBox \"args\" \"[got]\"\n"
         "  DOSCommand \"echo\" \"shell > sh.txt\" \"Wait\"\n"
         "  FileRead \"sh.txt\" \"1\" \"sh\"\n  AlertBox \"shell\" \"[sh]\"\n"
         "  Run \"/nonexistent/prog\" \"\" \"\" \"\" \"\"\n  AlertBox \"missing\" \"[LastError]\"\n"
         "  Run \"sleep\" \"30\" \"\" \"Ended\" \"app\"\n"
         "  IsAppRunning \"[app]\" \"r1\"\n  IsAppRunning \"sleep\" \"r2\"\n  IsAppRunning \"999\" \"r3\"\n"
         "  AlertBox \"running\" \"[app] [app.ProcessID] [r1] [r2] [r3]\"\n"
         "  SetWindowPos \"[app]\" \"1\" \"2\" \"3\" \"4\"\n  AlertBox \"move\" \"[LastError]\"\n"
         "  SendKeys \"[app]\" \"abc\"\n  AlertBox \"keys\" \"[LastError]\"\n"
         "  CloseApp \"[app]\" \"\"\n"
         "  IsAppRunning \"[app]\" \"r4\"\n  AlertBox \"closed\" \"[r4] [app.ExitCode]\"\n"
         "  Run \"true\" \"\" \"\" \"Ended\" \"quick\"\n"
         "  Delay \"1200\"\n"
         "  AlertBox \"quick\" \"[quick.ExitCode]\"\n"
         "  Exit \"\" \"\"\n");
  std::string err;
  // The player runs inside the test folder, offscreen, for at most 60 seconds; its standard error
  // goes to err.txt and its exit status is appended as "status=".
  RunCommand("cd " + dir.path() + " && QT_QPA_PLATFORM=offscreen LUDORA_DIALOG_ANSWERS= XDG_RUNTIME_DIR=" + dir.path() +
             " timeout 60 " + BinaryDir() + "/bin/DEZada5 /R pub.pub 2>err.txt; echo status=$?",
             &err);
  err += ReadFileBytes(dir.file("err.txt"));
  // The [#34] characters become double quotes that group "deux mots" into one argument, while
  // $(id) and >f reach the program unchanged.
  EXPECT_NE(err.find("query \"args\": <'a;b'><deux mots><$(id)><>f>"), std::string::npos) << err;
  // DOSCommand, unlike Run, goes through a shell: the ">" sent echo's output into sh.txt.
  EXPECT_NE(err.find("query \"shell\": shell"), std::string::npos) << err;
  // A program that cannot be started leaves the system's text for the failure in LastError.
  EXPECT_NE(err.find("query \"missing\": No such file or directory"), std::string::npos) << err;
  // [app] holds 1, the handle of the first program started with a variable name.
  EXPECT_NE(err.find("query \"running\": 1 "), std::string::npos) << err;
  // The program is found both by its handle (r1) and by its name (r2), while "999" names no
  // running program (r3).
  EXPECT_NE(err.find(" True True False [OK]"), std::string::npos) << err;
  // Offscreen there is no window to move, so SetWindowPos leaves the not-available text in
  // LastError.
  EXPECT_NE(err.find("query \"move\": " + std::string("La commande SetWindowPos n'est pas disponible sur ce syst")), std::string::npos) << err;
  // After CloseApp the program no longer runs, and its exit code 143 is 128 + 15, the value
  // reported for a process ended by signal 15.
  EXPECT_NE(err.find("query \"closed\": False 143"), std::string::npos) << err;
  // "true" ends well within the 1200 ms Delay, so its exit code 0 can already be read.
  EXPECT_NE(err.find("query \"quick\": 0"), std::string::npos) << err;
  // status=0 shows that Exit ended the player normally; coreutils timeout would have given 124
  // instead.
  EXPECT_NE(err.find("status=0"), std::string::npos) << err;
}

TEST(Applications, RealProgramsUnderX11) {
  // `command -v` is tried on each tool, and the loop exits with 1 at the first that is missing.
  if (RunCommand("for p in xvfb-run evilwm xterm xclock import; do command -v $p || exit 1; done >/dev/null") != 0)
    GTEST_SKIP() << "no xvfb-run, evilwm, xterm or xclock here";
  TempDir dir;
  // stty -echo keeps the terminal from echoing what is typed, and cat copies its input to
  // typed.txt until the end of input (Ctrl-D).
  WriteFileBytes(dir.file("typed.sh"), "#!/bin/sh\nstty -echo\ncat > typed.txt\n");
  RunCommand("chmod +x " + dir.file("typed.sh"));
  // Once a program was hosted, a cartoon on the next page still shows (the window made for the
  // rectangle must not change how anything else paints).
  PackTo(dir.file("pub.pub"),
         "TITLE=Programmes\nBUILD=1\nSCREENWIDTH=400\nSCREENHEIGHT=300\n"
         "NEWPAGE=Un\nPAGECOLOR=16777215\n"
         "OBJECTTYPE=5\nNAME=Cadre\nX=100\nY=80\nW=200\nH=150\nFILLCOLOR=255\nLINEWIDTH=0\n"
         "PGENTERACTION=\n"
         "  Run \"xterm\" \"-geometry 40x10+0+0 -e ./typed.sh\" \"LoadComplete\" \"\" \"term\"\n"
         "  IsAppRunning \"xterm\" \"r1\"\n  IsAppRunning \"[term]\" \"r2\"\n"
         "  AlertBox \"run\" \"[term] [r1] [r2] [LastError]\"\n"
         "  SetWindowPos \"[term]\" \"20\" \"400\" \"300\" \"150\"\n"
         "  GetWindowPos \"[term]\" \"l\" \"t\" \"w\" \"h\"\n  AlertBox \"pos\" \"[l] [t] [w] [h]\"\n"
         "  SendKeys \"[term]\" \"h\xC3\xA9llo (+%)~\"\n"  // the source form is UTF-8
         "  SendKeys \"[term]\" \"{CTRLDN}d{CTRLUP}\"\n"
         "  Delay \"1500\"\n"
         "  IsAppRunning \"[term]\" \"r3\"\n  AlertBox \"typed\" \"[r3] [LastError]\"\n"
         "  RunInRectangle \"Cadre\" \"xclock\" \"-bg green -fg green -hd green -hl green -update 1\" \"\" \"\" \"clock\"\n"
         "  AlertBox \"hosted\" \"[clock] [LastError]\"\n"
         "  Delay \"2500\"\n"
         "  CloseApp \"[clock]\" \"\"\n  IsAppRunning \"[clock]\" \"r4\"\n  AlertBox \"closed\" \"[r4]\"\n"
         "  GotoPage \"Deux\"\n"
         "NEWPAGE=Deux\nPAGECOLOR=16777215\nPGENTERACTION=\n"
         "  PlayCartoonFile \"50\" \"260\" \"50\" \"260\" \"bleu.car\" \"100000\" \"40\" \"\"\n"
         "  AlertBox \"deux\" \"\"\n  Delay \"1500\"\n"
         "  Exit \"\" \"\"\n",
         {{"bleu.car", 1, BlueSquareCartoon(), false}});
  // run.sh starts evilwm, then the player in the background, waits up to 30 seconds (300 tries,
  // 0.1 s apart) for each query line to appear in err.txt before taking a screenshot, and counts
  // zombie children of the player.
  WriteFileBytes(dir.file("run.sh"),
                 "export LUDORA_DIALOG_ANSWERS= XDG_RUNTIME_DIR=$PWD LANG=C.UTF-8\n"
                 "wait_for() { for i in $(seq 300); do grep -q \"$1\" err.txt 2>/dev/null && return 0; sleep 0.1; done;"
                 " echo \"never written: $1\"; return 1; }\n"
                 "evilwm -fn fixed >/dev/null 2>&1 &\nsleep 0.5\n"
                 "timeout 60 " + BinaryDir() + "/bin/DEZada5 /R pub.pub 2>err.txt &\npid=$!\n"
                 "wait_for '\"hosted\"' && sleep 1.5 && import -window root PNG24:shot.png\n"
                 "wait_for '\"deux\"' && sleep 0.8 && import -window root PNG24:deux.png\n"
                 "echo zombies=$(ps -o stat= --ppid $pid | grep -c Z)\n"
                 "wait $pid\necho status=$?\n");
  std::string out;
  // QT_QPA_PLATFORM is unset so the player draws on the X server that xvfb-run starts; -a picks a
  // free display, and the screen is 800 x 600 at 24 bits.
  RunCommand("cd " + dir.path() + " && env -u QT_QPA_PLATFORM timeout 120 xvfb-run -a -s '-screen 0 800x600x24' bash run.sh 2>&1",
             &out);
  out += ReadFileBytes(dir.file("err.txt"));
  // Handle 1, found both by name and by handle, and an empty LastError, hence the two spaces
  // before [OK].
  EXPECT_NE(out.find("query \"run\": 1 True True  [OK]"), std::string::npos) << out;
  // xterm sizes itself in whole characters: the place is exact, the size near.
  std::size_t pos = out.find("query \"pos\": 20 400 ");
  ASSERT_NE(pos, std::string::npos) << out;
  int w = 0, h = 0;
  // The matched text 'query "pos": 20 400 ' is 20 characters long, so the scan starts at the width
  // and height.
  std::sscanf(out.c_str() + pos + 20, "%d %d", &w, &h);
  // The requested size was 300 x 150.
  EXPECT_NEAR(w, 300, 16) << out;
  EXPECT_NEAR(h, 150, 20) << out;
  std::string typed = ReadFileBytes(dir.file("typed.txt"));
  // The é arrives in the file as UTF-8, "(+%)" stays literal and "~" became Return, giving the
  // final newline.
  EXPECT_EQ(typed, "h\xC3\xA9llo (+%)\n") << out;
  // Ctrl-D ended cat and with it typed.sh, so the xterm closed by itself.
  EXPECT_NE(out.find("query \"typed\": False"), std::string::npos) << "xterm ended with its input\n" << out;
  // The clock got handle 2, and LastError is empty.
  EXPECT_NE(out.find("query \"hosted\": 2  [OK]"), std::string::npos) << out;
  EXPECT_NE(out.find("query \"closed\": False"), std::string::npos) << out;
  // Every program that ended was waited for by the player, so none is left as a zombie.
  EXPECT_NE(out.find("zombies=0"), std::string::npos) << out;
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  // The clock fills the rectangle: green where the red rectangle was.
  QImage shot(QString::fromStdString(dir.file("shot.png")));
  ASSERT_FALSE(shot.isNull()) << out;
  // Only exact colours are counted, so shades at the edges of the clock or of the rectangle count
  // as neither.
  int green = 0, red = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      QRgb p = shot.pixel(x, y);
      if (p == qRgb(0, 255, 0)) ++green;
      if (p == qRgb(255, 0, 0)) ++red;
    }
  // 180 x 130 = 23,400 of the rectangle's 200 x 150 = 30,000 pixels must be green, and fewer than
  // 40 may remain red.
  EXPECT_GE(green, 180 * 130) << out;
  EXPECT_LT(red, 40) << out;
  QImage deux(QString::fromStdString(dir.file("deux.png")));
  ASSERT_FALSE(deux.isNull()) << out;
  int blue = 0;
  for (int y = 0; y < deux.height(); ++y)
    for (int x = 0; x < deux.width(); ++x) blue += deux.pixel(x, y) == qRgb(0, 0, 255);
  // Exactly 400 blue pixels: the square is shown once, at its own size, and nothing else on the
  // page is blue.
  EXPECT_EQ(blue, 20 * 20) << out;  // the cartoon
}

// A program hosted in a rectangle takes the keys once clicked; a click on the page gives them
// back to the player. "HideSizeBox" covers the corner of the rectangle with a panel.
TEST(Applications, HostedProgramTakesTheKeysOnClick) {
  // Besides the X tools, xdotool is needed to click and type.
  if (RunCommand("for p in xvfb-run evilwm xterm xdotool import; do command -v $p || exit 1; done >/dev/null") != 0)
    GTEST_SKIP() << "no xvfb-run, evilwm, xterm or xdotool here";
  TempDir dir;
  WriteFileBytes(dir.file("typed.sh"), "#!/bin/sh\ncat > typed.txt\n");
  RunCommand("chmod +x " + dir.file("typed.sh"));
  // Page layout used by the clicks in run.sh: the entry field covers 10 to 130 by 20 to 46, the
  // rectangle 150 to 390 by 20 to 220, and the button 10 to 90 by 200 to 230.
  PackTo(dir.file("pub.pub"),
         "TITLE=Programmes\nBUILD=1\nWINDOWSTYLE=1\nSCREENWIDTH=400\nSCREENHEIGHT=300\n"
         "NEWPAGE=Un\nPAGECOLOR=16777215\n"
         "OBJECTTYPE=9\nNAME=Champ\nX=10\nY=20\nW=120\nH=26\nVARNAME=Nom\n"
         "OBJECTTYPE=3\nNAME=Montrer\nX=10\nY=200\nW=80\nH=30\nTEXT=Montrer\n"
         "OBJACTION=\n  AlertBox \"champ\" \"[Nom]\"\n  Exit \"\" \"\"\n"
         "OBJECTTYPE=5\nNAME=Cadre\nX=150\nY=20\nW=240\nH=200\nFILLCOLOR=255\nLINEWIDTH=0\n"
         "PGENTERACTION=\n"
         "  RunInRectangle \"Cadre\" \"xterm\" \"-bg black -fg black -cr black -e ./typed.sh\" \"HideSizeBox\" \"\" \"term\"\n"
         "  AlertBox \"hosted\" \"[term] [LastError]\"\n");
  // The xdotool positions are given in screen coordinates that match the page's: 270,120 falls in
  // the rectangle, 60,33 in the field and 50,215 on the button.
  WriteFileBytes(dir.file("run.sh"),
                 "export LUDORA_DIALOG_ANSWERS=1,1 XDG_RUNTIME_DIR=$PWD\n"
                 "wait_for() { for i in $(seq 300); do grep -q \"$1\" err.txt 2>/dev/null && return 0; sleep 0.1; done;"
                 " echo \"never written: $1\"; return 1; }\n"
                 "evilwm -fn fixed >/dev/null 2>&1 &\nsleep 0.5\n"
                 "timeout 60 " + BinaryDir() + "/bin/DEZada5 /R pub.pub 2>err.txt &\npid=$!\n"
                 "wait_for '\"hosted\"' && sleep 1\n"
                 // Into the program: a click in it, then the pointer back over the page.
                 "xdotool mousemove 270 120 click 1 && sleep 0.3 && xdotool mousemove 60 150 && sleep 0.2\n"
                 "xdotool type dedans && xdotool key Return && sleep 0.5\n"
                 // Back to the player: a click in its entry field.
                 "xdotool mousemove 60 33 click 1 && sleep 0.3 && xdotool type dehors && sleep 0.3\n"
                 "import -window root PNG24:shot.png\n"
                 "xdotool mousemove 50 215 click 1\n"
                 "wait $pid\necho status=$?\n");
  std::string out;
  // The 400 x 300 screen is the size of the publication's page.
  RunCommand("cd " + dir.path() + " && env -u QT_QPA_PLATFORM timeout 120 xvfb-run -a -s '-screen 0 400x300x24' bash run.sh 2>&1",
             &out);
  out += ReadFileBytes(dir.file("err.txt"));
  EXPECT_NE(out.find("query \"hosted\": 1  [OK]"), std::string::npos) << out;
  // "dedans" reached the program even though the pointer had already moved back over the page,
  // because the click gave it the keys.
  EXPECT_EQ(ReadFileBytes(dir.file("typed.txt")), "dedans\n") << out;
  // After the click in the field, "dehors" went to the player, and the button's action showed it.
  EXPECT_NE(out.find("query \"champ\": dehors [OK]"), std::string::npos) << out;
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  // The program fills the rectangle (black), but for the panel over its bottom-right corner.
  QImage shot(QString::fromStdString(dir.file("shot.png")));
  ASSERT_FALSE(shot.isNull()) << out;
  // Both points lie inside the rectangle and are black from the xterm's colours.
  EXPECT_EQ(shot.pixel(270, 215), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(155, 25), qRgb(0, 0, 0));
  // (387,217) is 3 pixels inside the rectangle's right and bottom edges (390, 220), under the
  // HideSizeBox panel, so it is neither the xterm's black nor the rectangle's red.
  QRgb corner = shot.pixel(387, 217);
  EXPECT_NE(corner, qRgb(0, 0, 0));
  EXPECT_NE(corner, qRgb(255, 0, 0));
}

// DropFile plays the X11 drag-and-drop protocol with a program that takes dropped files; a
// program that takes none gives the message.
TEST(Applications, DropFileOnAnotherProgram) {
  // xlogo serves as a program that takes no dropped files.
  if (RunCommand("for p in xvfb-run evilwm xlogo; do command -v $p || exit 1; done >/dev/null") != 0)
    GTEST_SKIP() << "no xvfb-run, evilwm or xlogo here";
  TempDir dir;
  WriteFileBytes(dir.file("un.txt"), "1");
  // A name holding a space and UTF-8 letters must arrive as a single file.
  WriteFileBytes(dir.file("deux \xC3\xA9t\xC3\xA9.txt"), "2");
  // DropFile takes names separated by "|", and the helper program writes each path it receives to
  // dropped.txt.
  PackTo(dir.file("pub.pub"),
         "TITLE=Programmes\nBUILD=1\nSCREENWIDTH=200\nSCREENHEIGHT=100\n"
         "NEWPAGE=Un\nPGENTERACTION=\n"
         "  Run \"" + BinaryDir() + "/bin/ludora_drop_target\" \"" + dir.file("dropped.txt") + "\" \"LoadComplete\" \"\" \"cible\"\n"
         "  DropFile \"[cible]\" \"un.txt|deux \xC3\xA9t\xC3\xA9.txt\"\n"
         "  AlertBox \"drop\" \"[LastError].\"\n"
         "  Run \"xlogo\" \"\" \"LoadComplete\" \"\" \"logo\"\n"
         "  DropFile \"[logo]\" \"un.txt\"\n"
         "  AlertBox \"nodrop\" \"[LastError]\"\n"
         "  Exit \"\" \"\"\n");
  // Here the player runs in the foreground; the script goes on only after it ends.
  WriteFileBytes(dir.file("run.sh"),
                 "export LUDORA_DIALOG_ANSWERS=1,1 XDG_RUNTIME_DIR=$PWD\n"
                 "evilwm -fn fixed >/dev/null 2>&1 &\nsleep 0.5\n"
                 "timeout 60 " + BinaryDir() + "/bin/DEZada5 /R pub.pub 2>err.txt\necho status=$?\n");
  std::string out;
  RunCommand("cd " + dir.path() + " && env -u QT_QPA_PLATFORM timeout 120 xvfb-run -a -s '-screen 0 640x480x24' bash run.sh 2>&1",
             &out);
  out += ReadFileBytes(dir.file("err.txt"));
  // The "." right after [LastError] shows that the drop left it empty.
  EXPECT_NE(out.find("query \"drop\": . [OK]"), std::string::npos) << out;
  // Relative names arrive as absolute paths within the folder the player runs in, one per line, in
  // the order given.
  EXPECT_EQ(ReadFileBytes(dir.file("dropped.txt")), dir.file("un.txt") + "\n" + dir.file("deux \xC3\xA9t\xC3\xA9.txt") + "\n") << out;
  // A program that takes no dropped files leaves the message in LastError.
  EXPECT_NE(out.find("query \"nodrop\": L'application n'accepte pas les fichiers d"), std::string::npos) << out;
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
}
