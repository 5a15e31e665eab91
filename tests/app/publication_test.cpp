// Whole publications played by the real player, offscreen, unattended: the cases a folder of
// tests/publications/ cannot express (damaged containers, several processes, a screen-saver
// executable, a real X server). What the scripts did is read back from the trace (variable
// changes, errors).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <regex>

#include "common/test_util.h"
#include "startup/container_writer.h"
#include "pages/source_form.h"
#include "script/messages.h"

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
  std::string program;  // the player to run, the generic one of the build when empty
  std::string env;      // more VAR=value assignments (these win)
};

PlayOptions WithAnswers(std::string answers) {
  PlayOptions o;
  o.answers = std::move(answers);
  return o;
}

std::string Pack(const TempDir& dir, const std::string& source, const PackOptions& pack) {
  std::vector<PackEntry> entries{{"RUNTIME.PUB", 1, SourceToPublicationText(source), false}};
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
                    " XDG_RUNTIME_DIR=" + dir.path() + " " + o.env + " timeout 30 " +
                    (o.program.empty() ? BinaryDir() + "/bin/DEZada5" : o.program) + " " + args + " 2>&1";
  p.status = RunCommand(cmd, &p.output);
  p.trace = ReadFileBytes(dir.file("trace"));
  return p;
}

// file: as the command line names it, from dir.
Played PlayFile(const TempDir& dir, const std::string& file, const PlayOptions& o = {}) {
  return PlayArgs(dir, "/R " + file + " " + o.args, o);
}

const std::string kHeader = "TITLE=Test\nBUILD=1\n";

// A program of someone else, listening before the player starts: it accepts every connection,
// keeps what it receives and never answers. With uid, it runs as that user (root only).
class Listener {
 public:
  explicit Listener(const std::string& path, std::optional<uid_t> uid = std::nullopt) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      path.copy(addr.sun_path, path.size());
      ::unlink(path.c_str());
      if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(1);
      ::chmod(path.c_str(), 0777);
      if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0)) ::_exit(1);
      if (::listen(s, 8) != 0) ::_exit(1);
      if (::write(fds[1], "!", 1) != 1) ::_exit(1);
      for (;;) {
        int c = ::accept(s, nullptr, nullptr);
        if (c < 0) continue;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(c, buf, sizeof buf)) > 0)
          if (::write(fds[1], buf, static_cast<std::size_t>(n)) != n) ::_exit(1);
        ::close(c);
      }
    }
    ::close(fds[1]);
    fd_ = fds[0];
    char c = 0;
    ready_ = ::read(fd_, &c, 1) == 1 && c == '!';
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Listener() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  bool ready() const { return ready_; }
  std::string Received() {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) received_.append(buf, static_cast<std::size_t>(n));
    return received_;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool ready_ = false;
  std::string received_;
};

std::string Quoted(const std::string& script) { return "'" + std::regex_replace(script, std::regex("'"), "'\\''") + "'"; }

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

TEST(Publication, APageOfAHundredThousandObjectsPlays) {
  // Qt paints the siblings of a holder recursively: tens of thousands of visible objects on one
  // page need a deep stack.
  std::string src = kHeader + "NEWPAGE=Foule\nPGENTERACTION=\n  SetVar \"[Shown]\" \"[PageTitle]\"\n  Exit \"\" \"\"\n";
  for (int o = 0; o < 100000; ++o)
    src += "OBJECTTYPE=5\nX=" + std::to_string(o % 400) + "\nY=" + std::to_string((o / 400) % 300) + "\nW=3\nH=3\n";
  TempDir dir;
  Played p = PlayFile(dir, Pack(dir, src, {}));
  EXPECT_EQ(p.status, 0) << p.output;
  EXPECT_EQ(p.Var("Shown"), "Foule");
}

// A player copied away from the build (a packed stand-alone program is one) still finds the modules
// it opens on first use.
TEST(Publication, APlayerCopiedElsewhereFindsItsModules) {
  TempDir dir;
  std::string file = Pack(dir, kHeader + "STARTUPACTION=\n  MCICommand \"status nothing mode\"\n  Exit \"\" \"\"\n", {});
  std::filesystem::copy_file(BinaryDir() + "/bin/DEZada5", dir.file("DEZada5"));
  PlayOptions o;
  o.program = dir.file("DEZada5");  // the generic player by its name
  Played p = PlayFile(dir, file, o);
  EXPECT_EQ(p.status, 0) << p.output;
  EXPECT_EQ(p.Var("MCIResult"), "263") << p.trace;  // an unknown device, not "not available"
}

