// ludora-tool check on a deliberately faulty publication.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/test_util.h"
#include "tools/tool_run.h"

using namespace ludora::test;


namespace {

// A publication (a folder or a packed file) and the whole output check gives for it.
struct CheckCase {
  std::string file;
  std::vector<std::string> lines;
};

// check finds problems (status 1) and says exactly these lines.
void ExpectProblems(const std::string& file, const std::vector<std::string>& lines) {
  // The trace names the file, so a failure inside the shared helper shows which case it came from.
  SCOPED_TRACE(file);
  int rc;
  // ToolRun sends standard error into the same text, so the comparison below covers everything the
  // tool prints on both streams.
  std::string out = ToolRun("check " + file, &rc);
  EXPECT_EQ(rc, 1);
  std::string expected;
  // Each expected line, the summary included, gets its own newline, so the output must end with a
  // newline and hold nothing more.
  for (const auto& line : lines) expected += line + "\n";
  // Exact equality, so the order of the lines counts: in the cases given, unknown-key lines come
  // first, then script problems, then the summary.
  EXPECT_EQ(out, expected);
}

}  // namespace

TEST(Check, ReportsTheMistakesOfEveryScript) {
  TempDir dir;
  WriteFileBytes(dir.file("bad/RUNTIME.PUB"),
                 "TITLE=Faulty\r\nBUILD=3\r\n"
                 "STARTUPACTION=SetVar \"[a]\" \"1\"\xB6GoSub \"Init\"\xB6GoSub \"Missing\"\r\n"
                 "SUBROUTINEACTION=:Init\xB6Return\r\n"
                 "MENUBEGIN\r\nMENUNAME=mGo\r\nMENUACTION=GotoPage \"Nowhere\"\r\nMENUEND\r\n"
                 "NEWPAGE=Intro\r\nPGENTERACTION=If \"[a]\" \"=\" \"1\"\xB6GotoPage \"Second\"\r\n"
                 "OBJECTTYPE=3\r\nNAME=Btn\r\nOBJACTION=GotoLine \"top\"\xB6" "AlertBox \"x\"\xB6SetVar \"b\r\n"
                 "OBJECTTYPE=20\r\nNAME=G\r\nGROUPBEGIN\r\nOBJECTTYPE=3\r\nNAME=Inner\r\nOBJACTION=Frob\r\nGROUPEND\r\n"
                 "NEWPAGE=Second\r\nPGEXITACTION=Loop \"1\" \"2\" \"i\"\xB6" "EndLoop\xB6GotoPage \"intro\"\r\n");
  int rc;
  // check reads the packed file, so packing must succeed first; otherwise the expectations below
  // would only see a "not found".
  ToolRun("pack " + dir.file("bad") + " " + dir.file("bad.pub"), &rc);
  ASSERT_EQ(rc, 0);
  std::string out = ToolRun("check " + dir.file("bad.pub"), &rc);
  // Status 1 means the publication was read and problems were found.
  EXPECT_EQ(rc, 1) << out;
  // Each line is looked for as a substring, so order and any other lines are not checked here. The
  // summary's count of 7 matches the seven problem lines.
  for (const char* want : {
           "publication, STARTUPACTION, line 3: GoSub to a missing subroutine Missing",
           "main menu item \"mGo\", MENUACTION, line 1: GotoPage to a missing page \"Nowhere\"",
           "page \"Intro\", EnterAction, line 1: If without Endif",
           "page \"Intro\", object \"Btn\", ClickAction, line 1: GotoLine to a missing label top",
           "page \"Intro\", object \"Btn\", ClickAction, line 2: AlertBox takes 2 parameter(s), not 1",
           "page \"Intro\", object \"Btn\", ClickAction, line 3: unbalanced quotes",
           "page \"Intro\", object \"Inner\", ClickAction, line 1: unknown command FROB",
           "7 problem(s) found"})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  // Nothing on the second page is reported: Loop with EndLoop is balanced, and GotoPage "intro"
  // finds the page Intro despite its lower case.
  EXPECT_EQ(out.find("Second"), std::string::npos) << out;  // the second page is fine

  // One page whose enter script goes to that same page, which gives the "1 page(s), 1 script(s)"
  // of the summary below.
  WriteFileBytes(dir.file("good/RUNTIME.PUB"), "TITLE=Fine\r\nBUILD=3\r\nNEWPAGE=A\r\nPGENTERACTION=GotoPage \"A\"\r\n");
  ToolRun("pack " + dir.file("good") + " " + dir.file("good.pub"), &rc);
  ASSERT_EQ(rc, 0);
  // A clean publication says so in one line.
  EXPECT_EQ(ToolRun("check " + dir.file("good.pub"), &rc), dir.file("good.pub") + ": 1 page(s), 1 script(s) checked, no problem found\n");
  // Status 0 is the clean result, distinct from 1 for problems found.
  EXPECT_EQ(rc, 0);
  // What cannot be checked at all: status 2.
  for (const char* what : {"missing.pub", "good", "empty"}) {
    SCOPED_TRACE(what);
    // Creating the folder again on later rounds does nothing more; "empty" is a folder that holds
    // no publication text.
    std::filesystem::create_directories(dir.file("empty"));
    // For "good" the argument is the loose RUNTIME.PUB text file rather than its folder. Like a
    // missing file and an empty folder, that must give status 2, not 1.
    std::string out = ToolRun("check " + dir.file(what) + (what == std::string("good") ? "/RUNTIME.PUB" : ""), &rc);
    EXPECT_EQ(rc, 2) << out;
  }
  // Called without a status; only the message naming the missing file is checked.
  EXPECT_NE(ToolRun("check " + dir.file("missing.pub")).find("missing.pub: not found"), std::string::npos);
}

