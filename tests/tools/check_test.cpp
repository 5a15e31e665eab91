// ludora-tool check on a deliberately faulty publication.
#include <gtest/gtest.h>

#include "common/test_util.h"
#include "tools/tool_run.h"

using namespace ludora::test;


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
  ToolRun("pack " + dir.file("bad") + " " + dir.file("bad.pub"), &rc);
  ASSERT_EQ(rc, 0);
  std::string out = ToolRun("check " + dir.file("bad.pub"), &rc);
  EXPECT_EQ(rc, 1) << out;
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
  EXPECT_EQ(out.find("Second"), std::string::npos) << out;  // the second page is fine

  WriteFileBytes(dir.file("good/RUNTIME.PUB"), "TITLE=Fine\r\nBUILD=3\r\nNEWPAGE=A\r\nPGENTERACTION=GotoPage \"A\"\r\n");
  ToolRun("pack " + dir.file("good") + " " + dir.file("good.pub"), &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(ToolRun("check " + dir.file("good.pub"), &rc), "");
  EXPECT_EQ(rc, 0);
  ToolRun("check " + dir.file("missing.pub"), &rc);
  EXPECT_EQ(rc, 2);
}
