/*
 * Checks ParseCommandLine, which turns a program path and its parameters into a screen saver mode,
 * switches, the publication file and the remaining text. A .scr name in any case takes its mode
 * from the first parameter, with the number after /p or /a as the window. A generic player name
 * takes the file that follows /r.
 */
#include <gtest/gtest.h>

#include "startup/command_line.h"

using namespace ludora;

TEST(CommandLine, ScreenSaverModeFromTheFirstParameter) {
  struct Case { const char* exe; std::vector<std::string> params; int mode; long long window; };
  const Case cases[] = {
      {"/opt/pub/saver.scr", {}, kScreenSaverConfigure, 0},
      {"/opt/pub/saver.SCR", {"/"}, kScreenSaverConfigure, 0},
      {"/opt/pub/saver.scr", {"/c"}, kScreenSaverConfigureC, 0},
      {"/opt/pub/saver.scr", {"/s"}, kScreenSaverRun, 0},
      {"/opt/pub/saver.scr", {"-x"}, kScreenSaverRun, 0},
      {"/opt/pub/saver.scr", {"/p", "4711"}, kScreenSaverPreview, 4711},
      {"/opt/pub/saver.scr", {"/A", "99"}, kScreenSaverPassword, 99},
      {"/opt/pub/book", {}, kNotScreenSaver, 0},
      {"/opt/pub/book.exe", {"/s"}, kNotScreenSaver, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    CommandLine cl = ParseCommandLine(c.exe, c.params);
    EXPECT_EQ(cl.screenSaverMode, c.mode);
    EXPECT_EQ(cl.screenSaverWindow, c.window);
  }
}

// A switch is found in any parameter and its value is upper-cased. The text keeps every parameter,
// joined by \r, and the publication file is the program path itself.
TEST(CommandLine, SwitchesAnywhereUpperCased) {
  CommandLine cl = ParseCommandLine("/opt/book", {"hello", "-kpage2", "/B"});
  EXPECT_EQ(cl.Switch('K'), "PAGE2");
  EXPECT_EQ(cl.Switch('b'), "");
  EXPECT_FALSE(cl.Switch('R'));
  EXPECT_EQ(cl.publicationFile, "/opt/book");
  EXPECT_EQ(cl.text, "hello\r-kpage2\r/B");
  EXPECT_FALSE(cl.genericPlayer);
}

// The generic player is recognised by its name in any case, with or without .exe and with either
// kind of separator. Without /r there is no file, every parameter stays in the text, and a
// different name is not the generic player.
TEST(CommandLine, GenericPlayerTakesTheFileAfterR) {
  for (const char* exe : {"/usr/bin/DEZada5", "/x/dezada5.EXE", "C:\\Prog\\DeZaDa5.exe"}) {
    SCOPED_TRACE(exe);
    CommandLine cl = ParseCommandLine(exe, {"/r", "/pubs/book.pub", "/Kintro", "x"});
    EXPECT_TRUE(cl.genericPlayer);
    EXPECT_EQ(cl.publicationFile, "/pubs/book.pub");
    EXPECT_EQ(cl.text, "/Kintro\rx");  // without "/R file"
  }
  CommandLine none = ParseCommandLine("/usr/bin/DEZada5", {"/pubs/book.pub"});
  EXPECT_TRUE(none.genericPlayer);
  EXPECT_EQ(none.publicationFile, "");
  EXPECT_EQ(none.text, "/pubs/book.pub");
  EXPECT_FALSE(ParseCommandLine("/usr/bin/DEZada6", {"/r", "f"}).genericPlayer);
}
