// Numbers as scripts write them: the arithmetic expression language, plain numbers, operand
// comparison and the formatting of results.
#pragma once

#include <string>
#include <string_view>

namespace ludora {

// The process-wide decimal separator ([DecimalSymbol]); every number conversion uses it.
char DecimalSeparator();
void SetDecimalSeparator(char c);
// The locale's separator, which SetDecimalSeparator(0) restores ("." when the locale has none).
char LocaleDecimalSeparator();
void SetLocaleDecimalSeparator(char c);
// The locale's currency text, removed from expressions together with $, £, ¥, ¢ and €.
const std::string& LocaleCurrencyString();
void SetLocaleCurrencyString(std::string_view s);

struct ExpressionResult {
  std::string text;          // the formatted value, or "Error"
  bool syntaxError = false;  // set for syntax errors only; math errors just give "Error"
};

// decimals < 0: general format with 18 significant digits; else fixed with that many decimals.
ExpressionResult EvaluateExpression(std::string_view text, int decimals, bool removeCurrency);

// "-", blank, digit or separator first; then only blanks, digits or separators.
bool IsPlainNumber(std::string_view text);

// Reads a number the way the player reads numeric texts: blanks around it allowed, the decimal
// separator (and "." too), optional exponent. False when the text is not a number.
bool TextToFloat(std::string_view text, long double& out);
// Strict 32-bit integer (optional blanks in front, optional sign, decimal digits).
bool TextToInt(std::string_view text, int& out);
int TextToIntDef(std::string_view text, int def);
// A number truncated toward zero, 0 when the text is not a number (clamped to the int range).
int TruncatedNumber(std::string_view text);

// General format, 18 significant digits, with the decimal separator.
std::string FormatGeneral(long double v);
// Fixed format with the given decimals (scientific from 1E18 up), with the decimal separator.
std::string FormatFixed(long double v, int decimals);

// Operand comparison of If and While; op is one of "=", "<>", "<", ">", "<=", ">=".
// Returns false for any other operator (the caller checks the operator first). Texts are
// compared byte by byte; upperA and upperB compare that side as if it were in upper case.
bool CompareOperands(std::string_view a, std::string_view b, std::string_view op, bool numericAllowed,
                     bool upperA = false, bool upperB = false);
bool IsComparisonOperator(std::string_view op);

}  // namespace ludora
