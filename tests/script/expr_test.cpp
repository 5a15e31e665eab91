#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>

#include "common/test_util.h"
#include "script/mathparser.h"

using namespace ludora;

namespace {

struct SeparatorGuard {
  explicit SeparatorGuard(char c) { SetDecimalSeparator(c); }
  ~SeparatorGuard() { SetDecimalSeparator('.'); }
};

struct Case {
  const char* expr;
  int decimals;
  const char* result;
  bool syntax;
};

}  // namespace

TEST(Expression, ValuesPrecedenceAndErrors) {
  SeparatorGuard g('.');
  const Case cases[] = {
      {"10/4", 2, "2.50", false},       {"10/4", -1, "2.5", false},     {"7&3", -1, "1", false},
      {"-7&3", -1, "-1", false},        {"7&0", -1, "Error", false},    {"2^3^2", -1, "512", false},
      {"-2^2", -1, "4", false},         {"2^-2", -1, "0.25", false},    {"2*-3", -1, "-6", false},
      {"2--3", -1, "5", false},         {"2---3", -1, "Error", true},   {"--3", -1, "Error", true},
      {"SQRT(-1)", -1, "Error", false}, {"LN(0)", -1, "Error", false},  {"ABS-1", -1, "Error", true},
      {"5-", -1, "Error", true},        {"1+2*3", -1, "7", false},      {"(1+2)*3", -1, "9", false},
      {"10-4-3", -1, "3", false},       {"16/4/2", -1, "2", false},     {"+5", -1, "5", false},
      {"1/0", -1, "Error", false},      {"sqrt(16)", -1, "4", false},   {"SQR(3)", -1, "9", false},
      {"abs(-2.5)", -1, "2.5", false},  {"ROUND(2.5)", -1, "2", false}, {"ROUND(3.5)", -1, "4", false},
      {"TRUNC(-2.7)", -1, "-2", false}, {"FRAC(2.25)", -1, "0.25", false}, {"EXP(0)", -1, "1", false},
      {".5*2", -1, "1", false},         {".", -1, "Error", true},       {"1E3+1", -1, "1001", false},
      {"2.5E-3", -1, "0.0025", false},  {"x+1", -1, "Error", true},     {"(1+2", -1, "Error", true},
      {"1+2)", -1, "Error", true},      {"", -1, "Error", true},        {"(-8)^(1/3)", -1, "Error", false},
      {"0^0", -1, "1", false},          {"0^2", -1, "0", false},        {"0^-1", -1, "Error", false},
      {"1/3", -1, "0.333333333333333333", false}, {"10^20", -1, "1E20", false},
      {"1/100000", -1, "0.00001", false},         {"1/1000000", -1, "1E-6", false},
      {"2/3", 4, "0.6667", false},      {"1/8", 2, "0.13", false},      {"-1/8", 2, "-0.13", false},
      {"-0.001", 2, "0.00", false},     {"99.995", 2, "100.00", false}, {"5", 0, "5", false},
      {"$5+1", -1, "Error", true},      {"1E99999", -1, "Error", false},
      // Numbers read directly (up to 18 characters, no exponent) and through the long way.
      {"5.+1", -1, "6", false},         {".25*4", -1, "1", false},      {"2.5E1", -1, "25", false},
      {"1E", -1, "Error", true},        {"1E+", -1, "Error", true},     {"123456789012345678-1", -1, "123456789012345677", false},
      {"12345678901234567.5*2", -1, "24691357802469135", false},    {"1000000000000000000/10", -1, "100000000000000000", false},
      {"9007199254740993+0", -1, "9007199254740993", false},        {"item12:345", -1, "Error", true},
  };
  for (const auto& c : cases) {
    ExpressionResult r = EvaluateExpression(c.expr, c.decimals, false);
    EXPECT_EQ(r.text, c.result) << c.expr;
    EXPECT_EQ(r.syntaxError, c.syntax) << c.expr;
  }
  // Currency symbols are removed when asked, after the "0" that goes before a leading "+".
  const struct {
    const char* expr;
    const char* result;
  } currencies[] = {
      {"$5+\x80" "1", "6"}, {"+$5", "5"}, {"$+5", "Error"}, {"1$2", "12"}, {"sqrt(1\xA3" "6)", "4"},
  };
  for (const auto& c : currencies) EXPECT_EQ(EvaluateExpression(c.expr, -1, true).text, c.result) << c.expr;
}

