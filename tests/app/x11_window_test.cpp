// The player's window on a real X server (Xvfb), with evilwm as the window manager or without
// any, as kiosks run: full screen, the keyboard, page transitions. Screenshots of the whole
// screen are compared by pixels. Skipped where xvfb-run and its tools are missing.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/png_image.h"
#include "common/test_util.h"
#include "startup/container_writer.h"
#include "pages/source_form.h"

using namespace ludora;
using namespace ludora::test;

namespace {

bool HaveX() {
  return RunCommand("for p in xvfb-run xdotool evilwm import; do command -v $p || exit 1; done >/dev/null") == 0;
}

void PackTo(const std::string& file, const std::string& source, std::vector<PackEntry> files = {}) {
  files.push_back({"RUNTIME.PUB", 1, SourceToPublicationText(source), false});
  WriteFileBytes(file, BuildContainer(files, {}));
}

// Runs body in dir under a fresh X server of that size, after evilwm when wm is set. The body
// finds the player started on pub.pub ($pid, standard error in err.txt) and the helpers
// wait_for TEXT (until standard error holds it), wait_file NAME (until the file exists) and shot
// FILE (the whole screen as PNG). Unless unattended is false, dialogs answer from an empty list.
std::string RunOnX(const TempDir& dir, const char* screen, bool wm, const std::string& body, bool unattended = true) {
  WriteFileBytes(dir.file("run.sh"),
                 std::string(unattended ? "export LUDORA_DIALOG_ANSWERS=\n" : "unset LUDORA_DIALOG_ANSWERS\n") +
                 "export LUDORA_REGISTRY=$PWD/registry XDG_RUNTIME_DIR=$PWD TMPDIR=$PWD\n"
                 "wait_file() { for i in $(seq 200); do [ -f \"$1\" ] && return 0; sleep 0.1; done;"
                 " echo \"never made: $1\"; return 1; }\n"
                 "wait_for() { for i in $(seq 200); do grep -q \"$1\" err.txt 2>/dev/null && return 0; sleep 0.1; done;"
                 " echo \"never written: $1\"; return 1; }\n"
                 "shot() { import -window root PNG24:$1; }\n" +
                     std::string(wm ? "evilwm -fn fixed >/dev/null 2>&1 &\nsleep 0.3\n" : "") +
                     "timeout 30 " + BinaryDir() + "/bin/DEZada5 /R pub.pub 2>err.txt &\npid=$!\n" + body);
  std::string out;
  RunCommand("cd " + dir.path() + " && env -u QT_QPA_PLATFORM timeout 90 xvfb-run -a -s '-screen 0 " + screen +
                 "x24' bash run.sh 2>&1",
             &out);
  return out + ReadFileBytes(dir.file("err.txt"));
}

// Empty when the screenshot shows want(x, y) everywhere, else where it differs.
template <typename Want>
std::string Differences(const std::string& file, Want want) {
  PngImage shot;
  std::string error;
  if (!ReadPng(file, shot, &error)) return error;
  std::string report;
  int differing = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      std::uint32_t w = want(x, y) | 0xFF000000u, a = shot.At(x, y) | 0xFF000000u;
      if (w != a && ++differing <= 5)
        report += " at " + std::to_string(x) + "," + std::to_string(y) + ": " + ColorText(a) + ", expected " + ColorText(w);
    }
  return differing ? std::to_string(differing) + " pixels differ:" + report : std::string();
}

}  // namespace

