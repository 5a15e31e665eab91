// ludora-tool as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/test_util.h"
#include "tools/tool_run.h"
#include "pages/source_form.h"
#include "startup/container.h"

using namespace ludora::test;


TEST(Tool, PackListExtractRoundTripByteForByte) {
  TempDir dir;
  std::string binary;
  // 70000 bytes, more than 65535, of a varying pattern; each value is cut down to one char.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) >> 3);
  WriteFileBytes(dir.file("pub/RUNTIME.PUB"), "TITLE=x\r\nBUILD=1\r\n");
  WriteFileBytes(dir.file("pub/pics/logo.bin"), binary);
  WriteFileBytes(dir.file("pub/empty.txt"), "");
  WriteFileBytes(dir.file("pub/notes \xC3\xA9t\xC3\xA9.txt"), "accents");  // été in the name
  // Nothing under .git is expected in the listing below.
  WriteFileBytes(dir.file("pub/.git/ignored"), "no");

  // Both the default packing and --store must give back the same bytes; with an empty mode the
  // command only gains a trailing space.
  for (const char* mode : {"", "--store"}) {
    SCOPED_TRACE(mode);
    int rc;
    ToolRun("pack " + dir.file("pub") + " " + dir.file("out.pub") + " " + mode, &rc);
    ASSERT_EQ(rc, 0);
    std::string listing = ToolRun("list " + dir.file("out.pub"), &rc);
    ASSERT_EQ(rc, 0);
    // Directory order: files sorted, the publication text last.
    std::vector<std::string> names;
    // Each listing line gives the entry name before its first tab; the rest of the line is not
    // looked at.
    for (std::size_t p = 0; p < listing.size();) {
      std::size_t e = listing.find('\n', p);
      names.push_back(listing.substr(p, listing.find('\t', p) - p));
      p = e + 1;
    }
    // Entry names use backslash separators, and the sorted files come before RUNTIME.PUB.
    EXPECT_EQ(names, (std::vector<std::string>{"empty.txt", "notes \xC3\xA9t\xC3\xA9.txt", "pics\\logo.bin", "RUNTIME.PUB"}));
    // extract takes an entry name with either separator; the name is quoted for the shell because
    // of the backslash and the spaces.
    for (const char* name : {"pics\\logo.bin", "pics/logo.bin"}) {
      ToolRun("extract " + dir.file("out.pub") + " '" + name + "' " + dir.file("logo.out"), &rc);
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(ReadFileBytes(dir.file("logo.out")), binary);
    }
    ToolRun("extract " + dir.file("out.pub") + " 'notes \xC3\xA9t\xC3\xA9.txt' " + dir.file("n.out"), &rc);
    EXPECT_EQ(ReadFileBytes(dir.file("n.out")), "accents");
    ToolRun("extract " + dir.file("out.pub") + " empty.txt " + dir.file("e.out"), &rc);
    EXPECT_EQ(rc, 0);
    // An empty entry still makes an output file, of zero bytes.
    EXPECT_TRUE(std::filesystem::exists(dir.file("e.out")));
  }
  // Appended to a player: positions stay absolute.
  WriteFileBytes(dir.file("player"), std::string(12345, 'P'));
  int rc;
  ToolRun("pack " + dir.file("pub") + " " + dir.file("app") + " --player " + dir.file("player"), &rc);
  ASSERT_EQ(rc, 0);
  // The player's bytes come through unchanged at the front of the output.
  EXPECT_EQ(ReadFileBytes(dir.file("app")).substr(0, 12345), std::string(12345, 'P'));
  // Extracting from the combined file must still give the exact bytes.
  ToolRun("extract " + dir.file("app") + " pics/logo.bin " + dir.file("logo2.out"), &rc);
  EXPECT_EQ(ReadFileBytes(dir.file("logo2.out")), binary);
  // A link at the destination is followed: the file it points to gets the contents, the link
  // stays; a link pointing nowhere is refused and left as it is.
  WriteFileBytes(dir.file("target.bin"), "old");
  // A relative link target is resolved from the link's own folder, here the TempDir.
  std::filesystem::create_symlink("target.bin", dir.file("link.bin"));
  ToolRun("extract " + dir.file("app") + " pics/logo.bin " + dir.file("link.bin"), &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bin")));
  EXPECT_EQ(ReadFileBytes(dir.file("target.bin")), binary);
  std::filesystem::create_symlink("nowhere", dir.file("dangling"));
  std::string out = ToolRun("extract " + dir.file("app") + " pics/logo.bin " + dir.file("dangling"), &rc);
  // A dangling link at the destination is refused with status 1, and the message names it.
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("dangling"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling")));
  // The refusal creates nothing where the link points.
  EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
}

TEST(Tool, ClearFailures) {
  TempDir dir;
  WriteFileBytes(dir.file("junk"), "this is not a publication");
  // A publication text without TITLE=, which pack still packs below.
  WriteFileBytes(dir.file("pub/RUNTIME.PUB"), "BUILD=1\r\n");
  int rc;
  std::string out = ToolRun("list " + dir.file("junk"), &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("not a publication"), std::string::npos);
  for (const char* command : {"list", "dump", "check", "extract"}) {
    SCOPED_TRACE(command);
    // extract gets an entry and a destination as well, so only the missing file makes it fail.
    out = ToolRun(std::string(command) + " " + dir.file("missing.pub") + (command == std::string("extract") ? " a b" : ""), &rc);
    EXPECT_NE(rc, 0);
    // Every command words a missing file the same way: the path, ": not found" and a newline.
    EXPECT_NE(out.find(dir.file("missing.pub") + ": not found\n"), std::string::npos) << out;
  }
  ToolRun("pack " + dir.file("pub") + " " + dir.file("p"), &rc);
  ASSERT_EQ(rc, 0);
  out = ToolRun("extract " + dir.file("p") + " missing.bmp " + dir.file("x"), &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("no entry named missing.bmp"), std::string::npos);
  // A missing entry leaves no destination file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
  // The folder "nothing" was never created, so there is nothing to pack.
  ToolRun("pack " + dir.file("nothing") + " " + dir.file("q"), &rc);
  EXPECT_NE(rc, 0);
  // An unknown command fails.
  ToolRun("frobnicate", &rc);
  EXPECT_NE(rc, 0);
}

TEST(Tool, PackWarnsOfATextThePlayerRefuses) {
  TempDir dir;
  WriteFileBytes(dir.file("pub/RUNTIME.SRC"), "TITLE=Sans build\nNEWPAGE=Un\n");
  int rc;
  std::string out = ToolRun("pack " + dir.file("pub") + " " + dir.file("p.pub"), &rc);
  EXPECT_EQ(rc, 0);  // packed all the same: a test may want such a publication
  // The warning names the folder and the missing key.
  EXPECT_NE(out.find("warning: " + dir.file("pub") + ": the player will refuse this publication: no BUILD= line"),
            std::string::npos)
      << out;
  WriteFileBytes(dir.file("pub/RUNTIME.SRC"), "TITLE=Avec build\nBUILD=1\nNEWPAGE=Un\n");
  out = ToolRun("pack " + dir.file("pub") + " " + dir.file("p.pub"), &rc);
  EXPECT_EQ(rc, 0);
  // With BUILD= present, pack prints no warning at all.
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;
}

// The output inside the folder it packs is never packed into the next output, nor is the file
// being written; what was written is said on standard output.
TEST(Tool, PackLeavesItsOutputOutAndSaysWhatItWrote) {
  TempDir dir;
  WriteFileBytes(dir.file("pub/RUNTIME.SRC"), "TITLE=Dedans\nBUILD=1\nNEWPAGE=Un\n");
  WriteFileBytes(dir.file("pub/pic.bmp"), std::string(5000, 'B'));
  int rc;
  std::string out;
  std::string first;
  // The output is written inside the folder being packed, three times, so later rounds find the
  // earlier output there.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    out = ToolRun("pack " + dir.file("pub") + " " + dir.file("pub/app.pub"), &rc);
    ASSERT_EQ(rc, 0) << out;
    if (round == 0) {
      first = ReadFileBytes(dir.file("pub/app.pub"));
    } else {
      // A stable size shows the earlier app.pub was not packed into the new one.
      EXPECT_EQ(ReadFileBytes(dir.file("pub/app.pub")).size(), first.size());  // does not grow
    }
    EXPECT_EQ(ToolRun("list " + dir.file("pub/app.pub")).find("app.pub"), std::string::npos);
  }
  // The entries as list gives them, then the file, its entries and sizes.
  std::string listing = ToolRun("list " + dir.file("pub/app.pub"));
  // pack prints the same entry lines that list gives.
  EXPECT_NE(out.find(listing), std::string::npos) << out;
  // Two entries: the publication text and pic.bmp.
  EXPECT_NE(out.find("wrote " + dir.file("pub/app.pub") + ": 2 entries ("), std::string::npos) << out;
  EXPECT_NE(out.find(std::to_string(first.size()) + " bytes\n"), std::string::npos) << out;
  // pack says it left its own output out.
  EXPECT_NE(out.find("left out " + dir.file("pub/app.pub") + ": the output itself"), std::string::npos) << out;
  // Nothing is left beside the output.
  std::vector<std::string> names;
  // Only the folder's own files and the output remain, with no temporary file.
  for (const auto& e : std::filesystem::directory_iterator(dir.file("pub"))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"RUNTIME.SRC", "app.pub", "pic.bmp"}));
}

