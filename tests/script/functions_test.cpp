// Function files and Call: the header, the parameter rules, loading once, languages.
#include <gtest/gtest.h>

#include "common/test_util.h"
#include "fake_host.h"
#include "script/function_loader.h"
#include "script/messages.h"

using namespace ludora;
using ludora::test::EngineFixture;

namespace {

// Combines a gtest fixture with EngineFixture, so each test gets an engine and its host; the Set,
// Get, RunLines and LastError helpers used below come from EngineFixture, since this class adds
// only Add and Err.
class CallTest : public ::testing::Test, public EngineFixture {
 protected:
  // Stores a function file's text among the host's embedded files, which is where Call finds it in
  // these tests; adding the same name again replaces the text.
  void Add(const char* name, std::string text) { host.embedded[name] = std::move(text); }
  // Builds the exact LastError text expected after a failed Call: the command name, two carriage
  // returns, then the formatted script message. For example, Err(kErrParamCount, {}, 3) carries
  // the number 3 into ScriptErrorMessage.
  std::string Err(int code, std::string_view text = {}, int number = 0) {
    return "CALL\r\r" + ScriptErrorMessage(code, text, number);
  }
};

// A language service that records what it was asked to run.
class RecordingLanguages : public ScriptLanguageService {
 public:
  std::string language, body;
  int timeout = -1;
  ForeignScriptResult answer;
  // Records the language, body and timeout it receives, and sets [FromForeign] through the target,
  // so a test can see the run reached this service and could write back. It returns whatever
  // answer the test stored beforehand.
  ForeignScriptResult Run(std::string_view lang, std::string_view b, int t, AutomationTarget& pub) override {
    language = lang;
    body = b;
    timeout = t;
    pub.SetVar("[FromForeign]", "yes");
    return answer;
  }
};

}  // namespace

// The first line may be in any case, and keys and values may be spaced and padded. Param splits on
// |, and an unknown type becomes Text. Other keys and lines without = are skipped, and the End
// line closes the header, so only the two lines after it form the body.
TEST(FunctionFileTest, Header) {
  FunctionFile f;
  ASSERT_TRUE(ParseFunctionFile("{ludora function}\r\nVersion=2\r\nlanguage = JScript \r\nParam=[Total]|variable\r\n"
                                "Param= n | Number\r\nParam=t|Whatever\r\nOther=1\r\nno equal sign\r\nEnd = {end}\r\n"
                                "line 1\r\nline 2",
                                f));
  EXPECT_EQ(f.language, "JScript");
  ASSERT_EQ(f.params.size(), 3u);
  EXPECT_EQ(f.params[0].name, "[Total]");
  EXPECT_EQ(f.params[0].type, ParamKind::Variable);
  EXPECT_EQ(f.params[1].name, "n");
  EXPECT_EQ(f.params[1].type, ParamKind::Number);
  EXPECT_EQ(f.params[2].type, ParamKind::Text);
  EXPECT_EQ(f.body, "line 1\r\nline 2");
  // A language other than the player's own makes IsLudora false.
  EXPECT_FALSE(f.IsLudora());

  // No first line: all of it is a body in the player's language.
  ASSERT_TRUE(ParseFunctionFile("SetVar \"a\" \"1\"\nParam=x|Number", f));
  EXPECT_TRUE(f.IsLudora());
  EXPECT_TRUE(f.params.empty());
  // Lines joined by \n come back joined by \r\n, and a Param line outside a header stays plain
  // body text.
  EXPECT_EQ(f.body, "SetVar \"a\" \"1\"\r\nParam=x|Number");

  // At most 9 parameters; a header without {End} is refused.
  std::string ten = "{Ludora Function}\n";
  // Ten Param lines: the tenth is dropped rather than refused, so parsing still succeeds with
  // nine.
  for (int i = 0; i < 10; ++i) ten += "Param=p" + std::to_string(i) + "|Text\n";
  ASSERT_TRUE(ParseFunctionFile(ten + "{End}\n", f));
  EXPECT_EQ(f.params.size(), 9u);
  EXPECT_FALSE(ParseFunctionFile("{Ludora Function}\nParam=a|Text\nSetVar \"x\" \"1\"", f));
}

// [Result] is a Variable parameter, so its writes land in the caller's [Total]. [A] is a Number,
// so "3+4" arrives as 7, and [B] is Text, kept as "1". Trace: 7*2 = 14, then 14-1 = 13 in Total.
// [Self] gives Button1 inside the run.
TEST_F(CallTest, ParametersLocalsAndVariables) {
  Add("add.fnc",
      "{Ludora Function}\r\nParam=[Result]|Variable\r\nParam=[A]|Number\r\nParam=[B]|Text\r\n{End}\r\n"
      "SetVar \"[Result]\" \"[A]*2\"\r\nSetVar \"[Result]\" \"[Result]-[B]\"\r\nSetVar \"[Seen]\" \"[Self]|[A]\"");
  Set("Total", "0");
  Set("A", "outer");
  EXPECT_EQ(RunLines({"Call \"add.fnc\" \"[Total]\" \"3+4\" \"1\""}), 0);
  EXPECT_EQ(Get("Total"), "13");
  EXPECT_EQ(LastError(), "");
  // [A] was a local of the function's run: the global one is untouched.
  EXPECT_EQ(Get("A"), "outer");
  EXPECT_EQ(Get("Seen"), "Button1|7");

  // The name counts as a parameter: 3 declared need 4.
  EXPECT_EQ(RunLines({"Call \"add.fnc\" \"[Total]\" \"1\"", "SetVar \"after\" \"1\""}), kErrParamCount);
  EXPECT_EQ(LastError(), Err(kErrParamCount, {}, 3));
  // The error stops the calling script, so the SetVar after the Call never runs.
  EXPECT_EQ(Get("after"), "");

  // A name with no embedded file gives kErrNoFunction, with the file name carried into the
  // message.
  EXPECT_EQ(RunLines({"Call \"missing.fnc\""}), kErrNoFunction);
  EXPECT_EQ(LastError(), Err(kErrNoFunction, "missing.fnc"));
}

