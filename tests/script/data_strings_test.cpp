// String, number and date commands through the engine.
#include <set>

#include "data_fixture.h"
#include "script/dates.h"

using namespace ludora;
using ludora::test::DataTest;

namespace {

struct Case {
  const char* line;   // a command storing into [r]
  const char* value;  // expected [r]
};

class DataStrings : public DataTest {
 protected:
  // Before each case, r and LastError are set to "stale". An expected empty value therefore proves
  // the command stored an empty string, and a command that skips writing r or reports an error
  // fails. Each line runs as its own action.
  void RunCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      Set("r", "stale");
      Set("LastError", "stale");
      Run({c.line});
      EXPECT_EQ(Get("r"), c.value) << c.line;
      EXPECT_EQ(LastError(), "") << c.line;
    }
  }
};

}  // namespace

// Positions are 1-based and lengths clamp: SubStr "abcdef" 2 3 gives "bcd", start 0 acts as 1,
// length 10 from 5 stops at "ef", and start 7 is past the end and gives "". Numeric arguments are
// evaluated and then truncated, so "1+1" "2.9" reads as start 2, length 2. Unlike SubStr, StrDel
// leaves the text whole for start 0. StrIns clamps a negative position to the front and a large
// one to the end. StrLen gives 5 for the five-byte string.
TEST_F(DataStrings, PositionsCountAndClamp) {
  RunCases({
      {"StrLen \"h\xE9llo\" \"r\"", "5"},
      {"StrLen \"\" \"r\"", "0"},
      {"SubStr \"abcdef\" \"2\" \"3\" \"r\"", "bcd"},
      {"SubStr \"abcdef\" \"0\" \"2\" \"r\"", "ab"},
      {"SubStr \"abcdef\" \"5\" \"10\" \"r\"", "ef"},
      {"SubStr \"abcdef\" \"7\" \"2\" \"r\"", ""},
      {"SubStr \"abcdef\" \"1+1\" \"2.9\" \"r\"", "bc"},  // arithmetic, then the truncating read
      {"SubStr \"abcdef\" \"x\" \"-1\" \"r\"", ""},
      {"StrDel \"abcdef\" \"2\" \"3\" \"r\"", "aef"},
      {"StrDel \"abcdef\" \"0\" \"3\" \"r\"", "abcdef"},
      {"StrDel \"abcdef\" \"7\" \"1\" \"r\"", "abcdef"},
      {"StrDel \"abcdef\" \"2\" \"99\" \"r\"", "a"},
      {"StrIns \"XY\" \"abc\" \"2\" \"r\"", "aXYbc"},
      {"StrIns \"XY\" \"abc\" \"-4\" \"r\"", "XYabc"},
      {"StrIns \"XY\" \"abc\" \"99\" \"r\"", "abcXY"},
      {"StrUpper \"\xE9t\xE9 \x9C\x75vre\" \"r\"", "\xC9T\xC9 \x8CUVRE"},
      {"StrLower \"\xC9T\xC9 \xC7\x41\" \"r\"", "\xE9t\xE9 \xE7\x61"},
  });
}

// SearchStr returns the 1-based position or 0. Case is ignored by default, so "c" first matches
// the "C" at 3, while "casesensitive", spelled either way, skips to 6. StrReplace works left to
// right without overlap, so "aaa" with "aa" gives "ba". An empty find changes nothing, and an
// empty replacement deletes the match.
TEST_F(DataStrings, SearchAndReplaceWithCaseAndLiteralMarks) {
  RunCases({
      {"SearchStr \"c\" \"abCabc\" \"r\"", "3"},
      {"SearchStr \"c\" \"abCabc\" \"r\" \"casesensitive\"", "6"},
      {"SearchStr \"z\" \"abc\" \"r\"", "0"},
      {"SearchStr \"\" \"abc\" \"r\"", "0"},
      // A literal find keeps its case while the text is upper-cased.
      {"SearchStr \"!c\" \"abc\" \"r\"", "0"},
      {"SearchStr \"!C\" \"abc\" \"r\"", "3"},
      {"SearchStr \"\xE9\" \"caf\xC9\" \"r\"", "4"},
      {"StrReplace \"aXbxc\" \"x\" \"-\" \"r\"", "a-b-c"},
      {"StrReplace \"aXbxc\" \"x\" \"-\" \"r\" \"CaseSensitive\"", "aXb-c"},
      {"StrReplace \"aXbxc\" \"!x\" \"-\" \"r\"", "aXb-c"},
      {"StrReplace \"aaa\" \"aa\" \"b\" \"r\"", "ba"},
      {"StrReplace \"abc\" \"\" \"-\" \"r\"", "abc"},
      {"StrReplace \"abc\" \"B\" \"\" \"r\"", "ac"},
  });
}