// The installed player, and a program packed with it and copied to another folder, find the
// modules where the player is installed, with the build folder out of sight (a mount namespace
// of their own lays an empty folder over it). The program's prefix (/usr/local unless configured
// otherwise) is where the test installs, inside that namespace; without an installation the
// program names the package it needs, once, however many commands missed it.
TEST(Publication, InstalledPlayerAndCopiedProgramFindTheirModulesWithoutTheBuild) {
  if (RunCommand("unshare -m true") != 0) GTEST_SKIP() << "no mount namespace can be made here (needs root)";
  TempDir dir;
  const std::string prefix = dir.file("prefix"), elsewhere = dir.file("elsewhere");
  ASSERT_EQ(RunCommand("timeout 120 cmake --install " + BinaryDir() + " --prefix " + prefix + " >/dev/null 2>&1"), 0);
  // The places of the installed files (the modules' folder is the library folder of the system).
  for (const std::string f :
       {"bin/ludora", "bin/DEZada5", "bin/ludora-tool", "lib*/**/ludora/modules/libludora_media.so",
        "lib*/**/ludora/modules/libludora_web.so", "lib*/**/ludora/modules/libludora_js.so",
        "share/ludora/flash-player/ruffle.js", "share/ludora/flash-player/LICENSE_MIT",
        "share/ludora/flash-player/LICENSE_APACHE", "include/ludora/ludora_plugin.h",
        "share/applications/ludora.desktop", "share/mime/packages/ludora.xml", "share/thumbnailers/ludora.thumbnailer",
        "share/icons/hicolor/scalable/apps/ludora.svg", "share/icons/hicolor/16x16/apps/ludora.png",
        "share/icons/hicolor/256x256/apps/ludora.png", "share/man/man1/ludora.1", "share/man/man1/DEZada5.1",
        "share/man/man1/ludora-tool.1"}) {
    if (f.starts_with("share/ludora/flash-player/") && !std::filesystem::exists(BinaryDir() + "/bin/flash-player")) continue;
    EXPECT_EQ(RunCommand("bash -c " + Quoted("cd " + prefix + " && shopt -s globstar && ls " + f) + " >/dev/null 2>&1"), 0) << f;
  }
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(dir.file("empty"));
  std::filesystem::create_directories(dir.file("pub"));
  WriteFileBytes(dir.file("pub/RUNTIME.SRC"),
                 kHeader + "STARTUPACTION=\n  MCICommand \"status nothing mode\"\n  SetVar \"[E1]\" \"[LastError]\"\n"
                           "  PlaySoundFile \"absent.wav\" \"\"\n  SetVar \"[E2]\" \"[LastError]\"\n"
                           "  MCICommand \"status nothing mode\"\n  Exit \"\" \"\"\n");
  int status = 0;
  std::string packed = Tool("pack " + dir.file("pub") + " " + elsewhere + "/Jeu --player " + prefix + "/bin/ludora", &status);
  ASSERT_EQ(status, 0) << packed;
  // The prefix the programs were configured for, as the installed tree names it.
  std::string configured;
  RunCommand("sed -n 's/^ *set(CMAKE_INSTALL_PREFIX \"\\(.*\\)\")$/\\1/p' " + BinaryDir() + "/cmake_install.cmake", &configured);
  configured = std::regex_replace(configured, std::regex("\\s+$"), "");
  ASSERT_FALSE(configured.empty());

  const std::string env = "QT_QPA_PLATFORM=offscreen LUDORA_DIALOG_ANSWERS= XDG_RUNTIME_DIR=" + dir.path() +
                          " LUDORA_REGISTRY=" + dir.file("registry");
  const struct {
    std::string name, program, args;
    std::string mountOverPrefix;  // what lies over the configured prefix, nothing when empty
    bool finds;
  } cases[] = {
      {"installed generic player", prefix + "/bin/DEZada5", "/R " + elsewhere + "/Jeu", "", true},
      {"packed program with the player installed", elsewhere + "/Jeu", "", prefix, true},
      {"packed program without the player installed", elsewhere + "/Jeu", "", dir.file("empty"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script = "mount -t tmpfs none " + BinaryDir() + " && ";
    if (!c.mountOverPrefix.empty()) script += "mkdir -p " + configured + " && mount --bind " + c.mountOverPrefix + " " + configured + " && ";
    // Without the player installed: nor where the package would have put it.
    if (!c.finds) script += "for d in /usr/lib/*/ludora /usr/lib/ludora /usr/share/ludora; do [ ! -d $d ] || mount -t tmpfs none $d; done && ";
    script += "cd " + dir.path() + " && " + env + " LUDORA_TRACE=" + dir.file("trace") + " timeout 30 " + c.program + " " + c.args;
    std::filesystem::remove(dir.file("trace"));
    Played p;
    p.status = RunCommand("unshare -m sh -c " + Quoted(script) + " 2>&1", &p.output);
    p.trace = ReadFileBytes(dir.file("trace"));
    EXPECT_EQ(p.status, 0) << p.output;
    if (c.finds) {
      EXPECT_EQ(p.Var("MCIResult"), "263") << p.output;  // an unknown device: the module answered
      EXPECT_EQ(p.output.find("package"), std::string::npos) << p.output;
    } else {
      EXPECT_EQ(p.Var("MCIResult"), std::nullopt) << p.trace;
      EXPECT_EQ(p.Var("E1"), NotAvailableMessage("MCICommand"));
      EXPECT_EQ(p.Var("E2"), NotAvailableMessage("PlaySoundFile"));
      // One line on standard error and one box name the package; no box for each command.
      std::regex line("need the \"ludora\" package");
      EXPECT_EQ(std::distance(std::sregex_iterator(p.output.begin(), p.output.end(), line), std::sregex_iterator()), 1)
          << p.output;
      std::regex box("\\[dialog\\] query");
      EXPECT_EQ(std::distance(std::sregex_iterator(p.output.begin(), p.output.end(), box), std::sregex_iterator()), 1)
          << p.output;
      EXPECT_NE(p.output.find("apt install ludora"), std::string::npos) << p.output;
    }
  }
}

// A reader's scale: the page area is drawn at three times its size, text and shapes drawn at that
// size (an edge goes from the page to the ink within one pixel, where a page drawn small and then
// stretched would blur over three), while scripts keep counting in the publication's pixels.
TEST(Publication, ScaledPageIsDrawnSharpAndScriptsKeepPublicationPixels) {
  TempDir dir;
  std::string file = Pack(dir,
                          kHeader + "SCREENWIDTH=640\nSCREENHEIGHT=480\nNEWPAGE=Un\nPAGECOLOR=16777215\n"
                                    "PGENTERACTION=\n  SetVar \"[W]\" \"[WindowWidth]x[WindowHeight]\"\n"
                                    "  GetObjectInfo \"Carre\" \"Left\" \"[L]\"\n"
                                    "OBJECTTYPE=5\nNAME=Carre\nX=100\nY=100\nW=50\nH=50\nFILLCOLOR=0\nLINEWIDTH=0\n"
                                    "OBJECTTYPE=8\nNAME=Texte\nX=200\nY=200\nW=400\nH=120\nTEXT=I I I I\nFONTNAME=DejaVu Sans\n"
                                    "FONTSIZE=48\nFONTCOLOR=0\n",
                          {});
  struct Run {
    Played played;
    QImage page;
  };
  // A screen of 2560 x 1440, where the page three times larger has room.
  WriteFileBytes(dir.file("screen.json"),
                 R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 2560, "height": 1440, "logicalDpiX": 96,)"
                 R"( "logicalDpiY": 96}]})");
  auto render = [&](const std::string& scale) {
    PlayOptions o;
    o.args = scale;
    o.env = "QT_QPA_PLATFORM=offscreen:configfile=" + dir.file("screen.json");
    o.drive = "render " + dir.file("page.png") + "\n";
    std::filesystem::remove(dir.file("page.png"));
    Run r{PlayFile(dir, file, o), {}};
    r.page = QImage(QString::fromStdString(dir.file("page.png"))).convertToFormat(QImage::Format_RGB32);
    return r;
  };
  Run plain = render(""), scaled = render("--scale 3");
  ASSERT_FALSE(plain.page.isNull()) << plain.played.output;
  ASSERT_FALSE(scaled.page.isNull()) << scaled.played.output;
  EXPECT_EQ(plain.page.size(), QSize(640, 480));
  EXPECT_EQ(scaled.page.size(), QSize(1920, 1440));
  // The window's width, in the publication's pixels: its frame (the screen's pixels) counts less.
  auto width = [](const Run& r) { return std::atoi(r.played.Var("W").value_or("0").c_str()); };
  EXPECT_GE(width(scaled), 640);
  EXPECT_LE(width(scaled), width(plain));
  EXPECT_EQ(scaled.played.Var("L"), plain.played.Var("L"));
  // The square's edges fall exactly on the scaled pixels.
  const QImage& p = scaled.page;
  auto gray = [&](int x, int y) { return qGray(p.pixel(x, y)); };
  EXPECT_EQ(gray(299, 375), 255);
  EXPECT_EQ(gray(300, 375), 0);
  EXPECT_EQ(gray(449, 375), 0);
  EXPECT_EQ(gray(450, 375), 255);
  // Every edge of the letters' upright strokes, row by row: at most one pixel between the text
  // box's grey and the ink.
  int edges = 0, widest = 0;
  for (int y = 600; y < 960; y += 4) {
    int from = -1;  // the last pixel that was background or ink
    for (int x = 600; x < 1800; ++x) {
      const int g = gray(x, y);
      if (g <= 180 && g >= 15) continue;  // between the two
      if (from >= 0 && (gray(from, y) > 180) != (g > 180)) {
        ++edges;
        widest = std::max(widest, x - from - 1);
      }
      from = x;
    }
  }
  EXPECT_GT(edges, 8);  // the letters were drawn
  EXPECT_LE(widest, 1);
}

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

// --help and --version print and end without a window: no display is needed, not even the
// offscreen one. A player with no publication appended to it says how it is used.
TEST(Publication, HelpVersionAndAPlayerWithoutPublicationNeedNoWindow) {
  TempDir dir;
  const std::string bin = BinaryDir() + "/bin/";
  const struct {
    std::string program, args;
    int status;
    std::string out, err;  // the start of standard output, and a text of standard error
  } cases[] = {
      {"ludora", "--help", 0, "usage: ludora [/Kpage] [/B] [ARGUMENT...]\nPlays the publication appended", ""},
      {"DEZada5", "--help", 0, "usage: DEZada5 /R FILE [/Kpage] [/B] [ARGUMENT...]\nPlays the publication in FILE", ""},
      {"ludora", "--version", 0, "ludora (Ludora 5 player) ", ""},
      {"DEZada5", "--version", 0, "DEZada5 (Ludora 5 player) ", ""},
      {"ludora", "", 2, "", "ludora: no publication is appended to this program\nusage: ludora [/Kpage]"},
      {"ludora", "/Kdeux", 2, "", "ludora: no publication is appended to this program\nusage: ludora [/Kpage]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args);
    std::string out;
    const std::string run = "cd " + dir.path() + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 " +
                            bin + c.program + " " + c.args;
    EXPECT_EQ(RunCommand(run + " 2>" + dir.file("err"), &out), c.status);
    EXPECT_TRUE(out.starts_with(c.out)) << out;
    const std::string err = ReadFileBytes(dir.file("err"));
    if (c.err.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
  }
}

// A termination signal that comes while the player's start box is up (nobody answers it) closes
// the box and ends the player at once: with the status of that start, not the 143 with which
// the player would end 5 s later on its own.
TEST(Publication, ATerminationSignalEndsAPlayerWhoseStartBoxIsUp) {
  TempDir dir;
  std::string bad = ReadFileBytes(Pack(dir, kHeader + "NEWPAGE=Un\n", {}));
  bad.replace(bad.size() - 40, 4, "junk");
  WriteFileBytes(dir.file("bad.pub"), bad);
  std::string pw = ReadFileBytes(Pack(dir, kHeader + "STARTPASSWORD=secret\nNEWPAGE=Un\n", {}));
  WriteFileBytes(dir.file("pw.pub"), pw);
  const struct {
    std::string args;
    std::string ready;  // a shell test: the box is up, or the start is under way
    int status;         // the status of that start
  } cases[] = {
      {"", "grep -q " + Quoted("Ludora 5 Player: Ce n'est pas une application") + " err", 1},
      {"/R bad.pub", "grep -q " + Quoted("Erreur de lecture sur le disque") + " err", 1},
      // The password box says nothing on standard error: once the trace is open, the start is
      // under way, and a signal before the box or while it is up ends the start all the same.
      {"/R pw.pub", "test -e trace", 2},
  };
  for (const char* signal : {"TERM", "HUP"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(signal) + " " + c.args);
      // No answers: the box waits for a person. The player gets 20 s in all.
      const std::string script = "cd " + dir.path() + " && rm -f trace err pid; unset LUDORA_DIALOG_ANSWERS; "
                                 "export QT_QPA_PLATFORM=offscreen LUDORA_TRACE=trace; "
                                 "timeout -s KILL 20 sh -c \"echo \\$\\$ >pid; exec " + BinaryDir() + "/bin/DEZada5 " +
                                 c.args + "\" 2>err & t=$!; "
                                 "for i in $(seq 400); do " + c.ready + " && break; sleep 0.05; done; " + c.ready +
                                 " && echo ready; p=$(cat pid); "
                                 // Sent again and again until the player is gone, as a process
                                 // group's signal follows the one sent to the player itself: the
                                 // repeats change neither the course nor the status.
                                 "while kill -" + signal + " $p 2>/dev/null; do :; done; "
                                 "wait $t; echo status=$?";
      std::string out;
      RunCommand("bash -c " + Quoted(script) + " 2>&1", &out);
      const std::string err = ReadFileBytes(dir.file("err"));
      EXPECT_NE(out.find("ready\n"), std::string::npos) << out << err;
      EXPECT_NE(out.find("status=" + std::to_string(c.status) + "\n"), std::string::npos) << out << err;
      EXPECT_EQ(err.find("still running"), std::string::npos) << err;
    }
  }
}

// An OBJECTTYPE= of no kind makes nothing and its keys change the object before it, as the
// original does; standard error names both objects.
TEST(Publication, AnObjectOfNoKindIsNamedOnStandardError) {
  TempDir dir;
  Played p = PlayFile(dir, PackText(dir, "TITLE=T\r\nBUILD=1\r\nNEWPAGE=Un\r\n"
                                         "PGENTERACTION=Exit \"\" \"\"\r\n"
                                         "OBJECTTYPE=5\r\nNAME=Cadre\r\nOBJECTTYPE=42\r\nNAME=Etoile\r\nX=7\r\n"
                                         "OBJECTTYPE=5\r\nNAME=Autre\r\n"));
  EXPECT_EQ(p.status, 0) << p.output;
  EXPECT_NE(p.output.find("RUNTIME.PUB: line 7: page \"Un\", object \"Etoile\": OBJECTTYPE=42 is not an object kind (2 to 24): "
                          "nothing is made, and the keys after it change the object before it, \"Cadre\" (which NAME= "
                          "renames \"Etoile\")\n"),
            std::string::npos)
      << p.output;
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
  // A copy that died (killed) without closing its socket does not stop the next start.
  std::string socket = dir.path() + "/ludora-DEZADA5";
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socket.copy(addr.sun_path, socket.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::listen(fd, 1);
    ::close(fd);
  }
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
                              SourceToPublicationText(kHeader + "NEWPAGE=Deux\nPGENTERACTION=\n"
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
       SourceToPublicationText(kHeader + "NEWPAGE=Un\nPGENTERACTION=SetVar \"[Start]\" \"[PageTitle]\"\n"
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

TEST(Publication, CommandLinesAndScriptLinesReachNoOtherListener) {
  TempDir dir;
  PackOptions pack;
  pack.singleInstance = true;
  std::string file = Pack(dir, kHeader + "NEWPAGE=Un\nPGENTERACTION=SetVar \"[Score]\" \"42\"\n", pack);
  std::string env = "cd " + dir.path() + " && export TMPDIR=" + dir.path() + " QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" +
                    dir.path() + " LUDORA_DIALOG_ANSWERS=; ";
  std::string tool = std::string(BinaryDir()) + "/bin/ludora-tool execute ";
  std::string out;
  // Someone listening first at the socket's shared place of older versions hears nothing.
  Listener shared(dir.path() + "/ludora-" + std::to_string(::getuid()) + "-DEZADA5");
  ASSERT_TRUE(shared.ready());
  int status = RunCommand("bash -c " + Quoted(env + "timeout 20 " + tool + "DEZada5 '[Score]'") + " 2>&1", &out);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("no running publication named DEZada5"), std::string::npos) << out;
  // A listener of the same user that never answers: execute gives up after its time-out.
  {
    Listener mute(dir.path() + "/ludora-DEZADA5");
    ASSERT_TRUE(mute.ready());
    out.clear();
    status = RunCommand("bash -c " + Quoted(env + "timeout 20 " + tool + "--timeout 0.5 DEZada5 '[Score]'") + " 2>&1", &out);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("did not answer within 0.5 s"), std::string::npos) << out;
    EXPECT_EQ(mute.Received(), std::string("X[Score]", 9));
  }
  if (::geteuid() == 0) {
    // Another user listening first in the user's own place (only root can put it there): nothing
    // is sent to it, neither by execute nor by a start of the publication, which plays.
    Listener other(dir.path() + "/ludora-DEZADA5", 65534);
    ASSERT_TRUE(other.ready());
    out.clear();
    status = RunCommand("bash -c " + Quoted(env + "timeout 20 " + tool + "DEZada5 'Exit \"\" \"\"'") + " 2>&1", &out);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("belongs to another user"), std::string::npos) << out;
    std::string script = env + "LUDORA_TRACE=" + dir.file("trace") + " timeout 30 " + BinaryDir() + "/bin/DEZada5 /R " +
                         file + " & p=$!; for i in $(seq 100); do grep -q Score " + dir.file("trace") +
                         " 2>/dev/null && break; sleep 0.1; done; " + tool + "DEZada5 '[Score]'; " + tool +
                         "DEZada5 'Exit \"\" \"\"'; wait $p; echo status=$?";
    out.clear();
    RunCommand("bash -c " + Quoted(script) + " 2>&1", &out);
    EXPECT_NE(out.find("42\n"), std::string::npos) << out;
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_EQ(other.Received(), "");
  }
  EXPECT_EQ(shared.Received(), "");
}

// As root the web engine's sandbox cannot start, and the engine would end the whole process at
// its first view: the player keeps playing instead, with web pages left empty, and says why on
// standard error and in a box, once.
TEST(Publication, AsRootWebPagesStayEmptyAndThePlayerGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root meets the web engine's sandbox refusal";
  TempDir dir;
  WriteFileBytes(dir.file("page.html"), "<html><body>Bonjour</body></html>");
  const std::string src = kHeader +
                          "NEWPAGE=Un\nPGENTERACTION=\n  Delay \"300\"\n  GoToPage \"Deux\"\n"
                          "OBJECTTYPE=14\nNAME=Web\nX=0\nY=0\nW=200\nH=150\nFILENAME=" + dir.file("page.html") + "\n"
                          "NEWPAGE=Deux\nPGENTERACTION=\n  Delay \"300\"\n  SetVar \"[Fin]\" \"[PageTitle]\"\n"
                          "  Exit \"\" \"\"\n"
                          "OBJECTTYPE=14\nNAME=Web2\nX=0\nY=0\nW=200\nH=150\nFILENAME=" + dir.file("page.html") + "\n";
  PlayOptions o;
  o.program = "env -u QTWEBENGINE_DISABLE_SANDBOX -u QTWEBENGINE_CHROMIUM_FLAGS " + BinaryDir() + "/bin/DEZada5";
  Played p = PlayFile(dir, Pack(dir, src, {}), o);
  EXPECT_EQ(p.status, 0) << p.output;
  EXPECT_EQ(p.Var("Fin"), "Deux") << p.output;
  const std::string why = "the player runs as root, where the web engine's sandbox cannot start";
  const std::size_t at = p.output.find(why);
  EXPECT_NE(at, std::string::npos) << p.output;
  EXPECT_EQ(p.output.find(why, at + 1), std::string::npos) << p.output;  // once
  EXPECT_NE(p.output.find("query \"Test\": Les pages Web et les animations Flash ne peuvent pas s'afficher"),
            std::string::npos)
      << p.output;
  EXPECT_EQ(p.output.find("--no-sandbox is not supported"), std::string::npos) << p.output;
}

TEST(Publication, TerminationSignalsCloseAsTheSystemDoes) {
  for (const char* signal : {"TERM", "HUP", "INT"}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    std::filesystem::create_directory(dir.file("tmp"));
    PackOptions pack;
    pack.splashName = "splash.bmp";
    std::vector<PackEntry> entries{
        {"splash.bmp", 3, "not much of a picture", true},
        {"RUNTIME.PUB", 1,
         SourceToPublicationText(kHeader +
                                       "SHUTDOWNACTION=SetVar \"[Source]\" \"[ShutdownSource]\"\n"
                                       "NEWPAGE=Un\nPGENTERACTION=SetVar \"[Ready]\" \"1\"\n"
                                       "PGEXITACTION=SetVar \"[Left]\" \"1\"\n"),
         false}};
    WriteFileBytes(dir.file("pub.pub"), BuildContainer(entries, pack));
    // (job control: a background job of a shell without it starts with SIGINT ignored)
    std::string script = "set -m; cd " + dir.path() + " && export TMPDIR=" + dir.file("tmp") +
                         " QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + dir.path() + " LUDORA_DIALOG_ANSWERS= LUDORA_TRACE=" +
                         dir.file("trace") + "; timeout 30 " + BinaryDir() + "/bin/DEZada5 /R " + dir.file("pub.pub") +
                         " & p=$!; for i in $(seq 100); do grep -q Ready " + dir.file("trace") +
                         " 2>/dev/null && break; sleep 0.1; done; find tmp -type f; kill -" + signal + " $p; wait $p; echo status=$?";
    std::string out;
    RunCommand("bash -c " + Quoted(script) + " 2>&1", &out);
    Played p;
    p.trace = ReadFileBytes(dir.file("trace"));
    EXPECT_NE(out.find("/splash.bmp"), std::string::npos) << out;  // extracted while it ran
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_EQ(p.Var("Source"), "Windows");
    EXPECT_EQ(p.Var("Left"), "1");
    // The extracted files went, and so did the run's private folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp"))) << out;
  }
}

TEST(Publication, AnEscapeTapDuringASuspensionIsNeverLost) {
  // A real X server: the tap is a press and a release at once, sent while the script holds a
  // suspension (no event handled), the first time in a loop, the second time in a Delay. The
  // window closes: the run stops after the line that follows the look for Escape.
  if (RunCommand("command -v xvfb-run xdotool evilwm >/dev/null") != 0) GTEST_SKIP() << "no Xvfb here";
  const char* holds[] = {
      "  While \"[Tapped]\" \"<>\" \"True\"\n    FileExists \"tapped\" \"[Tapped]\"\n  ENDWHILE\n"
      "  While \"[GiveUp]\" \"<>\" \"True\"\n    FileExists \"giveup\" \"[GiveUp]\"\n  ENDWHILE\n",
      "  Delay \"2500\"\n",
  };
  for (const char* hold : holds) {
    SCOPED_TRACE(hold);
    TempDir dir;
    std::string file = Pack(dir,
                            kHeader + "STARTUPACTION=\n  Suspend \"Yes\"\n  FileWrite \"started\" \"ALL\" \"1\"\n" + hold +
                                "  SetVar \"[Next]\" \"1\"\n  SetVar \"[Finished]\" \"1\"\n  Suspend \"No\"\n  Exit \"\" \"\"\n"
                                "NEWPAGE=Un\n",
                            {});
    WriteFileBytes(dir.file("run.sh"),
                   "evilwm -fn fixed >/dev/null 2>&1 &\nsleep 0.3\n"
                   "LUDORA_TRACE=" + dir.file("trace") + " LUDORA_DIALOG_ANSWERS= timeout 20 " + BinaryDir() +
                   "/bin/DEZada5 /R " + file + " 2>/dev/null &\n"
                   "pid=$!\ntimeout 15 xdotool search --sync --onlyvisible --name '^Test$' >/dev/null\n"
                   "for i in $(seq 100); do [ -e started ] && break; sleep 0.1; done\nsleep 0.5\n"
                   "xdotool key --delay 0 Escape\ntouch tapped\nsleep 1.5\ntouch giveup\n"
                   "wait $pid\necho status=$?\n");
    std::string out;
    RunCommand("cd " + dir.path() + " && env -u QT_QPA_PLATFORM timeout 60 xvfb-run -a -s '-screen 0 800x600x24' bash run.sh 2>&1",
               &out);
    Played p;
    p.trace = ReadFileBytes(dir.file("trace"));
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_FALSE(p.Var("Finished")) << "the tap was lost";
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
    PlayOptions o;
    o.drive = "render " + dir.file("shown.png") + "\nquit\n";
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