TEST(X11Window, FullScreenCoversTheMonitorAndCentresThePage) {
  if (!HaveX()) GTEST_SKIP() << "no xvfb-run here";
  struct Case {
    bool wm;
    int width, height;  // the page on a 640 x 480 screen
  };
  for (Case c : {Case{false, 640, 480}, Case{true, 640, 480}, Case{false, 320, 240}, Case{true, 320, 240}}) {
    SCOPED_TRACE(std::string(c.wm ? "evilwm, " : "no window manager, ") + std::to_string(c.width) + " x " +
                 std::to_string(c.height));
    TempDir dir;
    // BKNDCOLOR= red around a green page.
    PackTo(dir.file("pub.pub"), "TITLE=Plein\nBUILD=1\nWINDOWSTYLE=1\nBKNDCOLOR=255\nSCREENWIDTH=" +
                                    std::to_string(c.width) + "\nSCREENHEIGHT=" + std::to_string(c.height) +
                                    "\nNEWPAGE=Un\nPAGECOLOR=65280\nPGENTERACTION=AlertBox \"ready\" \"\"\n");
    std::string out = RunOnX(dir, "640x480", c.wm, "wait_for ready && sleep 0.5 && shot shot.png\nkill $pid\n");
    const QRect page((640 - c.width) / 2, (480 - c.height) / 2, c.width, c.height);
    EXPECT_EQ(Differences(dir.file("shot.png"),
                          [&](int x, int y) { return page.contains(x, y) ? 0x00FF00u : 0xFF0000u; }),
              "")
        << out;
  }
}

TEST(X11Window, KeysWorkWithoutAWindowManagerFromTheStart) {
  if (!HaveX()) GTEST_SKIP() << "no xvfb-run here";
  // The pointer rests outside the window: nothing but the player gives its window the keyboard.
  const std::string played =
      "TITLE=Touches\nBUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=200\nWINDOWPROPS=13\n"
      "NEWPAGE=Un\nPGENTERACTION=AlertBox \"ready\" \"\"\n"
      "NEWPAGE=Deux\nPGENTERACTION=AlertBox \"page\" \"deux\"\n"
      "OBJECTTYPE=3\nNAME=Bouton\nX=10\nY=10\nW=80\nH=30\nTEXT=^Go\nKEY=71\nOBJACTION=AlertBox \"hot key\" \"G\"\n";
  for (bool chained : {false, true}) {
    SCOPED_TRACE(chained ? "after RunLudora" : "first start");
    TempDir dir;
    if (chained) {
      // The first publication's window has other flags: the window is made anew for the second.
      PackTo(dir.file("pub.pub"), "TITLE=Avant\nBUILD=1\nSCREENWIDTH=200\nSCREENHEIGHT=100\n"
                                  "NEWPAGE=Un\nPGENTERACTION=RunLudora \"second.pub\" \"\"\n");
      PackTo(dir.file("second.pub"), played);
    } else {
      PackTo(dir.file("pub.pub"), played);
    }
    std::string out = RunOnX(dir, "800x600", false,
                             "xdotool mousemove 0 0\nwait_for ready && sleep 0.5\n"
                             "xdotool key Next && wait_for deux && xdotool key g && wait_for '\"hot key\"' "
                             "&& xdotool key Escape\nwait $pid\necho status=$?\n");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_NE(out.find("[dialog] query \"page\": deux"), std::string::npos) << out;
    EXPECT_NE(out.find("[dialog] query \"hot key\": G"), std::string::npos) << out;
    // The second publication's start page was entered once, also when its window was made anew.
    EXPECT_EQ(out.find("query \"ready\""), out.rfind("query \"ready\"")) << out;
  }
}