TEST(Check, ReportsUnknownKeysAndTheLinesOfTheSourceForm) {
  TempDir dir;
  const std::string source =
      "TITLE=Faute\n"                    // 1
      "BUILD=1\n"                        // 2
      "WINDOWSTLYE=1\n"                  // 3
      "NEWPAGE=Un\n"                     // 4
      "PGENTERACTION=\n"                 // 5
      "  SetVar \"[a]\" \"1\"\n"           // 6
      "  GotoPage \"Nulle part\"\n"       // 7
      "OBJECTTYPE=3\n"                   // 8
      "NAME=B\n"                         // 9
      "TXET=Bonjour\n"                   // 10
      "OBJACTION=ReturnToPage\n"         // 11
      "OBJECTTYPE=3\n"                   // 12
      "NAME=C\n"                         // 13
      "OBJACTION=ReturnToPage\n"         // 14
      "\n"                               // 15
      "  Frob\n"                         // 16
      "GROUPBEGN\n";                     // 17
  // Written as RUNTIME.SRC, the indented source form. Its numbered lines differ from those of the
  // packed text, which is what the cases below compare.
  WriteFileBytes(dir.file("src/RUNTIME.SRC"), source);
  int rc;
  // Packing turns the source into RUNTIME.PUB text: indented lines join the value above, and blank
  // lines go.
  ToolRun("pack " + dir.file("src") + " " + dir.file("p.pub"), &rc);
  ASSERT_EQ(rc, 0);
  // The source folder gives the lines of RUNTIME.SRC, the packed publication those of its text.
  const CheckCase cases[] = {
      {dir.file("src"),
       {"RUNTIME.SRC:3: unknown key WINDOWSTLYE= (WINDOWSTYLE=?)", "RUNTIME.SRC:10: unknown key TXET= (TEXT=?)",
        "RUNTIME.SRC:17: unknown key GROUPBEGN (GROUPBEGIN?)",
        "RUNTIME.SRC:7: page \"Un\", EnterAction, line 2: GotoPage to a missing page \"Nulle part\"",
        "RUNTIME.SRC:16: page \"Un\", object \"C\", ClickAction, line 2: unknown command FROB",
        dir.file("src") + ": 1 page(s), 3 script(s) checked, 5 problem(s) found"}},
      {dir.file("p.pub"),
       {"RUNTIME.PUB:3: unknown key WINDOWSTLYE= (WINDOWSTYLE=?)", "RUNTIME.PUB:8: unknown key TXET= (TEXT=?)",
        "RUNTIME.PUB:13: unknown key GROUPBEGN (GROUPBEGIN?)",
        "RUNTIME.PUB:5: page \"Un\", EnterAction, line 2: GotoPage to a missing page \"Nulle part\"",
        "RUNTIME.PUB:12: page \"Un\", object \"C\", ClickAction, line 2: unknown command FROB",
        dir.file("p.pub") + ": 1 page(s), 3 script(s) checked, 5 problem(s) found"}},
  };
  for (const auto& c : cases) ExpectProblems(c.file, c.lines);
}

