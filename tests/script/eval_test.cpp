#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/test_util.h"
#include "fake_host.h"
#include "script/messages.h"

using namespace ludora;
using ludora::test::EngineFixture;

namespace {

class EvalTest : public ::testing::Test, public EngineFixture {};

// "Word\r\rMessage": what an error leaves in [LastError].
std::string Err(const char* word, int code, std::string_view text = {}, int number = 0) {
  return std::string(word) + "\r\r" + ScriptErrorMessage(code, text, number);
}

}  // namespace

TEST_F(EvalTest, ControlFlowScripts) {
  struct {
    const char* name;
    std::vector<const char*> lines;
    const char* out;
  } cases[] = {
      {"if true / else",
       {"If \"1\" \"=\" \"1\"", "SetVar \"out\" \"!a\"", "Else", "SetVar \"out\" \"!b\"", "Endif"}, "a"},
      {"if false / else",
       {"If \"1\" \"=\" \"2\"", "SetVar \"out\" \"!a\"", "Else", "SetVar \"out\" \"!b\"", "Endif"}, "b"},
      {"else of a skipped inner if does not end the outer skip",
       {"If \"1\" \"=\" \"2\"", "If \"1\" \"=\" \"1\"", "SetVar \"out\" \"!x\"", "Else", "SetVar \"out\" \"!y\"",
        "Endif", "SetVar \"out\" \"!z\"", "Else", "SetVar \"out\" \"![out]e\"", "Endif"},
       "e"},
      {"loop down", {"Loop \"5\" \"1\" \"[i]\"", "SetVar \"out\" \"![out][i],\"", "EndLoop"}, "5,4,3,2,1,"},
      {"loop once", {"Loop \"1\" \"1\" \"i\"", "SetVar \"out\" \"![out][i],\"", "ENDLOOP"}, "1,"},
      {"loop bounds are read again", {"SetVar \"n\" \"3\"", "Loop \"1\" \"[n]\" \"i\"", "SetVar \"n\" \"2\"",
                                      "SetVar \"out\" \"![out][i]\"", "EndLoop"}, "12"},
      {"exitloop in an if",
       {"Loop \"1\" \"5\" \"i\"", "If \"[i]\" \"=\" \"3\"", "ExitLoop", "Endif", "SetVar \"out\" \"![out][i]\"",
        "EndLoop", "SetVar \"out\" \"![out]end\""},
       "12end"},
      {"nested loops",
       {"Loop \"1\" \"2\" \"i\"", "Loop \"1\" \"2\" \"j\"", "SetVar \"out\" \"![out][i][j],\"", "EndLoop", "EndLoop"},
       "11,12,21,22,"},
      {"while",
       {"SetVar \"i\" \"0\"", "While \"[i]\" \"<\" \"3\"", "SetVar \"i\" \"[i]+1\"", "SetVar \"out\" \"![out][i]\"",
        "EndWhile"},
       "123"},
      {"whileex and exitwhile",
       {"SetVar \"i\" \"0\"", "WhileEx \"[i] < 10\"", "SetVar \"i\" \"[i]+1\"", "If \"[i]\" \">\" \"2\"",
        "ExitWhile", "Endif", "SetVar \"out\" \"![out][i]\"", "EndWhile", "SetVar \"out\" \"![out]!\""},
       "12!"},
      {"false while skips nested blocks",
       {"While \"1\" \"=\" \"2\"", "While \"1\" \"=\" \"1\"", "EndWhile", "SetVar \"out\" \"!no\"", "EndWhile",
        "SetVar \"out\" \"![out]yes\""},
       "yes"},
      {"gotoline number", {"GotoLine \"3\"", "SetVar \"out\" \"!skipped\"", "SetVar \"out\" \"![out]3\"", ".", "."},
       "3"},
      {"gotoline beyond the end", {"GotoLine \"99\"", "SetVar \"out\" \"!no\""}, ""},
      {"gotoline label", {"GotoLine \" end \"", "SetVar \"out\" \"!no\"", ":End  ", "SetVar \"out\" \"!yes\""}, "yes"},
      {"return ends the script", {"SetVar \"out\" \"!a\"", "Return", "SetVar \"out\" \"!b\""}, "a"},
      {"comments, labels, blank lines", {"  . a comment", "", ":label", "   SetVar \"out\" \"!ok\""}, "ok"},
      {"separators between parameters", {"SetVar \"out\",\"!x\"", "SetVar \"out\"\"![out]y\""}, "xy"},
      {"command words ignore case", {"setvar \"out\" \"!q\"", "SETVAR \"out\" \"![out]r\""}, "qr"},
  };
  for (auto& c : cases) {
    engine.vars().ClearAll();
    std::string text;
    for (const char* l : c.lines) text += std::string(l) + "\r\n";
    EXPECT_EQ(engine.RunAction(text, 0, 1, 25, "B"), 0) << c.name << ": " << LastError();
    EXPECT_EQ(Get("out"), c.out) << c.name;
  }
}

