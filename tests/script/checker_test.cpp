#include <gtest/gtest.h>

#include "script/checker.h"
#include "script/commands.h"

using namespace ludora;

TEST(Checker, FindsTheMistakesOfAScript) {
  CommandTable table;
  ScriptCheckContext ctx;
  ctx.commands = &table;
  ctx.subroutines = ":Known\r\nReturn\r\n";
  ctx.pageExists = [](std::string_view p) { return AnsiSameText(p, "Intro"); };
  const char* script =
      "If \"[a]\" \"=\" \"1\"\r\n"              // 1: never closed
      "Frobnicate \"x\"\r\n"                    // 2
      "SetVar \"a\" \"b\r\n"                    // 3
      "AlertBox \"one\"\r\n"                    // 4
      "GotoLine \"nowhere\"\r\n"                // 5
      "GotoLine \"[target]\"\r\n"               // variables: not judged
      "GotoLine \"12\"\r\n"
      "GotoLine \"here\"\r\n"
      ":Here\r\n"
      "GoSub \"known\"\r\n"
      "GoSub \"Unknown\"\r\n"                   // 11
      "GotoPage \"intro\"\r\n"
      "GotoPage \"Outro\"\r\n"                  // 13
      "GotoPage \"[p]\"\r\n"
      "Loop \"1\" \"2\" \"i\"\r\n"              // 15
      "EndWhile\r\n"                            // 16
      "EndLoop\r\n"
      "Call \"f\" \"a\" \"b\"\r\n"
      ". Frobnicate in a comment\r\n"
      "Else\r\n"
      "Else\r\n";                               // 21
  auto issues = CheckScript(script, ctx);
  std::vector<std::pair<int, std::string>> got;
  for (const auto& i : issues) got.emplace_back(i.line, i.message);
  std::vector<std::pair<int, std::string>> want = {
      {1, "If without Endif"},
      {2, "unknown command FROBNICATE"},
      {3, "unbalanced quotes"},
      {4, "AlertBox takes 2 parameter(s), not 1"},
      {5, "GotoLine to a missing label nowhere"},
      {11, "GoSub to a missing subroutine Unknown"},
      {13, "GotoPage to a missing page \"Outro\""},
      {16, "EndWhile closes the block opened on line 15"},
      {21, "second Else for the If on line 1"},
  };
  EXPECT_EQ(got, want);
  EXPECT_TRUE(CheckScript("While \"1\" \"=\" \"1\"\r\nLoop \"1\" \"2\" \"i\"\r\nEndLoop\r\nENDWHILE", ctx).empty());
}
