/*
 * Runs CheckScript over small scripts with a fresh CommandTable and a ScriptCheckContext, then
 * compares the (line, message) pairs it reports with exact expected lists. The first test covers
 * block pairing, unknown commands, quotes, parameter counts and jump targets. The second covers
 * option words checked against each command's known options. The issues are collected in the order
 * CheckScript returns them, so the expected lists also fix that order, here by line.
 */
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
  // Lines whose target holds a bracketed variable, the numeric GotoLine target and the line
  // starting with a dot produce no issue at all.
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
  // A correctly nested While and Loop, closed by an all-capitals ENDWHILE, must yield no issue, so
  // block keywords match without regard to letter case.
  EXPECT_TRUE(CheckScript("While \"1\" \"=\" \"1\"\r\nLoop \"1\" \"2\" \"i\"\r\nEndLoop\r\nENDWHILE", ctx).empty());
}

// Option words come from the command's row of options.def: a word that holds none of them is
// reported, whatever separates the words; texts with variables are left to the run.
TEST(Checker, ReportsOptionWordsTheCommandDoesNotKnow) {
  CommandTable table;
  ScriptCheckContext ctx;
  ctx.commands = &table;
  const char* script =
      "Run \"notepad\" \"\" \"Wiat\"\r\n"                                // 1
      "Run \"notepad\" \"\" \"wait|RunOnce, MINIMIZED\"\r\n"
      "Run \"notepad\" \"\" \"[opts] Wiat\"\r\n"                         // variables: not judged
      "PlaySoundFile \"a.wav\" \"Lopp+Wait\"\r\n"                        // 4
      "MoveObjectAlongPath \"o\" \"0,0,1,1\" \"10\" \"LeftTop Restore\"\r\n"
      "SendMail \"a@b\" \"c@d\" \"s\" \"m\" \"\" \"HideProgress Async\"\r\n"  // 6: one whole word
      "SendMail \"a@b\" \"c@d\" \"s\" \"m\" \"\" \" hideprogress \"\r\n"
      "InternetGet \"http://x\" \"[v]\" \"\"\r\n"
      "CustomWindow \"t\" \"1\" \"2\" \"w\" \"NoBorder FixPos\"\r\n";     // 9
  std::vector<std::pair<int, std::string>> got;
  for (const auto& i : CheckScript(script, ctx)) got.emplace_back(i.line, i.message);
  std::vector<std::pair<int, std::string>> want = {
      {1, "Run: unknown option \"Wiat\" (its options: RunOnce, Wait, Minimized, Hidden, Maximized, LoadComplete, "
          "HideMenu, HideSizeBox)"},
      {4, "PlaySoundFile: unknown option \"Lopp\" (its options: Loop, Wait)"},
      {6, "SendMail: unknown option \"HideProgress Async\" (its options: HideProgress)"},
      {9, "CustomWindow: unknown option \"FixPos\" (its options: FixedPos, Exclusive, NoBorder, ToolWindow, Sizeable, "
          "NoCloseBtn)"},
  };
  EXPECT_EQ(got, want);
}