TEST(X11Window, TransitionSnapshotsLookLikeThePageOnScreen) {
  if (!HaveX()) GTEST_SKIP() << "no xvfb-run here";
  TempDir dir;
  // Two pages that look the same, with a picture zoomed in a scrolling box: every frame of the
  // transition between them must show that same page.
  QImage picture(120, 80, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor(x * 2, y * 3, 128));
  ASSERT_TRUE(picture.save(QString::fromStdString(dir.file("motif.png"))));
  const std::string page =
      "PAGECOLOR=14745599\n"
      "OBJECTTYPE=4\nNAME=Defile\nX=300\nY=200\nW=160\nH=90\nFILENAME=motif.png\nPICTZOOMFACTOR=150\n"
      "SCROLLBAR=Yes\nLINEWIDTH=0\n"
      "OBJECTTYPE=5\nNAME=Cadre\nX=40\nY=40\nW=100\nH=60\nFILLCOLOR=255\n";
  PackTo(dir.file("pub.pub"),
         "TITLE=Transition\nBUILD=1\nWINDOWSTYLE=1\nSCREENWIDTH=640\nSCREENHEIGHT=480\n"
         "NEWPAGE=A\n" + page + "PGENTERACTION=\n  AlertBox \"ready\" \"\"\n  Delay \"2000\"\n  GotoNextPage\n"
         "NEWPAGE=B\n" + page + "PAGEEFFECT=Wipe Right\nEFFECTSPEED=10\nPGENTERACTION=AlertBox \"shown\" \"\"\n",
         {{"motif.png", 3, ReadFileBytes(dir.file("motif.png")), true}});
  std::string out = RunOnX(dir, "640x480", false,
                           "wait_for ready && sleep 0.5 && shot before.png\n"
                           "n=0; while ! grep -q shown err.txt && [ $n -lt 100 ]; do n=$((n+1)); shot during$n.png; done\n"
                           "echo frames=$n\nsleep 0.5; shot after.png\nkill $pid\n");
  PngImage before;
  ASSERT_TRUE(ReadPng(dir.file("before.png"), before)) << out;
  auto same = [&](int x, int y) { return before.At(x, y) & 0xFFFFFFu; };
  int shots = 0;
  for (int n = 1; n <= 100; ++n) {
    std::string file = dir.file("during" + std::to_string(n) + ".png");
    if (!std::filesystem::exists(file)) break;
    ++shots;
    EXPECT_EQ(Differences(file, same), "") << "screenshot " << n << " during the transition\n" << out;
  }
  EXPECT_GT(shots, 0) << out;
  EXPECT_EQ(Differences(dir.file("after.png"), same), "") << out;
}

// A page with a video and a page with a web view follow each other twice in one window, with a
// window manager and without: each shows its page again (no frozen or black page area) and the
// graphics of the one never stop the other's.
TEST(X11Window, VideoAndWebPagesFollowEachOtherAndKeepPainting) {
  if (!HaveX()) GTEST_SKIP() << "no xvfb-run here";
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);  // the tests run as root
  for (bool wm : {false, true}) {
    SCOPED_TRACE(wm ? "with a window manager" : "without a window manager");
    TempDir dir;
    auto video = [](const std::string& name) {
      return "NEWPAGE=" + name + "\nPAGECOLOR=255\nPGENTERACTION=\n"
             "  PlayVideoFile \"200\" \"150\" \"64\" \"48\" \"clip.mp4\" \"\"\n"
             "  AlertBox \"" + name + "\" \"\"\n  Delay \"2500\"\n  GotoNextPage\n";
    };
    auto web = [](const std::string& name, const std::string& then) {
      return "NEWPAGE=" + name + "\nPAGECOLOR=16777215\n"
             "OBJECTTYPE=14\nNAME=Web\nX=0\nY=0\nW=200\nH=150\nFILENAME=vert.htm\n"
             "PGENTERACTION=\n  Delay \"1500\"\n  AlertBox \"" + name + "\" \"\"\n  Delay \"1000\"\n  " + then + "\n";
    };
    std::vector<PackEntry> files{{"clip.mp4", 0, ReadFileBytes(SourceDir() + "/tests/media/clip.mp4")},
                                 {"vert.htm", 0, "<html><body style=\"margin:0;background:#00ff00\"></body></html>"}};
    for (PackEntry& f : files) ClassifyPackEntry(f);
    PackTo(dir.file("pub.pub"),
           "TITLE=Film\nBUILD=1\nWINDOWSTYLE=1\nSCREENWIDTH=320\nSCREENHEIGHT=240\n" + video("V1") +
               web("W1", "GotoNextPage") + video("V2") + web("W2", "Exit \"\" \"\""),
           files);
    std::string out = RunOnX(dir, "320x240", wm,
                             "wait_for '\"V2\"' && sleep 1.2 && shot v2.png\n"
                             "wait_for '\"W2\"' && sleep 0.3 && shot w2.png\n"
                             "wait $pid; echo status=$?\n");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_EQ(out.find("makeCurrent"), std::string::npos) << out;
    EXPECT_EQ(out.find("QRhiGles2"), std::string::npos) << out;
    auto count = [](const std::string& file, QRgb colour) {
      QImage shot(QString::fromStdString(file));
      int n = 0;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) n += (shot.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
      return n;
    };
    // The red page around its video (the window's frame aside), and the web page's green.
    EXPECT_GT(count(dir.file("v2.png"), qRgb(255, 0, 0)), 320 * 240 - 64 * 48 - 320 * 40) << out;
    EXPECT_GT(count(dir.file("w2.png"), qRgb(0, 255, 0)), 180 * 130) << out;
  }
}