TEST(Tool, HelpAndVersionPrintAndEnd) {
  int rc;
  std::string out;
  // Standard error is dropped, so the expected words must be in the help on standard output.
  rc = RunCommand(std::string(LUDORA_TOOL) + " --help 2>/dev/null", &out);
  EXPECT_EQ(rc, 0);
  for (const char* command : {"pack FOLDER OUT", "check FILE", "dump", "render", "--version"})
    EXPECT_NE(out.find(command), std::string::npos) << command << "\n" << out;
  out.clear();
  rc = RunCommand(std::string(LUDORA_TOOL) + " --version 2>/dev/null", &out);
  EXPECT_EQ(rc, 0);
  // "ludora-tool " plus a newline is 13 characters, so a size above 14 needs at least two
  // characters of version between them.
  EXPECT_TRUE(out.starts_with("ludora-tool ") && out.ends_with("\n") && out.size() > 14) << out;
  // Without a command: the usage on standard error, status 2.
  out.clear();
  // 2>&1 goes first, so standard error reaches the captured pipe while standard output is
  // discarded; out holds only standard error.
  rc = RunCommand(std::string(LUDORA_TOOL) + " 2>&1 >/dev/null", &out);
  EXPECT_EQ(rc, 2);
  EXPECT_TRUE(out.starts_with("usage: ludora-tool COMMAND")) << out;
}