// StrParse stores the pieces as p1, p2 and so on, and their count in n. A trailing delimiter adds
// no empty piece ("a,b," counts 2), but a leading one does (",a" gives "" then "a"). "::" splits
// as a unit, an empty delimiter yields the whole text, and empty text counts 0 without touching
// any pN.
TEST_F(DataStrings, StrParsePiecesCountsAndDeletions) {
  struct {
    const char* text;
    const char* delim;
    std::vector<const char*> pieces;  // p1..p5 afterwards; nullptr: the old value stays
    const char* count;
  } cases[] = {
      {"a,b,,c", ",", {"a", "b", "", "c", nullptr}, "4"},
      {"a,b,", ",", {"a", "b", nullptr, nullptr, nullptr}, "2"},
      {",a", ",", {"", "a", nullptr, nullptr, nullptr}, "2"},
      {"one::two", "::", {"one", "two", nullptr, nullptr, nullptr}, "2"},
      {"abc", "", {"abc", nullptr, nullptr, nullptr, nullptr}, "1"},
      {"", ",", {nullptr, nullptr, nullptr, nullptr, nullptr}, "0"},
  };
  // Presetting p1..p5 to "old" shows which pieces the command left unwritten.
  for (const auto& c : cases) {
    for (int i = 1; i <= 5; ++i) Set("p" + std::to_string(i), "old");
    Run({std::string("StrParse \"") + c.text + "\" \"" + c.delim + "\" \"p\" \"n\""});
    EXPECT_EQ(Get("n"), c.count) << c.text;
    for (int i = 1; i <= 5; ++i)
      EXPECT_EQ(Get("p" + std::to_string(i)), c.pieces[i - 1] ? c.pieces[i - 1] : "old") << c.text << " p" << i;
    // An empty piece deleted its variable rather than storing an empty value.
    if (std::string(c.text) == "a,b,,c") {
      // The count of 4 is p1, p2, p4 and the untouched p5, so p3 no longer exists even though
      // Get("p3") reads "".
      EXPECT_EQ(engine.vars().GetArrayInfo("p").count, 4);
    }
  }
}

// The bound is inclusive: 200 draws with 1 must produce both 0 and 1 and nothing else. Zero,
// negative and non-numeric bounds give 0. At the largest 32-bit bound, 50 draws must yield more
// than 40 distinct values, which guards against draws collapsing to a few values.
TEST_F(DataStrings, RandomStaysInItsRange) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    Run({"Random \"1\" \"r\""});
    seen.insert(Get("r"));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"0", "1"}));
  for (const char* n : {"0", "-5", "abc"}) {
    Run({std::string("Random \"") + n + "\" \"r\""});
    EXPECT_EQ(Get("r"), "0") << n;
  }
  std::set<long long> big;
  for (int i = 0; i < 50; ++i) {
    Run({"Random \"2147483647\" \"r\""});
    long long v = std::stoll(Get("r"));
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 2147483647LL);
    big.insert(v);
  }
  EXPECT_GT(big.size(), 40u);
}

// Day 0 is 30/12/1899, so 31/12/1899 is 1 and 1/1/1900 is 2. The format only decides the field
// order: "yyyy-mm-dd" and "mm/dd/yyyy" read different texts as the same 5 March 2024, 45356. With
// "y", a one- or two-digit year lands in the 2000s (1 gives 36892), while "yyyy" keeps 0001 as
// year 1. Impossible or unreadable dates store "Error" in r yet leave LastError empty, which
// RunCases checks.
TEST_F(DataStrings, DateToNumReadsWithTheFormatsFieldOrder) {
  RunCases({
      {"DateToNum \"31/12/1899\" \"d/m/y\" \"r\"", "1"},
      {"DateToNum \"30/12/1899\" \"dd/mm/yyyy\" \"r\"", "0"},
      {"DateToNum \"1-1-1900\" \"d/m/y\" \"r\"", "2"},
      {"DateToNum \"2024-03-05\" \"yyyy-mm-dd\" \"r\"", "45356"},
      {"DateToNum \"03\\05\\2024\" \"mm/dd/yyyy\" \"r\"", "45356"},
      {"DateToNum \"5/3/24\" \"d/m/y\" \"r\"", "45356"},          // two-digit year: this century
      {"DateToNum \"2024/3/5\" \"Ee/m/d\" \"r\"", "45356"},       // E first: year first
      {"DateToNum \"3/5/2024\" \"hh:nn\" \"r\"", "45356"},        // no D, E, Y, M: month first
      {"DateToNum \"5/3/2024\" \"Default\" \"r\"", "45356"},      // the short format is dd/mm/yyyy
      {"DateToNum \"1/1/1\" \"d/m/y\" \"r\"", "36892"},           // a one-digit year: 2001
      {"DateToNum \"1/1/0001\" \"d/m/yyyy\" \"r\"", "-693593"},
      {"DateToNum \"29/2/2023\" \"d/m/y\" \"r\"", "Error"},
      {"DateToNum \"29/2/2024\" \"d/m/y\" \"r\"", "45351"},
      {"DateToNum \"tomorrow\" \"d/m/y\" \"r\"", "Error"},
      {"DateToNum \"\" \"d/m/y\" \"r\"", "Error"},
  });
}