// GetObjectHandle gives an object a window of its own on the X server, of its size, and the
// page looks the same afterwards: the object above it stays above it.
TEST(X11Window, AnObjectsHandleIsAWindowOfItsOwnThatChangesNothingOnScreen) {
  if (!HaveX()) GTEST_SKIP() << "no xvfb-run here";
  TempDir dir;
  PackTo(dir.file("pub.pub"),
         "TITLE=Fenetre\nBUILD=1\nWINDOWSTYLE=1\nSCREENWIDTH=320\nSCREENHEIGHT=240\n"
         "NEWPAGE=Un\nPAGECOLOR=16777215\n"
         "OBJECTTYPE=5\nNAME=Rouge\nX=20\nY=20\nW=100\nH=80\nFILLCOLOR=255\nLINEWIDTH=0\n"
         "OBJECTTYPE=5\nNAME=Bleu\nX=70\nY=60\nW=100\nH=80\nFILLCOLOR=16711680\nLINEWIDTH=0\n"
         "PGENTERACTION=\n  AlertBox \"ready\" \"\"\n  Delay \"1500\"\n"
         "  GetObjectHandle \"Rouge\" \"[H]\"\n  AlertBox \"handle\" \"[H]\"\n  Delay \"1500\"\n"
         "  SetObjectFill \"Bleu\" \"0,255,0\" \"Solid\" \"\"\n  AlertBox \"vert\" \"\"\n  Delay \"1500\"\n"
         "  Exit \"\" \"\"\n");
  std::string out = RunOnX(dir, "320x240", false,
                           "wait_for ready && sleep 0.8 && shot before.png\n"
                           "wait_for '\"handle\"' && sleep 0.5 && shot after.png\n"
                           "h=$(sed -n 's/.*query \"handle\": \\([0-9]*\\) .*/\\1/p' err.txt)\n"
                           "xwininfo -id \"$h\" | grep -E 'Width|Height'\n"
                           "wait_for '\"vert\"' && sleep 0.5 && shot vert.png\n"
                           "wait $pid; echo status=$?\n");
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  EXPECT_NE(out.find("Width: 100"), std::string::npos) << out;
  EXPECT_NE(out.find("Height: 80"), std::string::npos) << out;
  PngImage before;
  ASSERT_TRUE(ReadPng(dir.file("before.png"), before)) << out;
  EXPECT_EQ(Differences(dir.file("after.png"), [&](int x, int y) { return before.At(x, y) & 0xFFFFFFu; }), "") << out;
  // Repainted above it: the object on top turns green where it covers the other one too.
  EXPECT_EQ(Differences(dir.file("vert.png"),
                        [&](int x, int y) {
                          const std::uint32_t was = before.At(x, y) & 0xFFFFFFu;
                          return was == 0x0000FFu ? 0x00FF00u : was;
                        }),
            "")
      << out;
}