#ifdef LUDORA_WITH_PLAYER
TEST(Tool, PackedPlayerIsStripped) {
  // Without strip and readelf the test is skipped.
  if (RunCommand("command -v strip readelf >/dev/null") != 0) GTEST_SKIP() << "no binutils here";
  TempDir dir;
  WriteFileBytes(dir.file("pub/RUNTIME.SRC"), "TITLE=Seul\nBUILD=1\nSTARTUPACTION=Exit \"\" \"\"\nNEWPAGE=Un\n");
  const std::string player = BinaryDir() + "/bin/ludora";
  int rc;
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    ToolRun("pack " + dir.file("pub") + " " + dir.file("app") + " --player " + player + (keep ? " --keep-symbols" : ""), &rc);
    ASSERT_EQ(rc, 0);
    // Symbols and debugging sections stay only when asked for.
    std::string sections;
    // grep -c counts the section lines named .symtab or .debug_info, so "0\n" means neither is
    // present.
    RunCommand("readelf -S --wide " + dir.file("app") + " | grep -c -E ' \\.(symtab|debug_info) '", &sections);
    if (keep) EXPECT_NE(sections, "0\n");
    else EXPECT_EQ(sections, "0\n");
    std::string out;
    // The packed application runs from its folder with the offscreen platform. Its start-up script
    // exits, so status 0 shows the player still works after packing.
    EXPECT_EQ(RunCommand("cd " + dir.path() + " && QT_QPA_PLATFORM=offscreen LUDORA_DIALOG_ANSWERS= ./app 2>&1", &out), 0)
        << out;
  }
}
#endif