TEST(Check, KnowsThePackedPluginsAndTheFunctionFiles) {
  TempDir dir;
  WriteFileBytes(dir.file("pub/RUNTIME.PUB"),
                 "TITLE=P\r\nBUILD=3\r\nNEWPAGE=A\r\nPGENTERACTION=SampleAdd \"[s]\" \"1\" \"2\"\xB6"
                 "SampleAdd \"[s]\" \"1\"\xB6" "Call \"two.fnc\" \"a\" \"b\"\xB6" "Call \"two.fnc\" \"a\"\xB6"
                 "Call \"none.fnc\"\xB6" "Call \"open.fnc\"\xB6" "Call \"[v]\"\r\n");
  // Two Param= lines closed by {End}, which is why Call "two.fnc" takes 3 parameters.
  WriteFileBytes(dir.file("pub/two.fnc"), "{Ludora Function}\r\nParam=x|Text\r\nParam=y|Text\r\n{End}\r\n");
  WriteFileBytes(dir.file("pub/open.fnc"), "{Ludora Function}\r\nParam=x|Text\r\n");
  // The sample plugin from the build tree goes into the folder, so check knows SampleAdd in both
  // the folder and the packed forms.
  std::filesystem::copy_file(std::string(LUDORA_BINARY_DIR) + "/bin/plugins/sample.so", dir.file("pub/sample.so"));
  int rc;
  ToolRun("pack " + dir.file("pub") + " " + dir.file("p.pub"), &rc);
  ASSERT_EQ(rc, 0);
  // The same script is checked packed and unpacked, and both must give the same four problems.
  for (const std::string& target : {dir.file("p.pub"), dir.file("pub")}) {
    std::string out = ToolRun("check " + target, &rc);
    EXPECT_EQ(rc, 1) << out;
    for (const char* want : {"line 2: SampleAdd takes 3 parameter(s), not 2",
                             "line 4: Call \"two.fnc\" takes 3 parameter(s), not 2",
                             "line 5: Call of a missing function file \"none.fnc\"",
                             "line 6: Call of the function file \"open.fnc\", whose header has no {End} line",
                             "4 problem(s) found"})
      EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    // SampleAdd is never unknown, since the plugin beside the text or packed with it declares it.
    EXPECT_EQ(out.find("unknown command"), std::string::npos) << out;
    EXPECT_EQ(out.find("line 3"), std::string::npos) << out;
  }
}