TEST(X11Window, PopUpsAndTheMouseOnScreen) {
  if (!HaveX()) GTEST_SKIP() << "no xvfb-run here";
  TempDir dir;
  // A green page filling a 320 x 240 screen; each step leaves a file so that the shell knows
  // where the script waits. A person dismisses the balloon with a click beside it, the note with
  // Escape, and chooses in the menu with the keyboard; the script then drives the pointer.
  PackTo(dir.file("pub.pub"),
         "TITLE=Bulles\nBUILD=1\nWINDOWSTYLE=1\nSCREENWIDTH=320\nSCREENHEIGHT=240\n"
         "NEWPAGE=Un\nPAGECOLOR=65280\n"
         "OBJECTTYPE=3\nNAME=Bouton\nX=20\nY=180\nW=80\nH=40\nTEXT=Clic\n"
         "OBJACTION=FileWrite \"clicked.txt\" \"ALL\" \"yes\"\n"
         "PGENTERACTION=\n"
         "  FileWrite \"step1.txt\" \"ALL\" \"1\"\n"
         "  Balloon \"Bonjour\" \"160\" \"120\" \"0\"\n"
         "  FileWrite \"step2.txt\" \"ALL\" \"1\"\n"
         "  StickyNote \"20\" \"20\" \"Une note\" \"0\"\n"
         "  FileWrite \"step3.txt\" \"ALL\" \"1\"\n"
         "  MenuEx \"200\" \"20\" \"Un|Deux|Trois\" \"m\" \"0\" \"0\"\n"
         "  FileWrite \"result.txt\" \"ALL\" \"[m]\"\n"
         "  SetMousePos \"50\" \"190\"\n"
         "  GetMousePos \"x\" \"y\"\n"
         "  FileWrite \"mouse.txt\" \"ALL\" \"[x],[y],[LastError]\"\n"
         "  ClickMouse\n"
         "  Delay \"500\"\n"
         "  Exit \"\" \"\"\n");
  std::string out = RunOnX(dir, "320x240", false,
                           "wait_file step1.txt && sleep 0.5 && shot balloon.png && xdotool mousemove 300 230 click 1\n"
                           "wait_file step2.txt && sleep 0.5 && shot note.png && xdotool key Escape\n"
                           "wait_file step3.txt && sleep 0.5 && xdotool mousemove 230 26 && sleep 0.3 && shot menu.png\n"
                           "xdotool key Down Return\nwait $pid\necho status=$?\n",
                           false);
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  EXPECT_EQ(ReadFileBytes(dir.file("result.txt")), "2") << out;  // the first item lit, then Down
  EXPECT_EQ(ReadFileBytes(dir.file("mouse.txt")), "50,190,") << out;
  EXPECT_EQ(ReadFileBytes(dir.file("clicked.txt")), "yes") << out;

  // The balloon: above the spot, its stem reaching down to it, the page green around.
  PngImage shot;
  ASSERT_TRUE(ReadPng(dir.file("balloon.png"), shot)) << out;
  auto rgb = [&](int x, int y) { return shot.At(x, y) & 0xFFFFFFu; };
  EXPECT_NE(rgb(160, 114), 0x00FF00u);  // the stem
  EXPECT_EQ(rgb(150, 118), 0x00FF00u);  // beside it
  EXPECT_EQ(rgb(160, 125), 0x00FF00u);  // nothing below the spot
  int white = 0;
  for (int y = 60; y < 120; ++y)
    for (int x = 100; x < 220; ++x) white += rgb(x, y) == 0xFFFFFFu;
  EXPECT_GT(white, 300);

  // The note: its face from (20, 20), its shadow to the right and below, the page in the corners.
  ASSERT_TRUE(ReadPng(dir.file("note.png"), shot)) << out;
  const std::uint32_t face = rgb(24, 24);
  EXPECT_NE(face, 0x00FF00u);
  int right = 24, bottom = 24;
  while (right < 319 && rgb(right + 1, 24) == face) ++right;
  while (bottom < 239 && rgb(24, bottom + 1) == face) ++bottom;
  EXPECT_EQ(rgb(right + 4, 40), 0x404040u) << right;    // the shadow beside the face
  EXPECT_EQ(rgb(40, bottom + 4), 0x404040u) << bottom;  // and below it
  EXPECT_EQ(rgb(right + 4, 21), 0x00FF00u);             // the corner above the shadow

  // The menu: the item under the pointer is lit in the highlight colour (bluish), the others not.
  ASSERT_TRUE(ReadPng(dir.file("menu.png"), shot)) << out;
  auto bluish = [&](int x, int y) { return int(rgb(x, y) & 0xFF) > int(rgb(x, y) >> 16) + 60; };
  int litTop = 0, litBelow = 0;
  for (int x = 202; x < 240; ++x) {
    litTop += bluish(x, 26);
    litBelow += bluish(x, 60);
  }
  EXPECT_GT(litTop, 20);
  EXPECT_EQ(litBelow, 0);
}