TEST(SourceForm, IndentedLinesContinueAScriptValue) {
  std::string src =
      "TITLE=Caf\xC3\xA9\n"
      "\n"
      "PGENTERACTION=\n"
      "  SetVar \"[a]\" \"1\"\n"
      "  If \"[a]\" \"=\" \"1\"\n"
      "    SetVar \"[b]\" \"2\"\n"
      "  Endif\r\n"
      "MENUBEGIN\n"
      "OBJACTION=Beep\n"
      "  Beep\n";
  // é in UTF-8 becomes the byte \xE9, and the blank line goes. Indented lines join their key's
  // value with \xB6, losing two spaces of indent, so the deeper SetVar keeps two of its own. The
  // CR before Endif's LF is dropped. An unindented MENUBEGIN ends the value, and a key that
  // already has a value still takes a continuation.
  EXPECT_EQ(ludora::SourceToPublicationText(src),
            "TITLE=Caf\xE9\r\n"
            "PGENTERACTION=SetVar \"[a]\" \"1\"\xB6If \"[a]\" \"=\" \"1\"\xB6  SetVar \"[b]\" \"2\"\xB6" "Endif\r\n"
            "MENUBEGIN\r\n"
            "OBJACTION=Beep\xB6" "Beep\r\n");
}

TEST(Tool, CartoonWrapsAPictureOfFramesAndRefusesOneTooNarrowForThem) {
  TempDir dir;
  // The header of a PNG picture 96 pixels wide (the rest is not read).
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x60\0\0\0\x20\x08\x06\0\0\0", 29);
  png += "rest of the picture";
  WriteFileBytes(dir.file("strip.png"), png);
  int rc;
  std::string out = ToolRun("cartoon " + dir.file("strip.png") + " 4 " + dir.file("walk.car"), &rc);
  ASSERT_EQ(rc, 0) << out;
  // 96 pixels over 4 frames gives 24 pixels per frame.
  EXPECT_NE(out.find("4 frames of 24 pixels"), std::string::npos) << out;
  const std::string car = ReadFileBytes(dir.file("walk.car"));
  // The .car file is a 12-byte header, ending in the frame count 4 written low byte first, and
  // then the PNG.
  EXPECT_EQ(car.substr(0, 12), std::string("SN\x0c\0\0\0\0\0\0\0\x04\0", 12));
  // The picture follows the header byte for byte, the part that is not read included.
  EXPECT_EQ(car.substr(12), png);

  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {dir.file("strip.png") + " 97 " + dir.file("x.car"), 1, "96 pixels wide cannot hold 97 frames"},
      {dir.file("strip.png") + " 0 " + dir.file("x.car"), 2, "from 1 to 65535"},
      {dir.file("strip.png") + " 4x " + dir.file("x.car"), 2, "from 1 to 65535"},
      {dir.file("missing.png") + " 4 " + dir.file("x.car"), 1, "missing.png"},
      {dir.file("strip.png") + " 4", 2, "usage"},
  };
  for (const Case& c : cases) {
    out = ToolRun("cartoon " + c.args, &rc);
    // Status 1 is for a picture that fails, status 2 for bad arguments: a count out of 1 to 65535,
    // a count that is not a number, or a missing output.
    EXPECT_EQ(rc, c.status) << c.args;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
  // No failing case writes x.car.
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.car")));
}

