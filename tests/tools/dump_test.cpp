// ludora-tool dump on packed publications.
#include <gtest/gtest.h>

#include "common/test_util.h"
#include "tools/tool_run.h"

using namespace ludora::test;


TEST(Dump, PagesObjectsAndScriptsOfAPackedPublication) {
  TempDir dir;
  // The title's \xE9 is one Latin-1 byte. There is a master page, a page name used twice, and a
  // last NEWPAGE= with no name.
  WriteFileBytes(dir.file("pub/RUNTIME.PUB"),
                 "TITLE=D\xE9mo\r\nBUILD=3\r\nMENUBEGIN\r\nMENUNAME=mQuit\r\nMENUACTION=Exit\r\nMENUEND\r\n"
                 "MASTERPAGE\r\nOBJECTTYPE=15\r\nNAME=Tick\r\n"
                 "NEWPAGE=Chapitre 2\r\nPGENTERACTION=SetVar \"[a]\" \"1\"\xB6GotoPage \"Fin\"\r\n"
                 "OBJECTTYPE=20\r\nNAME=G\r\nGROUPBEGIN\r\nOBJECTTYPE=3\r\nNAME=B\r\nOBJACTION=Exit\r\nGROUPEND\r\n"
                 "NEWPAGE=Chapitre 2\r\nNEWPAGE=\r\n");
  int rc;
  ToolRun("pack " + dir.file("pub") + " " + dir.file("p.pub"), &rc);
  ASSERT_EQ(rc, 0);
  // --pages prints a number, a tab and the name for each page, with 0 for the master page; the
  // repeated name and the empty one come out as the other names shown.
  EXPECT_EQ(ToolRun("dump --pages " + dir.file("p.pub"), &rc), "0\t\n1\tChapitre 2\n2\tChapitre1\n3\t1\n");
  EXPECT_EQ(rc, 0);
  const std::string full = ToolRun("dump " + dir.file("p.pub"), &rc);
  EXPECT_EQ(rc, 0);
  // The title comes out in UTF-8. Each script command is printed on its own line after "| ", under
  // the script's name. A group's members are nested under Members.
  for (const char* want : {"TITLE=D\xC3\xA9mo\n", "BUILD=3\n", "MENUNAME=mQuit", "MENUACTION=Exit",
                           "Page 0 (master page): \n", "TLudoraTimer (15)", "Name=Tick",
                           "  EnterAction:\n    | SetVar \"[a]\" \"1\"\n    | GotoPage \"Fin\"\n",
                           "TLudoraGroup (20)", "Members\n      TLudoraPushBtn (3)", "ClickAction=Exit"})
    EXPECT_NE(full.find(want), std::string::npos) << want << "\n" << full;
}

TEST(Dump, Failures) {
  TempDir dir;
  WriteFileBytes(dir.file("pub/RUNTIME.PUB"), "TITLE=no build line\r\nNEWPAGE=P\r\n");
  int rc;
  ToolRun("pack " + dir.file("pub") + " " + dir.file("p.pub"), &rc);
  ASSERT_EQ(rc, 0);
  std::string out = ToolRun("dump --pages " + dir.file("p.pub"), &rc);
  EXPECT_NE(rc, 0);
  // A text without BUILD= is refused, with a nonzero status, yet the pages read before the refusal
  // are still printed.
  EXPECT_NE(out.find("1\tP\n"), std::string::npos);  // what was read is still shown
  EXPECT_NE(out.find("not accepted"), std::string::npos);
  WriteFileBytes(dir.file("junk"), "not a publication");
  ToolRun("dump " + dir.file("junk"), &rc);
  EXPECT_NE(rc, 0);
  // With no file at all, dump must fail too.
  ToolRun("dump", &rc);
  EXPECT_NE(rc, 0);
}