// A container that asks for a display mode of 320 x 240 on a screen of 1000 x 720: the
// publication shows full screen, its page area three times larger (the largest size that keeps
// its proportions), black beside it, and the screen's own mode stays. A click where the screen
// shows an object reaches that object.
TEST(X11Window, DisplayModeOfTheContainerIsAScaledVirtualScreen) {
  if (!HaveX()) GTEST_SKIP() << "no xvfb-run here";
  TempDir dir;
  PackOptions options;
  options.displayWidth = 320;
  options.displayHeight = 240;
  options.displayBits = 16;
  std::vector<PackEntry> files{{"RUNTIME.PUB", 1,
                                SourceToPublicationText(
                                    "TITLE=Mode\nBUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=240\n"
                                    "NEWPAGE=Un\nPAGECOLOR=65280\n"
                                    "OBJECTTYPE=4\nNAME=Cible\nX=200\nY=150\nW=60\nH=40\nLINEWIDTH=0\nPICTSTYLE=1\n"
                                    "FILENAME=rouge.png\nOBJACTION=\n  GetMousePos \"[MX]\" \"[MY]\"\n"
                                    "  SetMousePos \"10\" \"20\"\n  FileWrite \"clicked.txt\" \"ALL\" \"[Self] [MX] [MY]\"\n"
                                    "PGENTERACTION=AlertBox \"ready\" \"\"\n"),
                                false}};
  // The object is a picture of red, which takes clicks.
  QImage picture(60, 40, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 0));
  ASSERT_TRUE(picture.save(QString::fromStdString(dir.file("rouge.png"))));
  files.push_back({"rouge.png", 0, ReadFileBytes(dir.file("rouge.png")), true});
  WriteFileBytes(dir.file("pub.pub"), BuildContainer(files, options));
  std::string out = RunOnX(dir, "1000x720", false,
                           "wait_for ready && sleep 0.5 && shot shot.png\n"
                           "xdpyinfo | grep dimensions > mode.txt\n"
                           // The object's centre, at three times its place in the page centred.
                           "xdotool mousemove 710 510 click 1\nwait_file clicked.txt\n"
                           "sleep 0.3; xdotool getmouselocation > pointer.txt\nkill $pid\n");
  EXPECT_NE(ReadFileBytes(dir.file("mode.txt")).find("1000x720 pixels"), std::string::npos) << out;
  // The script reads the pointer in the publication's pixels, and moves it in them (below).
  const std::string clicked = ReadFileBytes(dir.file("clicked.txt"));
  int mx = 0, my = 0;
  EXPECT_EQ(std::sscanf(clicked.c_str(), "Cible %d %d", &mx, &my), 2) << clicked << out;
  EXPECT_NEAR(mx, 230, 1);
  EXPECT_NEAR(my, 170, 1);

  // Where the screen shows the page (green) and the object (red); black everywhere else.
  PngImage shot;
  std::string error;
  ASSERT_TRUE(ReadPng(dir.file("shot.png"), shot, &error)) << error << out;
  QRect green, red;
  int other = 0;
  // The window covers the screen in whole publication pixels: 333 of them, 999 of the screen's.
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < 999; ++x) {
      const std::uint32_t c = shot.At(x, y) & 0xFFFFFFu;
      if (c == 0x00FF00u) green |= QRect(x, y, 1, 1);
      else if (c == 0xFF0000u) red |= QRect(x, y, 1, 1);
      else if (c != 0) ++other;
    }
  EXPECT_EQ(other, 0) << out;
  EXPECT_EQ(green.size(), QSize(960, 720)) << out;
  EXPECT_LE(std::abs(green.left() - 20), 2) << "the page is centred: " << green.left() << out;
  EXPECT_EQ(red.size(), QSize(180, 120)) << out;
  EXPECT_EQ(red.topLeft() - green.topLeft(), QPoint(600, 450)) << out;
  // (10, 20) of the page is (30, 60) from the page's corner on the screen.
  const std::string pointer = ReadFileBytes(dir.file("pointer.txt"));
  int px = 0, py = 0;
  EXPECT_EQ(std::sscanf(pointer.c_str(), "x:%d y:%d", &px, &py), 2) << pointer;
  EXPECT_EQ(QPoint(px, py) - green.topLeft(), QPoint(30, 60)) << pointer;
}