// What the player would do without a word: an object of no kind (whose keys change the object
// before it), a file that is neither packed nor beside the publication (an empty object), and an
// option word the command does not know (ignored). Each is named with its page and object.
TEST(Check, ReportsObjectsOfNoKindMissingFilesAndUnknownOptions) {
  TempDir dir;
  // OBJECTTYPE=99 makes no object, so NAME=Etoile renames Bouton, and Bouton's faults are reported
  // under "Etoile". pics\la.png and texte.rtf exist in the folder. The [Dossier] path cannot be
  // checked before it runs. Only Bouton has a script, hence "1 script(s)".
  const std::string source =
      "TITLE=Oublis\n"                                   // 1
      "BUILD=1\n"                                        // 2
      "NEWPAGE=Un\n"                                     // 3
      "PAGESTYLE=2\n"                                    // 4
      "PAGEWALLPAPER=fond.jpg\n"                         // 5
      "OBJECTTYPE=3\n"                                   // 6
      "NAME=Bouton\n"                                    // 7
      "UPIMAGE=haut.bmp\n"                               // 8
      "OBJACTION=Run \"calc\" \"\" \"Wiat\"\n"           // 9
      "OBJECTTYPE=99\n"                                  // 10
      "NAME=Etoile\n"                                    // 11
      "OBJECTTYPE=4\n"                                   // 12
      "NAME=Photo\n"                                     // 13
      "FILENAME=photo.png\n"                             // 14
      "OBJECTTYPE=4\n"                                   // 15
      "NAME=Present\n"                                   // 16
      "FILENAME=pics\\la.png\n"                          // 17
      "OBJECTTYPE=18\n"                                  // 18
      "NAME=Son\n"                                       // 19
      "FILENAME=[Dossier]\\son.wav\n"                    // 20: known only when it runs
      "OBJECTTYPE=2\n"                                   // 21
      "NAME=Article\n"                                   // 22
      "FILENAME=texte.rtf\n";                            // 23
  WriteFileBytes(dir.file("src/RUNTIME.SRC"), source);
  WriteFileBytes(dir.file("src/pics/la.png"), "png");
  WriteFileBytes(dir.file("src/texte.rtf"), "{\\rtf1 }");
  // The output goes outside src, so a file placed beside the packed publication is not also inside
  // the source folder.
  std::filesystem::create_directories(dir.file("out"));
  int rc;
  ToolRun("pack " + dir.file("src") + " " + dir.file("out/p.pub"), &rc);
  ASSERT_EQ(rc, 0);
  // The packed one finds a file beside it too.
  WriteFileBytes(dir.file("out/photo.png"), "png");
  const std::string unknown =
      "page \"Un\", object \"Etoile\": OBJECTTYPE=99 is not an object kind (2 to 24): nothing is made, and the keys "
      "after it change the object before it, \"Bouton\" (which NAME= renames \"Etoile\")";
  // Begins with a comma because it follows the page and object part of each expected line; the
  // option is checked against Run's own option words.
  const std::string unknownOption =
      ", ClickAction, line 1: Run: unknown option \"Wiat\" (its options: RunOnce, Wait, Minimized, Hidden, Maximized, "
      "LoadComplete, HideMenu, HideSizeBox)";
  const CheckCase cases[] = {
      {dir.file("src"),
       {"RUNTIME.SRC:10: " + unknown,
        "RUNTIME.SRC:5: page \"Un\", WallpaperFile: the file \"fond.jpg\" is neither in the publication nor beside it",
        // NAME=Etoile renamed the button, as the player renames it
        "RUNTIME.SRC:8: page \"Un\", object \"Etoile\", UpImage: the file \"haut.bmp\" is neither in the publication "
        "nor beside it",
        "RUNTIME.SRC:9: page \"Un\", object \"Etoile\"" + unknownOption,
        "RUNTIME.SRC:14: page \"Un\", object \"Photo\", ImageFile: the file \"photo.png\" is neither in the publication "
        "nor beside it",
        dir.file("src") + ": 1 page(s), 1 script(s) checked, 5 problem(s) found"}},
      {dir.file("out/p.pub"),
       {"RUNTIME.PUB:10: " + unknown,
        "RUNTIME.PUB:5: page \"Un\", WallpaperFile: the file \"fond.jpg\" is neither in the publication nor beside it",
        "RUNTIME.PUB:8: page \"Un\", object \"Etoile\", UpImage: the file \"haut.bmp\" is neither in the publication "
        "nor beside it",
        "RUNTIME.PUB:9: page \"Un\", object \"Etoile\"" + unknownOption,
        dir.file("out/p.pub") + ": 1 page(s), 1 script(s) checked, 4 problem(s) found"}},
  };
  // Compared exactly, so the order of the file problems within each case is fixed too.
  for (const auto& c : cases) ExpectProblems(c.file, c.lines);
}