TEST_F(EvalTest, ErrorsStopTheRunWithTheirMessage) {
  engine.SetShowErrors(false);
  struct {
    std::vector<const char*> lines;
    int code;
    std::string lastError;
  } cases[] = {
      {{"GotoPage\"Intro\""}, -4, Err("GOTOPAGE\"INTRO\"", -4)},
      {{"Frobnicate \"x\""}, -4, "FROBNICATE\r\rJe ne comprends pas cette commande !"},
      {{"SetVar \"a\" \"b"}, -1, "SETVAR\r\rIl manque des guillemets dans cette expression."},
      {{"AlertBox \"only one\""}, -2, "ALERTBOX\r\rCette action n\xE9" "cessite 2 param\xE8tre(s)."},
      {{"ExitWhile"}, -19, "EXITWHILE\r\rLa commande Quitter n'est pas valide en dehors de la boucle."},
      {{"ExitLoop"}, -19, Err("EXITLOOP", -19)},
      {{"GotoLine \"nowhere\""}, -8, "GOTOLINE\r\rLa commande fait r\xE9" "f\xE9rence \xE0 une \xE9tiquette qui n'existe pas."},
      {{"GoSub \"nowhere\""}, -9, Err("GOSUB", -9)},
      {{"Loop \"1\" \"2\" \"\""}, -3, Err("LOOP", -3)},
      {{"If \"1\" \"=>\" \"1\""}, -15, "IF\r\r=> n'est pas un op\xE9rateur valide."},
      {{"IfEx \"[a] = 1 XOR [b] = 2\""}, -15, "IFEX\r\rXOR n'est pas un op\xE9rateur valide."},
      {{"IfEx \"[a] 1\""}, -16, "IFEX\r\rUn op\xE9rateur manque dans l'expression."},
      {{"IfEx \"[a] =\""}, -17, "IFEX\r\rExpression invalide."},
      {{"IfEx \"[a] =< 1\""}, -15, Err("IFEX", -15, "=<")},
      {{"Math \"1+\" \"0\" \"r\""}, -10, "MATH\r\rCette \xE9quation math\xE9matique contient une erreur de syntaxe."},
      {{"Frob", "If \"1\" \"=\" \"2\"", "Frob", "Endif"}, -4, Err("FROB", -4)},
  };
  for (auto& c : cases) {
    std::string text;
    for (const char* l : c.lines) text += std::string(l) + "\r\n";
    text += "SetVar \"after\" \"ran\"\r\n";
    Set("after", "");
    EXPECT_EQ(engine.RunAction(text, 0, 1, 25, "B"), c.code) << c.lines[0];
    EXPECT_EQ(LastError(), c.lastError) << c.lines[0];
    EXPECT_EQ(Get("after"), "") << c.lines[0];
  }
  // Unknown commands are errors even inside a skipped block.
  EXPECT_EQ(RunLines({"If \"1\" \"=\" \"2\"", "Nonsense", "Endif"}), -4);
  EXPECT_TRUE(host.errorBoxes.empty());
  // With errors shown, the same text goes to the error box.
  engine.SetShowErrors(true);
  RunLines({"Frob"});
  ASSERT_EQ(host.errorBoxes.size(), 1u);
  EXPECT_EQ(host.errorBoxes[0], Err("FROB", -4));
}