// pack --display-mode asks for a display mode in the container's header; --icon packs a picture
// and names it in ICON= (replacing the text's own line, or a file of the folder by that name).
TEST(Tool, PackSetsTheDisplayModeAndTheIcon) {
  TempDir dir;
  // The text has its own ICON=vieux.ico, which --icon must replace rather than add to.
  WriteFileBytes(dir.file("pub/RUNTIME.SRC"), "TITLE=Mode\nICON=vieux.ico\nBUILD=1\nNEWPAGE=Un\n");
  WriteFileBytes(dir.file("pub/dedans.png"), "inside");
  WriteFileBytes(dir.file("icone.png"), "outside");
  const struct {
    std::string options;
    int status;
    int width, height, bits;  // the display mode asked for, 0 for none
    std::string icon;         // ICON= of the packed text, and the entry's contents
    std::string iconData;
  } cases[] = {
      {"--display-mode 640x480x16", 0, 640, 480, 16, "vieux.ico", ""},
      {"--display-mode 800x600x32 --icon " + dir.file("icone.png"), 0, 800, 600, 32, "icone.png", "outside"},
      {"--icon " + dir.file("pub/dedans.png"), 0, 0, 0, 0, "dedans.png", "inside"},
      {"--display-mode 640x480", 1, 0, 0, 0, "", ""},
      {"--display-mode 0x480x16", 1, 0, 0, 0, "", ""},
      {"--display-mode 640x480x0", 1, 0, 0, 0, "", ""},
      {"--display-mode grand", 1, 0, 0, 0, "", ""},
      {"--display-mode 640x480x16 --mode 1", 1, 0, 0, 0, "", ""},
      {"--icon " + dir.file("missing.png"), 1, 0, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string out = dir.file("out.pub");
    // Removed first, so a failing case's check that nothing was written cannot see an earlier
    // output.
    std::filesystem::remove(out);
    int rc;
    std::string said = ToolRun("pack " + dir.file("pub") + " " + out + " " + c.options, &rc);
    EXPECT_EQ(rc, c.status) << said;
    if (c.status != 0) {
      // A refused option, such as a mode without bits, a zero size or --mode 1 with
      // --display-mode, leaves no output file.
      EXPECT_FALSE(std::filesystem::exists(out));
      continue;
    }
    ludora::Container container;
    ASSERT_EQ(container.OpenContainer(out), ludora::kContainerOk);
    // displayChange is set exactly when a display mode was asked for.
    EXPECT_EQ(container.header().displayChange, c.width > 0);
    EXPECT_EQ(container.header().displayWidth, c.width);
    EXPECT_EQ(container.header().displayHeight, c.height);
    EXPECT_EQ(container.header().displayBits, c.bits);
    std::string text, icon;
    ASSERT_EQ(container.ReadEntryToMemory("RUNTIME.PUB", text), 0);
    // The packed text's ICON= names the entry: the text's own vieux.ico when no --icon is given,
    // otherwise the file name without its folder.
    EXPECT_NE(text.find("\r\nICON=" + c.icon + "\r\n"), std::string::npos) << text;
    // A second ICON= searched after the first must not exist.
    EXPECT_EQ(text.find("ICON=", text.find("ICON=") + 1), std::string::npos) << text;  // one line only
    // vieux.ico is not in the folder, so its contents are not checked.
    if (!c.iconData.empty()) {
      ASSERT_EQ(container.ReadEntryToMemory(c.icon, icon), 0);
      EXPECT_EQ(icon, c.iconData);
    }
  }
}
