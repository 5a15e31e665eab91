/*
 * Exercises the engine's Vars store: ExpandText's bracket rules, names matched without case that
 * keep their first spelling, built-ins served by the host, typed variables and their conversions,
 * local scopes, array scans, clearing, and saving and loading text files. Each test writes with
 * Set and reads with Get or ExpandText, then checks LastError and the host's recorded
 * notifications, error boxes and built-in writes. Saving is also checked when killed part way, and
 * when the target is a link.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/test_util.h"
#include "fake_host.h"
#include "script/messages.h"
#include "script/vars.h"

using namespace ludora;
using ludora::test::EngineFixture;

namespace {

class VarsTest : public ::testing::Test, public EngineFixture {
 protected:
  Vars& vars() { return engine.vars(); }
  // Wraps ExpandText: zero makes an unknown reference give 0 instead of nothing, and keep returns
  // the resolved name instead of its value, as the [Arr[i]] rows show.
  std::string X(const char* text, bool zero = false, bool keep = false) { return vars().ExpandText(text, zero, keep); }
};

}  // namespace

// Inner references expand first: in [Arr[i]], [i] gives 3, then [Arr3] gives three, or Arr3 with
// keep set.
TEST_F(VarsTest, ExpandTextRules) {
  Set("a", "A");
  Set("i", "3");
  Set("Arr3", "three");
  Set("empty3", "");
  struct {
    const char* in;
    bool zero, keep;
    const char* out;
  } cases[] = {
      {"plain", false, false, "plain"},
      {"[x]", false, false, ""},
      {"[x]", true, false, "0"},
      {"Total: [a]]b", false, false, "Total: A"},  // a stray "]" ends the pass
      {"v=[A] [a]", false, false, "v=A A"},         // names ignore case
      {"[Arr[i]]", false, false, "three"},
      {"[Arr[i]]", false, true, "Arr3"},
      {"[Arr[nope]]", true, true, "Arr0"},
      {"x[]y", false, false, "x"},  // "[]" keeps the reference open to the end: dropped
      {"[[]a]", false, false, ""},  // the inner "[]" stays open, so the outer one never closes
      {"[[]a]]", false, false, "A"},  // [a] gives A, then [A] gives A
      {"open [a", false, false, "open "},
      {"[#34]q[#34]", false, false, "\"q\""},
      {"[#91]a[#93]", false, false, "[a]"},
      {"[#233]", false, false, "\xE9"},
      {"[#999]", false, false, "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(X(c.in, c.zero, c.keep), c.out) << c.in;
  // A [#n] code outside 0..255 is clipped: -5 gives byte 0 and 999 gives 0xFF, while text that is
  // not a number gives 0.
  EXPECT_EQ(X("[#-5]x"), std::string("\0x", 2));
  EXPECT_EQ(X("[#abc]"), std::string("\0", 1));
  // A "[" bomb is neither slow nor deep.
  std::string bomb(200000, '[');
  EXPECT_EQ(X(bomb.c_str()), "");
  // ResolveVariableName expands the inner references and drops the outer brackets, keeping the
  // case it was given.
  EXPECT_EQ(vars().ResolveVariableName("[Arr[i]]"), "Arr3");
  EXPECT_EQ(vars().ResolveVariableName("arr[i]"), "arr3");
}

// Each Set of a differently cased name updates the first entry. The host is told the name
// upper-cased in brackets, once for each change of value, and an empty value deletes the untyped
// variable and still notifies.
TEST_F(VarsTest, NamesKeepFirstCaseAndNotifyOncePerChange) {
  Set("Score", "1");
  Set("SCORE", "2");
  Set("score", "2");  // same value: nothing
  ASSERT_EQ(vars().global().size(), 1u);
  EXPECT_EQ(vars().global().Find("score")->name, "Score");
  ASSERT_EQ(host.notifications.size(), 2u);
  EXPECT_EQ(host.notifications[1], (std::pair<std::string, std::string>("[SCORE]", "2")));
  Set("[score]", "");  // deletes an untyped variable
  EXPECT_EQ(vars().global().size(), 0u);
  EXPECT_EQ(host.notifications.back().first, "[SCORE]");
}

TEST_F(VarsTest, BuiltinsReadOnlyAndWritable) {
  // [Time] is read-only: the write is refused with resource 229 followed by the name, and no
  // global of that name is created.
  Set("[Time]", "12:00");
  std::string expected = std::string(ResourceText(229)) + " [Time].";
  EXPECT_EQ(LastError(), expected);
  EXPECT_EQ(expected, "Impossible de modifier la valeur d'une variable globale en lecture seule [Time].");
  EXPECT_FALSE(vars().global().Find("Time"));
  // One clock reading per pass, formatted by the host's locale.
  EXPECT_EQ(X("[Time24] [Hour]:[Minute]:[Second] [Year]-[MonthNum]-[DayNum] [Day] [Month]"),
            "14:07:09 14:07:09 2024-3-5 Tuesday March");
  EXPECT_EQ(X("[Time]"), "2:07:09 PM");
  EXPECT_EQ(X("[DateShort]"), "05/03/2024");
  EXPECT_EQ(X("[LudoraVersion]|[Embedded]|[LDMode]"), "571.0|embedded:\\\\\\|R");
  host.builtins[kBiPubDir] = "/pub/";
  EXPECT_EQ(X("[PubDir]file"), "/pub/file");
  // WindowLeft is a writable built-in: the write reaches the host as the built-in's index and the
  // text.
  Set("WindowLeft", "40");
  ASSERT_EQ(host.builtinWrites.size(), 1u);
  EXPECT_EQ(host.builtinWrites[0], (std::pair<int, std::string>(kBiWindowLeft, "40")));
  Set("DecimalSymbol", ",");
  EXPECT_EQ(X("[DecimalSymbol]"), ",");
  Set("DecimalSymbol", "xx");  // back to the locale's
  EXPECT_EQ(X("[DecimalSymbol]"), ".");
  // Built-in names cannot be defined.
  EXPECT_FALSE(vars().DefineVariable("PageCount", "Integer", "", false));
  EXPECT_EQ(LastError(), "Impossible de changer le type de la variable globale \"[PageCount]\".");
  // The table: 66 rows, first and last as listed.
  EXPECT_STREQ(BuiltinVariables()[0].name, "PageTitle");
  EXPECT_STREQ(BuiltinVariables()[65].name, "PubTop");
  EXPECT_EQ(FindBuiltinVariable("pagenumberoffset"), kBiPageNumberOffset);
}

// Only the first text, set while ShowErrors was on, raised a box. LastError holds the last text
// set, here empty.
TEST_F(VarsTest, ErrorBoxFollowsShowErrors) {
  vars().SetLastError("boom");
  engine.SetShowErrors(false);
  vars().SetLastError("quiet");
  vars().SetLastError("");
  ASSERT_EQ(host.errorBoxes.size(), 1u);
  EXPECT_EQ(host.errorBoxes[0], "boom");
  EXPECT_EQ(LastError(), "");
}

// Each row starts from an empty store. A failed conversion stores the type's default and sets the
// row's resource message formatted with the value; for example, Integer "1.5" stores 0 with
// message 324. Currency keeps the leading digits and reads , as the decimal point, and Decimal's
// format is its digit count, with 2 when the format is not a number.
TEST_F(VarsTest, TypedConversions) {
  struct {
    const char* type;
    const char* format;
    const char* value;
    const char* stored;
    int message;  // 0: no failure
  } cases[] = {
      {"Integer", "", "42", "42", 0},       {"Integer", "", "1.5", "0", 324},   {"Integer", "", "", "0", 0},
      {"Currency", "", "12abc", "12.00", 0}, {"Currency", "", "1,5", "1.50", 0}, {"Decimal", "3", "2.5", "2.500", 0},
      {"Decimal", "x", "7", "7.00", 0},     {"Boolean", "", "yes", "True", 0},  {"Boolean", "", "0", "False", 0},
      {"Boolean", "", "maybe", "False", 327}, {"Date", "dd/mm/yyyy", "5-3-24", "05/03/2024", 0},
      {"Date", "yyyy-mm-dd", "2024/3/5", "2024-03-05", 0}, {"Date", "Default", "31/12/2023", "31/12/2023", 0},
      {"Date", "mm/dd/yyyy", "31/12/2023", "", 328},      {"String", "", "2-1", "2-1", 0},
  };
  for (const auto& c : cases) {
    vars().ClearAll();
    ASSERT_TRUE(vars().DefineVariable("v", c.type, c.format, false)) << c.type;
    vars().SetLastError("");
    Set("v", c.value);
    EXPECT_EQ(Get("v"), c.stored) << c.type << " " << c.value;
    EXPECT_EQ(LastError(), c.message ? FormatResource(c.message, c.value) : "") << c.type << " " << c.value;
  }
  EXPECT_EQ(FormatResource(324, "1.5"), "\"1.5\" n'est pas une valeur valide pour un nombre entier.");
  // Typed variables survive the empty value with their default.
  vars().DefineVariable("n", "integer", "", false);
  Set("n", "5");
  Set("n", "");
  EXPECT_EQ(Get("n"), "0");
  EXPECT_EQ(vars().GetVariableType("N"), kVarInteger);
  // Unknown type name.
  EXPECT_FALSE(vars().DefineVariable("q", "Float", "", false));
  EXPECT_EQ(LastError(), "\"Float\" n'est pas un type de variable valide.");
}

// Redefining converts the current value to the new type or format, and an identical redefinition
// returns false. Undefined makes a variable untyped again, so an empty value then deletes it.
TEST_F(VarsTest, RedefinitionConverts) {
  vars().DefineVariable("d", "Date", "dd/mm/yyyy", false);
  Set("d", "05/03/2024");
  EXPECT_TRUE(vars().DefineVariable("d", "Date", "yyyy-mm-dd", false));
  EXPECT_EQ(Get("d"), "2024-03-05");
  EXPECT_FALSE(vars().DefineVariable("d", "Date", "yyyy-mm-dd", false));  // same: nothing
  Set("t", "abc");
  EXPECT_TRUE(vars().DefineVariable("t", "Integer", "", false));
  EXPECT_EQ(Get("t"), "0");  // failed conversion: the type's default
  EXPECT_TRUE(vars().DefineVariable("t", "Undefined", "", false));
  Set("t", "");
  EXPECT_EQ(vars().global().Find("t"), nullptr);
  // A global Undefined definition of a new name creates nothing.
  EXPECT_FALSE(vars().DefineVariable("g", "Undefined", "", false));
  EXPECT_EQ(vars().global().Find("g"), nullptr);
}

// A local scope hides a global only for names defined in it. A newly entered scope hides the outer
// locals, and leaving restores the scope object handed back.
TEST_F(VarsTest, LocalScopes) {
  Set("x", "global");
  auto outer = vars().EnterLocalScope();
  ASSERT_TRUE(vars().DefineVariable("x", "String", "", true));
  Set("x", "local");
  EXPECT_EQ(Get("x"), "local");
  auto inner = vars().EnterLocalScope();  // a called run sees no locals
  EXPECT_EQ(Get("x"), "global");
  vars().LeaveLocalScope(std::move(inner));
  EXPECT_EQ(Get("x"), "local");
  vars().LeaveLocalScope(std::move(outer));
  EXPECT_EQ(Get("x"), "global");
}

// GetArrayInfo scans names made of the prefix, in any case, and an integer suffix. Arr3, Arr-2 and
// Arr10 count, giving lowest -2, highest 10 and count 3; Arrx and Arr-2147483647 do not count.
TEST_F(VarsTest, ArraysAndClearing) {
  for (int i : {3, -2, 10}) Set(("Arr" + std::to_string(i)).c_str(), "v");
  Set("Arrx", "not a member");
  Set("Arr-2147483647", "not counted");
  ArrayInfo a = vars().GetArrayInfo("arr");
  EXPECT_EQ(a.lowest, -2);
  EXPECT_EQ(a.highest, 10);
  EXPECT_EQ(a.count, 3);
  Set("Arr10", "");
  EXPECT_EQ(vars().GetArrayInfo("Arr").count, 2);
  vars().DefineVariable("b", "Boolean", "", false);
  Set("b", "True");
  // ClearVariables takes a |-separated list of names, with or without brackets.
  vars().ClearVariables("[Arr3]|Arrx");
  EXPECT_EQ(Get("Arr3"), "");
  EXPECT_EQ(Get("Arrx"), "");
  // An empty list clears everything it can. Typed b keeps True, but the attempt to empty it leaves
  // the Boolean message for an empty value in [LastError], which is the second remaining global.
  vars().ClearVariables("");
  EXPECT_EQ(vars().global().size(), 2u);  // b stays (and [LastError] holds its failure)
  EXPECT_EQ(Get("b"), "True");
  EXPECT_EQ(LastError(), FormatResource(327, ""));
}

// Values are written as name=value lines ending in \r\n. CR and LF inside a value are written as
// [#13] and [#10], so each value stays on one line, and loading turns them back.
TEST_F(VarsTest, SaveAndLoad) {
  ludora::test::TempDir dir;
  std::string file = dir.file("vars.txt");
  Set("multi", "line1\r\nline2");
  Set("n", "5");
  vars().SaveVariables(file);
  EXPECT_EQ(LastError(), "");
  EXPECT_EQ(ludora::test::ReadFileBytes(file), "multi=line1[#13][#10]line2\r\nn=5\r\n");
  vars().ClearAll();
  vars().LoadVariables(file);
  EXPECT_EQ(Get("multi"), "line1\r\nline2");
  EXPECT_EQ(Get("n"), "5");
  // Embedded files come first; the first line of a name gives the value.
  host.embedded["vals.txt"] = "a=1\nb=x\na=2\nnoequals\n=z\n";
  vars().LoadVariables("vals.txt");
  EXPECT_EQ(Get("a"), "1");
  EXPECT_EQ(Get("b"), "x");
  // A file that cannot be opened sets the open-failure message with the path.
  vars().LoadVariables(dir.file("missing.txt"));
  EXPECT_EQ(LastError(), "Impossible d'ouvrir le fichier " + dir.file("missing.txt"));
}

// KillDuringWrites is given a restore step, the save to interrupt, and a check run after each
// round. Every check accepts only the whole old text or the whole new one, and at least one round
// must have been cut off.
TEST_F(VarsTest, SaveVariablesKilledMidSaveLeavesTheOldOrTheNewFileWhole) {
  ludora::test::TempDir dir;
  std::string file = dir.file("vars.txt");
  Set("n", "1");
  vars().SaveVariables(file);
  const std::string before = ludora::test::ReadFileBytes(file);
  // Enough text that building and writing it takes a while.
  for (int i = 0; i < 2000; ++i) vars().SetVariable("v" + std::to_string(i), std::string(8000, static_cast<char>('a' + i % 26)));
  vars().SaveVariables(dir.file("whole.txt"));
  const std::string after = ludora::test::ReadFileBytes(dir.file("whole.txt"));
  // 2000 values of 8000 bytes each make more than 16,000,000 bytes of text.
  ASSERT_GT(after.size(), 16000000u);
  int killed = ludora::test::KillDuringWrites(
      8, [&] { ludora::test::WriteFileBytes(file, before); }, [&] { vars().SaveVariables(file); },
      [&](int round) {
        std::string now = ludora::test::ReadFileBytes(file);
        EXPECT_TRUE(now == before || now == after) << "round " << round << ": " << now.size() << " bytes";
      });
  EXPECT_GT(killed, 0);
  // A link is followed as FileWrite follows it: the file it points to gets the text.
  ASSERT_EQ(::symlink(file.c_str(), dir.file("link.txt").c_str()), 0);
  vars().ClearAll();
  Set("k", "2");
  // Saving through link.txt writes the file it points to, and link.txt is still a link afterwards.
  vars().SaveVariables(dir.file("link.txt"));
  EXPECT_EQ(LastError(), "");
  EXPECT_EQ(ludora::test::ReadFileBytes(file), "k=2\r\n");
  struct stat st;
  ASSERT_EQ(::lstat(dir.file("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A folder that does not exist: the file cannot be created, nothing else happens.
  vars().SaveVariables(dir.file("nowhere/vars.txt"));
  EXPECT_EQ(LastError(), "Impossible de cr\xE9" "er le fichier " + dir.file("nowhere/vars.txt"));
}