// The fraction is dropped, so 45356.9 is still 5 March 2024, and -1 lands two days before day 0.
// "ddd" and "mmm" give short names and quoted text is copied as is. A number outside the calendar
// gives "Error". "ddddd" and "dddddd" use the host locale's short and long formats.
TEST_F(DataStrings, NumToDateFormatsTruncatedDayNumbers) {
  RunCases({
      {"NumToDate \"45356\" \"dd/mm/yyyy\" \"r\"", "05/03/2024"},
      {"NumToDate \"45356.9\" \"yyyy-mm-dd\" \"r\"", "2024-03-05"},
      {"NumToDate \"1\" \"Default\" \"r\"", "31/12/1899"},
      {"NumToDate \"-1\" \"d/m/yy\" \"r\"", "29/12/99"},
      {"NumToDate \"45356\" \"ddd d mmm yyyy\" \"r\"", "Tue 5 Mar 2024"},
      {"NumToDate \"45356\" \"'Le' d\" \"r\"", "Le 5"},
      {"NumToDate \"99999999\" \"d/m/y\" \"r\"", "Error"},
  });
  // Changing host.locale between RunCases calls changes the names and both formats for the
  // commands that follow.
  host.locale = ScriptLocaleFor("fr_FR.UTF-8");
  RunCases({
      {"NumToDate \"45356\" \"dddddd\" \"r\"", "mardi 5 mars 2024"},
      {"NumToDate \"45323\" \"dddd d mmmm\" \"r\"", "jeudi 1 f\xE9vrier"},
      {"NumToDate \"45509\" \"ddddd\" \"r\"", "05/08/2024"},
      {"NumToDate \"45509\" \"mmmm\" \"r\"", "ao\xFBt"},
  });
  // Under this locale "Default" reads the month first, so 3/5/2024 is again 45356.
  host.locale = ScriptLocaleFor("en_US");
  RunCases({
      {"NumToDate \"45356\" \"ddddd\" \"r\"", "3/5/2024"},
      {"NumToDate \"45356\" \"dddddd\" \"r\"", "Tuesday, March 5, 2024"},
      {"DateToNum \"3/5/2024\" \"Default\" \"r\"", "45356"},
  });
}

// Walks every day from 1/1/1 to 31/12/9999 with its own y/m/day counters, checks DayNumberToDate
// against them, and checks that one day beyond either end is rejected.
TEST(DayNumbers, EveryDayOfTheCalendarRoundTrips) {
  EXPECT_EQ(DateToDayNumber(1899, 12, 30), 0);
  // 1 March 1900 is 61: 1 January is day 2, then 31 January days and 28 February days follow, so
  // 1900 has no 29 February.
  EXPECT_EQ(DateToDayNumber(1900, 3, 1), 61);
  ScriptDateTime d;
  long long first = DateToDayNumber(1, 1, 1), last = DateToDayNumber(9999, 12, 31);
  EXPECT_FALSE(DayNumberToDate(first - 1, d));
  EXPECT_FALSE(DayNumberToDate(last + 1, d));
  int y = 1, m = 1, day = 1;
  for (long long n = first; n <= last; ++n) {
    ASSERT_TRUE(DayNumberToDate(n, d));
    ASSERT_TRUE(d.year == y && d.month == m && d.day == day) << n;
    if (++day > DaysInMonth(y, m)) {
      day = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
}

// The name arrays are 0-based, with Sunday first in dayNames. Locale codes with "_" or "-" and
// with an encoding suffix are recognised, while one without its own table, such as de_DE, or a
// name that is not a locale code, falls back to the default ScriptLocale.
TEST(DayNumbers, LocaleNames) {
  ScriptLocale fr = ScriptLocaleFor("fr_FR.UTF-8"), ca = ScriptLocaleFor("fr-CA"), us = ScriptLocaleFor("en_US"),
               gb = ScriptLocaleFor("en_GB.UTF-8"), other = ScriptLocaleFor("de_DE");
  EXPECT_EQ(fr.monthNames[11], "d\xE9" "cembre");
  EXPECT_EQ(fr.dayNames[0], "dimanche");
  EXPECT_EQ(fr.shortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(ca.shortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(us.shortDateFormat, "m/d/yyyy");
  EXPECT_EQ(gb.longDateFormat, "dd mmmm yyyy");
  EXPECT_EQ(gb.monthNames[0], "January");
  EXPECT_EQ(other.shortDateFormat, ScriptLocale{}.shortDateFormat);
  EXPECT_EQ(ScriptLocaleFor("french").shortDateFormat, ScriptLocale{}.shortDateFormat);
}