TEST(Expression, LongTextsAreReadWithoutCopies) {
  SeparatorGuard g('.');
  // 40 MB of text where only 24 MB more can be had: a copy of it would run out of memory.
  int status = test::RunInBoundedChild(
      [] {
        std::string text(40 << 20, 'a');
        if (!EvaluateExpression(text, -1, true).syntaxError) return 1;
        long double v;
        if (TextToFloat(text, v)) return 2;
        std::string_view view(text);
        if (!CompareOperands(view, view, "=", true, true, true)) return 3;
        // Upper case against the text as it is.
        if (CompareOperands(view, view, "=", true, true, false)) return 4;
        std::fill(text.begin(), text.end() - 1, '7');
        if (TextToFloat(text, v)) return 5;
        return 0;
      },
      64u << 20, 30);
  if (status == -1) GTEST_SKIP() << "no address space limit under the address sanitizer";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Expression, ParserStackIsLimited) {
  // Twenty nested parentheses fill the parser's stack; far more is a syntax error, not a crash.
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  EXPECT_TRUE(EvaluateExpression(deep, -1, false).syntaxError);
  EXPECT_EQ(EvaluateExpression("((((1))))", -1, false).text, "1");
}

TEST(Expression, DecimalSeparatorComma) {
  SeparatorGuard g(',');
  EXPECT_EQ(EvaluateExpression("1,5*2", -1, false).text, "3");
  EXPECT_EQ(EvaluateExpression("1.5*2", -1, false).text, "3");
  EXPECT_EQ(EvaluateExpression("1/4", -1, false).text, "0,25");
  EXPECT_EQ(EvaluateExpression("1/4", 3, false).text, "0,250");
  EXPECT_TRUE(IsPlainNumber("1,5"));
  EXPECT_TRUE(IsPlainNumber("1.5"));
  EXPECT_TRUE(CompareOperands("1,5", "1.50", "=", true));
}

TEST(Expression, TruncatedNumbersAndFormats) {
  SeparatorGuard g('.');
  const struct {
    const char* text;
    int value;
  } truncated[] = {{"2.7", 2}, {"-2.7", -2}, {" 12 ", 12}, {"3000000000", 2147483647}, {"-3000000000", -2147483647 - 1},
                   {"1e20", 2147483647}, {"0.9999999999999999999", 0}, {"abc", 0}, {"-0.5", 0}};
  for (const auto& c : truncated) EXPECT_EQ(TruncatedNumber(c.text), c.value) << c.text;
  EXPECT_EQ(FormatGeneral(-42), "-42");
  EXPECT_EQ(FormatGeneral(1e17L), "100000000000000000");
  EXPECT_EQ(FormatGeneral(2.5L), "2.5");
  EXPECT_EQ(FormatGeneral(1e18L), "1E18");
}

TEST(Expression, PlainNumbers) {
  SeparatorGuard g('.');
  for (const char* s : {"007", "0 7", "-5", " 12", ".5", "1.2.3"}) EXPECT_TRUE(IsPlainNumber(s)) << s;
  for (const char* s : {"", "5-", "+5", "1e5", "a1", "1,5"}) EXPECT_FALSE(IsPlainNumber(s)) << s;
}

TEST(Expression, CompareOperands) {
  SeparatorGuard g('.');
  EXPECT_FALSE(CompareOperands("10", "9", "<", true));  // numbers
  EXPECT_TRUE(CompareOperands("10", "9", "<", false));  // texts
  EXPECT_TRUE(CompareOperands(" 2 ", "2.0", "=", true));
  EXPECT_TRUE(CompareOperands("", "0", "<", true));  // empty: text comparison
  EXPECT_TRUE(CompareOperands("ABC", "ABD", "<=", true));
  EXPECT_TRUE(CompareOperands("\xE9", "z", ">", true));  // bytes, unsigned
  EXPECT_TRUE(CompareOperands("a", "b", "<>", true));
  EXPECT_TRUE(CompareOperands("3", "3", ">=", true));
  EXPECT_FALSE(CompareOperands("3", "3", "=>", true));
  // Sides compared as if in upper case.
  EXPECT_TRUE(CompareOperands("abc", "ABC", "=", true, true, false));
  EXPECT_FALSE(CompareOperands("abc", "ABC", "=", true, false, true));
  EXPECT_TRUE(CompareOperands("\xE9t\xE9", "\xC9T\xC9", "=", true, true, true));
  EXPECT_TRUE(CompareOperands("a", "B", "<", true, true, true));
  EXPECT_FALSE(CompareOperands("a", "B", "<", true));
  EXPECT_TRUE(CompareOperands("ab", "A", ">", true, true, true));
  EXPECT_TRUE(CompareOperands("1e3", "1000", "=", true, true, true));
}