// Three words were needed here (the name plus two arguments), and the message carries 2.
TEST_F(CallTest, TwoDeclaredTwoGivenShowsTwo) {
  Add("two.fnc", "{Ludora Function}\nParam=a|Text\nParam=b|Text\n{End}\n");
  EXPECT_EQ(RunLines({"Call \"two.fnc\" \"x\""}), kErrParamCount);
  EXPECT_EQ(LastError(), Err(kErrParamCount, {}, 2));
}

// With no header, the whole text is body. The unknown FooBar ends the function's run at that line
// but not the Loop around the Call, so n counts three passes and done is still set. The parsed
// function is kept as the loaded one, and only DiscardFunction makes the next Call read the text
// again.
TEST_F(CallTest, LoadedOnceAndErrorsStayInTheFunction) {
  Add("f.fnc", "SetVar \"[n]\" \"[n]+1\"\r\nFooBar\r\nSetVar \"never\" \"1\"");
  EXPECT_EQ(RunLines({"Loop \"1\" \"3\" \"i\"", "Call \"f.fnc\"", "EndLoop", "SetVar \"done\" \"1\""}), 0);
  EXPECT_EQ(Get("n"), "3");
  EXPECT_EQ(Get("never"), "");
  EXPECT_EQ(Get("done"), "1");
  // Changing the file does not reload it while it is the loaded one.
  Add("f.fnc", "SetVar \"[n]\" \"100\"");
  RunLines({"Call \"f.fnc\""});
  // The kept body ran once more: 3 + 1 = 4.
  EXPECT_EQ(Get("n"), "4");
  engine.DiscardFunction();
  RunLines({"Call \"f.fnc\""});
  // After DiscardFunction, the new text is read and sets 100.
  EXPECT_EQ(Get("n"), "100");
}

// a.fnc and b.fnc call each other with no end. The nesting limit stops them after more than 50
// levels without aborting the outer script, and the Call and SetVar after it still run.
TEST_F(CallTest, RecursionEndsWithTooDeep) {
  Add("a.fnc", "SetVar \"[depth]\" \"[depth]+1\"\r\nCall \"b.fnc\"");
  Add("b.fnc", "Call \"a.fnc\"");
  Add("empty.fnc", "{Ludora Function}\r\n{End}\r\n");
  RunLines({"Call \"a.fnc\"", "Call \"empty.fnc\"", "SetVar \"after\" \"1\""});
  EXPECT_EQ(Get("after"), "1");
  EXPECT_GT(std::stoi(Get("depth")), 50);
}

// Parameters of a foreign function are substituted into its body as text before the service sees
// it: [Out] becomes the name [Res], and COUNT becomes 6 from 2*3. [WSHTimeOut] gives the timeout
// in ms.
TEST_F(CallTest, ForeignLanguageGoesToTheService) {
  RecordingLanguages langs;
  engine.services().scriptLanguages = &langs;
  Add("js.fnc", "{Ludora Function}\nLanguage=JScript\nParam=[Out]|Variable\nParam=COUNT|Number\n{End}\n"
                "Publication.ldSetVar('[Out]', COUNT);");
  Set("WSHTimeOut", "250");
  EXPECT_EQ(RunLines({"Call \"js.fnc\" \"[Res]\" \"2*3\""}), 0);
  EXPECT_EQ(langs.language, "JScript");
  EXPECT_EQ(langs.body, "Publication.ldSetVar('[Res]', 6);");
  EXPECT_EQ(langs.timeout, 250);
  EXPECT_EQ(Get("FromForeign"), "yes");

  Set("WSHTimeOut", "soon");
  langs.answer = {ForeignScriptResult::ScriptError, "SyntaxError: Unexpected token", 2};
  // A ScriptError answer makes the run return -20 and stops the caller. A non-numeric [WSHTimeOut]
  // falls back to 10000, and LastError names the language, file, line and message.
  EXPECT_EQ(RunLines({"Call \"js.fnc\" \"[Res]\" \"1\"", "SetVar \"after\" \"1\""}), -20);
  EXPECT_EQ(langs.timeout, 10000);
  EXPECT_EQ(LastError(), "CALL\r\rErreur JScript dans la fonction \"js.fnc\", ligne 2 : SyntaxError: Unexpected token");
  EXPECT_EQ(Get("after"), "");

  // Without an engine for the language: a clear error, the script goes on.
  engine.services().scriptLanguages = nullptr;
  // With NullScriptLanguages installed, an unknown language only sets LastError, and Call returns
  // 0.
  NullScriptLanguages none;
  engine.services().scriptLanguages = &none;
  Add("vb.fnc", "{Ludora Function}\nLanguage=VBScript\n{End}\nMsgBox 1");
  EXPECT_EQ(RunLines({"Call \"vb.fnc\"", "SetVar \"after\" \"2\""}), 0);
  EXPECT_EQ(LastError(), UnknownLanguageMessage("VBScript"));
  EXPECT_EQ(Get("after"), "2");
}