TEST_F(EvalTest, ALineThatRunsOutOfMemoryEndsTheRunAndThePlayerGoesOn) {
  engine.SetShowErrors(false);
  // A value doubled again and again, with 256 MB to spare: the doubling fails at some size.
  int status = test::RunInBoundedChild(
      [&] {
        Set("x", "ab");
        int code = RunLines({"Loop \"1\" \"64\" \"i\"", "SetVar \"x\" \"[x][x]\"", "EndLoop", "SetVar \"after\" \"ran\""});
        if (code != kErrOutOfMemory) return 1;
        if (LastError() != "SETVAR\r\rPas assez de m\xE9moire !") return 2;
        if (Get("after") != "") return 3;
        // The variable keeps its last value, and scripts run on.
        std::size_t size = engine.vars().GetVariableValue("x").size();
        if (size < (1u << 20) || (size & (size - 1)) != 0) return 4;
        if (RunLines({"SetVar \"after\" \"ran\""}) != 0 || Get("after") != "ran") return 5;
        return 0;
      },
      256u << 20, 60);
  if (status == -1) GTEST_SKIP() << "no address space limit under the address sanitizer";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(EvalTest, SubroutinesAndNestedRuns) {
  host.subroutines =
      ":Fail\r\nSetVar \"sub\" \"!in\"\r\nBadCommand\r\nSetVar \"sub\" \"!after error\"\r\n"
      ":Locals\r\nDefineVar \"x\" \"String\" \"\" \"Local\" \"!mine\"\r\nSetVar \"seen\" \"[x]\"\r\nReturn\r\n"
      ":Fall\r\nSetVar \"out\" \"![out]f\"\r\n:Next\r\nSetVar \"out\" \"![out]n\"\r\n"
      ":Forever\r\nGoSub \"Forever\"\r\n";
  // An error in a subroutine ends the subroutine only.
  EXPECT_EQ(RunLines({"GoSub \"fail\"", "SetVar \"caller\" \"!went on\""}), 0);
  EXPECT_EQ(Get("sub"), "in");
  EXPECT_EQ(Get("caller"), "went on");
  EXPECT_EQ(LastError(), Err("BADCOMMAND", -4));
  // Locals are private to the run; the caller's locals come back.
  EXPECT_EQ(RunLines({"DefineVar \"x\" \"String\" \"\" \"Local\" \"!outer\"", "GoSub \":Locals\"", "SetVar \"back\" \"[x]\""}), 0);
  EXPECT_EQ(Get("seen"), "mine");
  EXPECT_EQ(Get("back"), "outer");
  EXPECT_EQ(Get("x"), "");
  // Without Return, a subroutine falls through into the next label's lines.
  EXPECT_EQ(RunLines({"GoSub \"Fall\""}), 0);
  EXPECT_EQ(Get("out"), "fn");
  // Endless recursion becomes a clear error.
  engine.SetShowErrors(false);
  EXPECT_EQ(RunLines({"GoSub \"Forever\"", "SetVar \"survived\" \"!yes\""}), 0);
  EXPECT_EQ(Get("survived"), "yes");
  EXPECT_EQ(LastError(), "GOSUB\r\rTrop de scripts imbriqu\xE9s.");
  EXPECT_EQ(engine.runsAlive(), 0);
  // Runs the host starts from inside runs (events handled between lines) are limited too.
  int deepest = 0;
  host.onCommand = [&](TActionEval& e) {
    deepest = std::max(deepest, e.runNumber());
    int code = engine.RunAction("PlayTone \"1\"", 0, 1, 25, "again");
    if (code == kErrTooDeep) {
      EXPECT_EQ(LastError(), "Trop de scripts imbriqu\xE9s.");
    }
    return true;
  };
  RunLines({"PlayTone \"1\""});
  EXPECT_EQ(deepest, kMaxRunDepth);
  EXPECT_EQ(engine.runsAlive(), 0);
}

TEST_F(EvalTest, HostCommandsAndParameterPreparation) {
  host.embedded["pics/logo.png"] = "data";
  host.builtins[kBiPubDir] = "/pub/";
  Set("n", "4");
  // A plug-in command shows the preparation of the kinds no host command has.
  CommandGroup& g = engine.commands().AddGroup("Probe", "probe.so");
  const ParamKind kinds[] = {ParamKind::DataFile, ParamKind::Number, ParamKind::Variable, ParamKind::Text};
  engine.commands().Register(g, 1, "Probe", kinds, 4, 4);
  g.execute = [&](TActionEval& e) { host.Record(e); };
  RunLines({"GotoPageNum \"!3+4\"", "GotoPageNum \"3+[n]\"", "GotoPageNum \"007\"", "GotoPageNum \"[missing]\"",
       "GotoPageNum \"5-\"", "SetObjectFileName \"Pic\" \"logo.png\"", "SetObjectFileName \"Pic\" \"[PubDir]logo.png\"",
       "Probe \"C:\\Data\\list.txt\" \"1\" \"v\" \"!x\"", "Probe \"[PubDir]list.txt\" \"[n]*2\" \"[Arr[n]]\" \"[#34]\"",
       "gotonextpage", "Balloon \"hi\"", "Call \"f\" \"a\" \"b\""});
  std::vector<std::vector<std::string>> expected = {
      {"GotoPageNum", "3+4"},
      {"GotoPageNum", "7"},
      {"GotoPageNum", "007"},
      {"GotoPageNum", "0"},
      {"GotoPageNum", "5-"},
      {"SetObjectFileName", "Pic", "pics/logo.png"},
      {"SetObjectFileName", "Pic", "/pub/logo.png"},
      {"Probe", "list.txt", "1", "v", "x"},
      {"Probe", "/pub/list.txt", "8", "Arr4", "\""},
      {"GotoNextPage"},
      {"Balloon", "hi"},
  };
  EXPECT_EQ(host.commands, expected);
  // Call takes more than its one parameter: it looks for the function (none here).
  EXPECT_EQ(LastError(), Err("CALL", kErrNoFunction, "f"));
}

TEST_F(EvalTest, WhatARestrictedRunStartsIsRestrictedButEventsBetweenItsLinesAreNot) {
  engine.SetShowErrors(false);
  std::vector<int> stops;
  auto nested = [&](int flags) { stops.push_back(engine.RunAction("FileCopy \"a\" \"b\"\r\n", flags, 51, 0, {})); };
  // A command that starts a script (as a page change starts the page's script) or a subroutine.
  host.onCommand = [&](TActionEval& e) {
    if (e.record().name == std::string("GotoPage")) nested(0);
    return true;
  };
  // A click that arrived meanwhile runs between two lines with its own trust.
  host.posted.push_back([&] { nested(0); });
  host.subroutines = ":Sous\r\nFileCopy \"a\" \"b\"\r\nReturn\r\n";
  RunLines({"GotoPage \"Intro\"", "SetVar \"x\" \"1\"", "GoSub \"Sous\""}, kRunRestricted);
  EXPECT_EQ(stops, (std::vector<int>{-7, 0}));
  EXPECT_EQ(Get("x"), "1");
  EXPECT_EQ(LastError(), "FILECOPY\r\rL'action FileCopy ne peut pas provenir d'un lien de Navigateur Web.");
  // The same command in a trusted run starts a trusted script.
  stops.clear();
  EXPECT_EQ(RunLines({"GotoPage \"Intro\""}), 0);
  EXPECT_EQ(stops, (std::vector<int>{0}));
  EXPECT_FALSE(engine.untrusted());
}

TEST_F(EvalTest, CommandsNotOfferedReportNotAvailable) {
  engine.SetShowErrors(false);
  host.onCommand = [](TActionEval&) { return false; };
  EXPECT_EQ(RunLines({"PlayTone \"440\"", "SetVar \"after\" \"!yes\""}), 0);
  EXPECT_EQ(LastError(), "La commande PlayTone n'est pas disponible sur ce syst\xE8me.");
  EXPECT_EQ(Get("after"), "yes");
}

TEST_F(EvalTest, RefusalsByRunKindAndFlags) {
  engine.SetShowErrors(false);
  EXPECT_EQ(RunLines({"GotoNextPage"}, kRunNoPageChange), -5);
  EXPECT_EQ(LastError(), "GOTONEXTPAGE\r\rLes actions de changement de page ne sont pas autoris\xE9" "es ici.");
  EXPECT_EQ(RunLines({"FileCopy \"a\" \"b\""}, kRunRestricted), -7);
  EXPECT_EQ(LastError(), "FILECOPY\r\rL'action FileCopy ne peut pas provenir d'un lien de Navigateur Web.");
  EXPECT_EQ(RunLines({"SetVar \"ok\" \"1\""}, kRunRestricted), 0);
  host.runKind = 1;
  EXPECT_EQ(RunLines({"GotoPage \"Intro\""}), -18);
  EXPECT_EQ(LastError(), Err("GOTOPAGE", -18));
  EXPECT_TRUE(host.commands.empty());
}

TEST_F(EvalTest, ConditionsAndComparisons) {
  Set("a", "1");
  Set("b", "5");
  Set("c", "3");
  Set("name", "Alice");
  struct {
    const char* line;
    bool result;
  } cases[] = {
      {"If \"10\" \"<\" \"9\"", false},
      {"If \"!10\" \"<\" \"9\"", true},
      {"If \"[name]\" \"=\" \"alice\"", true},
      {"If \"![name]\" \"=\" \"alice\"", false},
      {"If \"2*3\" \"=\" \"6\"", true},
      {"IfEx \"[a] = 1 AND ([b] = 2 OR [c] = 3)\"", true},
      {"IfEx \"[a] = 1 AND ([b] = 2 OR [c] = 4)\"", false},
      {"IfEx \"[a]=2 or [b]>=5\"", true},
      {"IfEx \"[a] = 2 AND [b] = 5 OR [c] = 3\"", true},  // left to right, no precedence
      {"IfEx \"[#34][name][#34] = [#34]ALICE[#34]\"", true},
      {"IfEx \"[#34]![name][#34] = [#34]ALICE[#34]\"", false},
      {"IfEx \"[#34][#34] = [#34][#34]\"", true},
      {"IfEx \"([a] = 1\"", true},            // a missing ")" is tolerated
      {"IfEx \"[a] = 1) junk junk\"", true},  // text after an unmatched ")" is ignored
      {"IfEx \"[b]+1 = 6\"", true},
  };
  for (const auto& c : cases) {
    Set("r", "");
    std::string text = std::string(c.line) + "\r\nSetVar \"r\" \"!T\"\r\nElse\r\nSetVar \"r\" \"!F\"\r\nEndif\r\n";
    EXPECT_EQ(engine.RunAction(text, 0, 1, 25, "B"), 0) << c.line << LastError();
    EXPECT_EQ(Get("r"), c.result ? "T" : "F") << c.line;
  }
  // Thousands of parentheses: no recursion, no crash.
  std::string deep = "IfEx \"" + std::string(5000, '(') + "1 = 1" + std::string(5000, ')') + "\"";
  EXPECT_EQ(RunLines({deep.c_str(), "SetVar \"deep\" \"!ok\"", "Endif"}), 0);
  EXPECT_EQ(Get("deep"), "ok");
}

TEST_F(EvalTest, SetVarMathAndDefineVar) {
  Set("i", "3");
  RunLines({"SetVar \"u\" \"2-1\"", "SetVar \"lit\" \"!2-1\"", "SetVar \"txt\" \"hello world\"", "SetVar \"[Arr[i]]\" \"x\"",
       "DefineVar \"s\" \"String\" \"\" \"\" \"2-1\"", "DefineVar \"m\" \"Integer\" \"\" \"\" \"$5*2\"",
       "DefineVar \"m\" \"Integer\" \"\" \"\" \"99\"", "Math \"10/4\" \"2\" \"q\"", "Math \"10/4\" \"-1\" \"q2\"",
       "Math \"[nothing]+1\" \"\" \"q3\"", "Math \"[i]+\" \"0\" \"q4\"", "Math \"1/0\" \"0\" \"q5\"",
       "SetVar \"after\" \"!yes\""});
  EXPECT_EQ(Get("u"), "1");
  EXPECT_EQ(Get("lit"), "2-1");
  EXPECT_EQ(Get("txt"), "hello world");
  EXPECT_EQ(Get("Arr3"), "x");
  EXPECT_EQ(Get("s"), "2-1");
  EXPECT_EQ(Get("m"), "10");  // unchanged definition of a typed variable: initial value ignored
  EXPECT_EQ(Get("q"), "2.50");
  EXPECT_EQ(Get("q2"), "2.5");
  EXPECT_EQ(Get("q3"), "1");
  EXPECT_EQ(Get("q4"), "Error");  // with variables a syntax error only gives "Error"
  EXPECT_EQ(Get("q5"), "Error");
  EXPECT_EQ(Get("after"), "yes");
}

TEST_F(EvalTest, SelfPumpingAndSuspension) {
  // [Self] is the sender of object events while the run lasts.
  RunLines({"SetVar \"who\" \"[Self]\""}, 0, 1, "Button7");
  EXPECT_EQ(Get("who"), "Button7");
  EXPECT_EQ(Get("Self"), "");
  RunLines({"SetVar \"who\" \"[Self]\""}, 0, 51, "Window");
  EXPECT_EQ(Get("who"), "");
  // A posted script runs at the next line, nested, sharing the globals.
  host.posted.push_back([&] { engine.RunAction("SetVar \"log\" \"![log]posted,\"", 0, 1, 25, "Other"); });
  RunLines({"SetVar \"log\" \"!first,\"", "SetVar \"log\" \"![log]second,\""});
  EXPECT_EQ(Get("log"), "first,posted,second,");
  // While suspended, posted events wait; ending the suspension discards input.
  Set("log", "");
  host.posted.push_back([&] { Set("log", "posted"); });
  RunLines({"Suspend \"True\"", "SetVar \"during\" \"[log]\"", "Suspend \"False\""}, 0, 51);
  EXPECT_EQ(Get("during"), "");
  EXPECT_EQ(host.discarded, 1);
  EXPECT_EQ(engine.suspension(), 0);
  RunLines({"Suspend \"Yes\""});  // the run's suspension ends with it
  EXPECT_EQ(engine.suspension(), 0);
  // A new generation (publication replaced) stops an endless loop at the next line.
  host.posted.push_back([&] { engine.NewGeneration(); });
  EXPECT_EQ(RunLines({":top", "GotoLine \"top\""}), 0);
  // Delay waits through the host; ShowErrors switches the error box.
  RunLines({"Delay \"250\"", "Delay \"0\"", "ShowErrors \"No\""});
  EXPECT_EQ(host.waits, std::vector<int>{250});
  EXPECT_FALSE(engine.showErrors());
}

TEST_F(EvalTest, SkipRequestAndBreakPoint) {
  host.onCommand = [](TActionEval& e) {
    if (e.command() == Cmd::Menu) e.RequestSkip(2);
    return true;
  };
  RunLines({"Menu \"1\" \"2\" \"A|B|C\"", "SetVar \"out\" \"![out]a\"", "SetVar \"out\" \"![out]b\"",
       "SetVar \"out\" \"![out]c\"", "SetVar \"out\" \"![out]d\""});
  EXPECT_EQ(Get("out"), "ad");
  RunLines({"DebugBreakPoint \"here\""});
  EXPECT_TRUE(host.alerts.empty());  // only in test runs
  host.runKind = 2;
  RunLines({"DebugBreakPoint \"here\""});
  ASSERT_EQ(host.alerts.size(), 1u);
  EXPECT_EQ(host.alerts[0], (std::pair<std::string, std::string>("BreakPoint", "here")));
}

TEST_F(EvalTest, TraceFileRecordsRunsLinesVariablesAndErrors) {
  ludora::test::TempDir dir;
  engine.SetDebugger(OpenTraceFile(dir.file("trace.txt"), {}));
  engine.SetShowErrors(false);
  RunLines({"If \"1\" \"=\" \"2\"", "SetVar \"x\" \"1\"", "Endif", "SetVar \"y\" \"2\"", "Oops"}, 0, 1, "Btn");
  engine.SetDebugger(nullptr);
  std::string t = ludora::test::ReadFileBytes(dir.file("trace.txt"));
  for (const char* want : {"run 1 start kind=1 type=25 sender=Btn", "line 2 skip: SetVar \"x\" \"1\"",
                           "line 4 exec: SetVar \"y\" \"2\"", "var created y:U = 2",
                           "error (runs 1): OOPS[#13][#13]Je ne comprends pas cette commande !"})
    EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;
}

TEST_F(EvalTest, TraceFileMasksPasswords) {
  struct Case {
    const char* name;
    const char* httpBefore;  // [HTTPUserPassword] before the trace is opened
    std::vector<std::string> lines;
    std::vector<const char*> seen, hidden;
  } cases[] = {
      {"a copy of the mail password", "",
       {"SetVar \"[MailUserPassword]\" \"s3cr3t\"", "SetVar \"[Copy]\" \"[MailUserPassword]\"",
        "SetVar \"[Msg]\" \"pw=[Copy]!\"", "SetVar \"[Again]\" \"s3cr3t\""},
       {"var created Copy:U = ********", "var created Msg:U = pw=********!",
        "line 4 exec: SetVar \"[Again]\" \"********\"", "var created MailUserPassword:U = ********", "line 1 exec: SetVar \"[MailUserPassword] ********"},
       {"s3cr3t"}},
      {"the HTTP password in a line, a name, the sender and an error", "h-pass",
       {"SetVar \"[u]\" \"http://x/?p=h-pass\"", "SetVar \"[h-pass]\" \"1\"",
        "SetVar \"[LastError]\" \"h-pass refused\""},
       {"SetVar \"[u]\" \"http://x/?p=********\"", "var created ********:U = 1", "error (runs 1): ******** refused",
        "sender=my-********"},
       {"h-pass"}},
      {"both passwords, one inside the other", "",
       {"SetVar \"[HTTPUserPassword]\" \"abcdef\"", "SetVar \"[MailUserPassword]\" \"abc\"", "SetVar \"[v]\" \"1abcdef2abc3\""},
       {"var created v:U = 1********2********3"},
       {"abc", "def"}},
      {"a password with a control character", "",
       {"SetVar \"[MailUserPassword]\" \"a[#9]b\"", "SetVar \"[c]\" \"x[MailUserPassword]\""},
       {"var created c:U = x********"},
       {"a[#9]b"}},
      {"credentials inside URLs", "",
       {"SetVar \"[u1]\" \"ftp://jean:motdepasse@serveur.fr/x\"", "SetVar \"[u2]\" \"voir http://a:b@c@h:81?q et https://k:l@m\"",
        "SetVar \"[u3]\" \"http://jean@h/ http://h:8080/x mailto:a:b@c\""},
       {"var created u1:U = ftp://jean:********@serveur.fr/x", "var created u2:U = voir http://a:********@h:81?q et https://k:********@m",
        "var created u3:U = http://jean@h/ http://h:8080/x mailto:a:b@c"},
       {"motdepasse", "b@c@h", "k:l@"}},
      {"an empty password masks nothing", "",
       {"SetVar \"[MailUserPassword]\" \"x\"", "SetVar \"[MailUserPassword]\" \"\"", "SetVar \"[a]\" \"xyz\""},
       {"var created a:U = xyz", "var deleted MailUserPassword:U = ********"},
       {}},
  };
  for (const Case& c : cases) {
    ludora::test::TempDir dir;
    engine.vars().ClearAll();
    engine.vars().SetVariable("[HTTPUserPassword]", c.httpBefore);
    engine.SetDebugger(OpenTraceFile(dir.file("trace.txt"), [this](std::string_view n, std::string& v) { return engine.vars().Lookup(n, v); }));
    engine.SetShowErrors(false);
    std::string text;
    for (const std::string& l : c.lines) text += l + "\r\n";
    engine.RunAction(text, 0, 1, 25, std::string("my-") + (*c.httpBefore ? c.httpBefore : "button"));
    engine.SetDebugger(nullptr);
    std::string t = ludora::test::ReadFileBytes(dir.file("trace.txt"));
    for (const char* want : c.seen) EXPECT_NE(t.find(want), std::string::npos) << c.name << ": " << want << "\n" << t;
    for (const char* secret : c.hidden) EXPECT_EQ(t.find(secret), std::string::npos) << c.name << ": " << secret << "\n" << t;
  }
}

TEST_F(EvalTest, TraceFileIsTheUsersAlone) {
  struct Case {
    const char* name;
    int existingMode;  // -1: no file yet
    bool otherOwner;
    bool opens;
  } cases[] = {
      {"new file", -1, false, true},
      {"readable by all", 0644, false, true},
      {"writable by all", 0666, false, true},
      {"already private", 0600, false, true},
      {"of another user", 0600, true, false},
  };
  for (const Case& c : cases) {
    ludora::test::TempDir dir;
    std::string path = dir.file("trace.txt");
    if (c.existingMode >= 0) {
      ludora::test::WriteFileBytes(path, "before\n");
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existingMode)), 0);
    }
    if (c.otherOwner) {
      if (::geteuid() != 0) continue;  // only root can give a file away
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    std::string error;
    auto trace = OpenTraceFile(path, {}, &error);
    EXPECT_EQ(trace != nullptr, c.opens) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    if (!c.opens) {
      EXPECT_NE(error.find("another user"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
    trace->OutermostRun();
    trace.reset();
    EXPECT_EQ(ludora::test::ReadFileBytes(path), c.existingMode >= 0 ? "before\n---\n" : "---\n") << c.name;
  }
  // A device is written as it is: its rights stay.
  struct stat before {}, after {};
  ASSERT_EQ(::stat("/dev/null", &before), 0);
  EXPECT_NE(OpenTraceFile("/dev/null", {}), nullptr);
  ASSERT_EQ(::stat("/dev/null", &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
}
