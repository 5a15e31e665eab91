#include "script/mathparser.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/ansi.h"

namespace ludora {

namespace {

char gSeparator = '.';
char gLocaleSeparator = '.';
std::string gCurrency = "$";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits of |v| rounded to `sig` significant digits, trailing zeros removed; exp10 is
// the power of ten of the first digit. v must be finite and non-zero.
void Decompose(long double v, int sig, std::string& digits, int& exp10) {
  char buf[96];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, sig - 1);
  *r.ptr = 0;
  digits.clear();
  char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (IsDigit(*p)) digits += *p;
  exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string Scientific(bool neg, const std::string& d, int e) {
  std::string s;
  if (neg) s += '-';
  s += d[0];
  if (d.size() > 1) {
    s += gSeparator;
    s.append(d, 1, std::string::npos);
  }
  s += 'E';
  if (e < 0) s += '-';
  s += std::to_string(e < 0 ? -e : e);
  return s;
}

constexpr long double kPow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L, 1e9L,
                                  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L};

// The integer v when it is one that a long long holds (|v| < 2^53, so that the double in
// between is exact): the conversions then need no change of the x87 rounding mode.
bool SmallInteger(long double v, long long& out) {
  double d = static_cast<double>(v);
  if (!(d == v && std::fabs(d) < 9007199254740992.0)) return false;
  out = static_cast<long long>(d);
  return static_cast<double>(out) == d;
}

// Digits with at most one "." from p on, at(p) giving each character, up to end or the first
// other character (p is left there): the value of the digits without the point, in v, and how
// many digits follow the point (-1: no point). Returns the number of digits; the reading stops
// once there are more than 18 (what v holds exactly).
template <class At>
int ScanDecimal(const At& at, std::size_t& p, std::size_t end, unsigned long long& v, int& fracDigits) {
  int digits = 0;
  v = 0;
  fracDigits = -1;
  for (; p < end; ++p) {
    const char c = at(p);
    if (IsDigit(c)) {
      if (++digits > 18) break;
      v = v * 10 + static_cast<unsigned>(c - '0');
      if (fracDigits >= 0) ++fracDigits;
    } else if (c == '.' && fracDigits < 0) {
      fracDigits = 0;
    } else {
      break;
    }
  }
  return digits;
}

// Digits with an optional "." (and an optional leading "-") convert exactly through integers
// when short enough; everything else goes through from_chars.
bool ToLongDouble(std::string_view s, long double& out) {
  std::size_t i = 0, n = s.size();
  bool neg = n > 0 && s[0] == '-';
  if (neg) ++i;
  if (n - i > 0 && n - i <= 18) {
    unsigned long long v = 0;
    int fracDigits = -1;
    std::size_t k = i;
    ScanDecimal([s](std::size_t j) { return s[j]; }, k, n, v, fracDigits);
    if (k == n && (k > i + 1 || fracDigits < 0)) {
      long double r = static_cast<long double>(v);
      if (fracDigits > 0) r /= kPow10[fracDigits];
      out = neg ? -r : r;
      return true;
    }
  }
  auto r = std::from_chars(s.data(), s.data() + n, out);
  return r.ec == std::errc() && r.ptr == s.data() + n;
}

}  // namespace

char DecimalSeparator() { return gSeparator; }
void SetDecimalSeparator(char c) { gSeparator = c ? c : gLocaleSeparator; }
char LocaleDecimalSeparator() { return gLocaleSeparator; }
void SetLocaleDecimalSeparator(char c) { gLocaleSeparator = c ? c : '.'; }
const std::string& LocaleCurrencyString() { return gCurrency; }
void SetLocaleCurrencyString(std::string_view s) { gCurrency = std::string(s); }

std::string FormatGeneral(long double v) {
  if (v == 0) return "0";
  long long whole = 0;
  bool integral = SmallInteger(v, whole);
  if (!integral && std::fabs(v) < 1e18L && v == std::trunc(v)) {
    integral = true;
    whole = static_cast<long long>(v);
  }
  if (integral) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, whole);
    return std::string(buf, r.ptr);
  }
  std::string d;
  int e;
  Decompose(v, 18, d, e);
  bool neg = v < 0;
  if (e >= 18 || e < -5) return Scientific(neg, d, e);
  std::string s;
  if (neg) s += '-';
  if (e >= 0) {
    for (int i = 0; i <= e; ++i) s += i < static_cast<int>(d.size()) ? d[i] : '0';
    if (static_cast<int>(d.size()) > e + 1) {
      s += gSeparator;
      s.append(d, e + 1, std::string::npos);
    }
  } else {
    s += '0';
    s += gSeparator;
    s.append(static_cast<std::size_t>(-e - 1), '0');
    s += d;
  }
  return s;
}

std::string FormatFixed(long double v, int decimals) {
  if (decimals > 18) decimals = 18;
  std::string d;
  int e = 0;
  if (v != 0) {
    Decompose(v, 18, d, e);
    if (e >= 18) return Scientific(v < 0, d, e);
  }
  // Round the digit string half away from zero at 10^-decimals.
  int keep = v == 0 ? 0 : e + 1 + decimals;
  if (keep < 0 || v == 0) {
    d.clear();
    keep = 0;
  } else if (keep < static_cast<int>(d.size())) {
    bool up = d[keep] >= '5';
    d.resize(keep);
    if (up) {
      int i = keep - 1;
      for (; i >= 0; --i) {
        if (d[i] == '9') d[i] = '0';
        else { ++d[i]; break; }
      }
      if (i < 0) {
        d.insert(d.begin(), '1');
        ++e;
      }
    }
  }
  bool allZero = d.find_first_not_of('0') == std::string::npos;
  std::string s;
  if (v < 0 && !allZero) s += '-';
  // Integer part: digits at powers e..0.
  if (d.empty() || e < 0) s += '0';
  else
    for (int i = 0; i <= e; ++i) s += i < static_cast<int>(d.size()) ? d[i] : '0';
  if (decimals > 0) {
    s += gSeparator;
    for (int k = 1; k <= decimals; ++k) {
      int idx = e + k;  // digit at power -k
      s += (!d.empty() && idx >= 0 && idx < static_cast<int>(d.size())) ? d[idx] : '0';
    }
  }
  return s;
}

bool IsPlainNumber(std::string_view t) {
  if (t.empty()) return false;
  auto sep = [](char c) { return c == gSeparator || (gSeparator != '.' && c == '.'); };
  char c = t[0];
  if (!(c == '-' || c == ' ' || IsDigit(c) || sep(c))) return false;
  for (std::size_t i = 1; i < t.size(); ++i)
    if (!(t[i] == ' ' || IsDigit(t[i]) || sep(t[i]))) return false;
  return true;
}

bool TextToFloat(std::string_view t, long double& out) {
  t = TrimView(t);
  // The shape is checked first, so that a long text that is no number is never copied.
  std::size_t i = 0, dot = std::string_view::npos, exp = std::string_view::npos;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false;
  while (i < t.size() && IsDigit(t[i])) { ++i; digits = true; }
  if (i < t.size() && (t[i] == gSeparator || t[i] == '.')) {
    dot = i++;
    while (i < t.size() && IsDigit(t[i])) { ++i; digits = true; }
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    exp = i++;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool ed = false;
    while (i < t.size() && IsDigit(t[i])) { ++i; ed = true; }
    if (!ed) return false;
  }
  if (i != t.size()) return false;
  // A copy with "." and "e" for from_chars: on the stack unless long.
  char small[64];
  std::string large;
  char* s = small;
  if (t.size() > sizeof small) {
    large.assign(t);
    s = large.data();
  } else {
    std::memcpy(small, t.data(), t.size());
  }
  if (dot != std::string_view::npos) s[dot] = '.';
  if (exp != std::string_view::npos) s[exp] = 'e';
  std::string_view number(s, t.size());
  if (number[0] == '+') number.remove_prefix(1);
  long double v = 0;
  if (!ToLongDouble(number, v)) return false;
  out = v;
  return true;
}

bool TextToInt(std::string_view t, int& out) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (!IsDigit(t[i])) return false;
    v = v * 10 + (t[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  out = static_cast<int>(v);
  return true;
}

int TextToIntDef(std::string_view t, int def) {
  int v;
  return TextToInt(t, v) ? v : def;
}

int TruncatedNumber(std::string_view t) {
  long double v;
  if (!TextToFloat(t, v)) return 0;
  // Truncated through an exact double when there is one (no change of the x87 rounding mode).
  if (double d = static_cast<double>(v); d == v && std::fabs(d) < 9007199254740992.0)
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(d), INT_MIN, INT_MAX));
  v = std::trunc(v);
  if (v > 2147483647.0L) return 2147483647;
  if (v < -2147483648.0L) return -2147483647 - 1;
  return static_cast<int>(v);
}

bool IsComparisonOperator(std::string_view op) {
  return op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

bool CompareOperands(std::string_view a, std::string_view b, std::string_view op, bool numericAllowed, bool upperA,
                     bool upperB) {
  int c;
  long double x, y;
  if (numericAllowed && !a.empty() && !b.empty() && TextToFloat(a, x) && TextToFloat(b, y)) {
    double dx = static_cast<double>(x), dy = static_cast<double>(y);
    c = dx < dy ? -1 : (dx > dy ? 1 : 0);
  } else if (!upperA && !upperB) {
    c = a.compare(b);
  } else {
    // Bytes compared unsigned, the folded sides in upper case, without copying either side.
    c = 0;
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n && c == 0; ++i) {
      unsigned char p = static_cast<unsigned char>(a[i]), q = static_cast<unsigned char>(b[i]);
      if (upperA) p = AnsiUpperChar(p);
      if (upperB) q = AnsiUpperChar(q);
      if (p != q) c = p < q ? -1 : 1;
    }
    if (c == 0 && a.size() != b.size()) c = a.size() < b.size() ? -1 : 1;
  }
  if (op == "=") return c == 0;
  if (op == "<>") return c != 0;
  if (op == "<") return c < 0;
  if (op == ">") return c > 0;
  if (op == "<=") return c <= 0;
  if (op == ">=") return c >= 0;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Expression evaluation: a shift-reduce parser over a stack of at most 20 entries. The first
// fault met, reading from left to right, decides the answer; no exceptions, so that the many
// texts that are no expression cost no more than the look at their first token.

namespace {

enum Tok { kNum, kPlus, kMinus, kTimes, kDivide, kPower, kModulo, kOpen, kClose, kFunc, kEnd, kBad, kOverflow };
enum Fn { fAbs, fAtan, fCos, fExp, fLn, fRound, fSin, fSqrt, fSqr, fTrunc, fFrac };
constexpr const char* kFnNames[] = {"ABS", "ATAN", "COS", "EXP", "LN", "ROUND", "SIN", "SQRT", "SQR", "TRUNC", "FRAC"};

// kMath: the value cannot be computed (division by zero, overflow, a function outside its
// domain); kSyntax: the text is no expression.
enum class Fault : std::uint8_t { kNone, kMath, kSyntax };

// Reads the text as the evaluator sees it, without copying it: upper case, the decimal
// separator as ".", and a "0" in front when zero is set (a leading "+").
class Lexer {
 public:
  Lexer(std::string_view s, bool zero) : s_(s), zero_(zero) {}
  // kOverflow: a number too large for the evaluator.
  Tok Next(long double& num, int& fn) {
    while (pos_ < size() && IsBlank(At(pos_))) ++pos_;
    if (pos_ >= size()) return kEnd;
    char c = At(pos_);
    switch (c) {
      case '+': ++pos_; return kPlus;
      case '-': ++pos_; return kMinus;
      case '*': ++pos_; return kTimes;
      case '/': ++pos_; return kDivide;
      case '^': ++pos_; return kPower;
      case '&': ++pos_; return kModulo;
      case '(': ++pos_; return kOpen;
      case ')': ++pos_; return kClose;
      default: break;
    }
    if (IsDigit(c) || c == '.') {
      if (c == '.' && (pos_ + 1 >= size() || !IsDigit(At(pos_ + 1)))) return kBad;
      if (ReadShortNumber(num)) return kNum;
      std::string& t = number_;
      t.assign(c == '.' ? "0" : "");
      bool dot = false;
      while (pos_ < size() && (IsDigit(At(pos_)) || (At(pos_) == '.' && !dot))) {
        if (At(pos_) == '.') dot = true;
        t += At(pos_++);
      }
      if (pos_ < size() && At(pos_) == 'E') {
        std::size_t p = pos_ + 1;
        std::size_t mark = t.size();
        t += 'e';
        if (p < size() && (At(p) == '+' || At(p) == '-')) t += At(p++);
        int n = 0;
        while (p < size() && IsDigit(At(p)) && n < 4) { t += At(p++); ++n; }
        if (n > 0) pos_ = p;
        else t.resize(mark);
      }
      if (t.back() == '.') t.pop_back();
      if (!ToLongDouble(t, num) || !std::isfinite(num)) return kOverflow;
      return kNum;
    }
    if (c >= 'A' && c <= 'Z') {
      // Names are tried as prefixes in list order; each match is removed and the scan goes on
      // with the following names, so the last match decides (SQRT( is SQRT, SQR( is SQR).
      fn = -1;
      for (int i = 0; i < 11; ++i) {
        std::size_t n = std::strlen(kFnNames[i]);
        bool match = pos_ + n <= size();
        for (std::size_t k = 0; match && k < n; ++k) match = At(pos_ + k) == kFnNames[i][k];
        if (match) {
          pos_ += n;
          fn = i;
        }
      }
      return fn >= 0 ? kFunc : kBad;
    }
    return kBad;
  }

 private:
  // The number at the position when it has no exponent and at most 18 characters (a leading
  // "." counting as "0."; a trailing "." dropped): read as ToLongDouble reads such a text,
  // without building it. False, with the position unchanged, for any other number.
  bool ReadShortNumber(long double& num) {
    std::size_t p = pos_;
    unsigned long long v = 0;
    int fracDigits = -1;
    std::size_t length = At(p) == '.' ? 1 : 0;  // the "0" in front of a leading "."
    length += static_cast<std::size_t>(ScanDecimal([this](std::size_t j) { return At(j); }, p, size(), v, fracDigits));
    if (length > 18) return false;
    if (fracDigits > 0 && ++length > 18) return false;  // the "." itself
    if (p < size() && At(p) == 'E') {
      std::size_t e = p + 1;
      if (e < size() && (At(e) == '+' || At(e) == '-')) ++e;
      if (e < size() && IsDigit(At(e))) return false;  // an exponent
    }
    long double r = static_cast<long double>(v);
    if (fracDigits > 0) r /= kPow10[fracDigits];
    num = r;
    pos_ = p;
    return true;
  }

  std::size_t size() const { return s_.size() + (zero_ ? 1 : 0); }
  char At(std::size_t i) const {
    if (zero_) {
      if (i == 0) return '0';
      --i;
    }
    char c = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(s_[i])));
    return c == gSeparator ? '.' : c;
  }
  std::string_view s_;
  bool zero_;
  std::size_t pos_ = 0;
  std::string number_;  // the digits of the number being read
};

// A finite result, or a math fault.
bool Finite(long double v, long double& out) {
  out = v;
  return std::isfinite(v);
}

bool Power(long double base, long double ex, long double& out) {
  if (ex == 0) return Finite(1, out);
  if (base == 0 && ex > 0) return Finite(0, out);
  if (ex == std::trunc(ex) && std::fabs(ex) <= 2147483647.0L) {
    long long n = static_cast<long long>(std::fabs(ex));
    long double r = 1, b = base;
    while (n) {
      if (n & 1) r *= b;
      b *= b;
      n >>= 1;
    }
    if (ex < 0) {
      if (r == 0) return false;
      r = 1 / r;
    }
    return Finite(r, out);
  }
  if (base <= 0) return false;
  return Finite(std::exp(ex * std::log(base)), out);
}

bool Apply(int fn, long double x, long double& out) {
  switch (fn) {
    case fAbs: return Finite(std::fabs(x), out);
    case fAtan: return Finite(std::atan(x), out);
    case fCos: return Finite(std::fabs(x) >= 9.2233720368547758e18L ? 0 : std::cos(x), out);
    case fSin: return Finite(std::fabs(x) >= 9.2233720368547758e18L ? 0 : std::sin(x), out);
    case fExp: return Finite(std::exp(x), out);
    case fLn: return x > 0 && Finite(std::log(x), out);
    case fRound: return Finite(std::nearbyint(x), out);
    case fSqrt: return x >= 0 && Finite(std::sqrt(x), out);
    case fSqr: return Finite(x * x, out);
    case fTrunc: return Finite(std::trunc(x), out);
    case fFrac: return Finite(x - std::trunc(x), out);
  }
  return Finite(x, out);
}

int Prec(Tok t) {
  switch (t) {
    case kPlus: case kMinus: return 1;
    case kTimes: case kDivide: case kModulo: return 2;
    case kPower: return 3;
    default: return 0;
  }
}

struct Entry {
  enum Kind : std::uint8_t { Value, Op, Neg, Open, Func } kind;
  Tok op;
  int fn;
  long double v;
};

class Parser {
 public:
  Fault Run(std::string_view text, bool leadingPlus, long double& result) {
    Lexer lex(text, leadingPlus);
    bool wantOperand = true;
    for (;;) {
      long double num = 0;
      int fn = 0;
      Tok t = lex.Next(num, fn);
      if (t == kOverflow) return Fault::kMath;
      if (wantOperand) {
        switch (t) {
          case kNum:
            if (!PushValue(num)) return Fault::kSyntax;
            wantOperand = false;
            break;
          case kMinus:
            if (n_ > 0 && st_[n_ - 1].kind == Entry::Neg) return Fault::kSyntax;
            if (!Push(Entry::Neg)) return Fault::kSyntax;
            break;
          case kOpen:
            if (!Push(Entry::Open)) return Fault::kSyntax;
            break;
          case kFunc:
            if (!Push(Entry::Func, kEnd, fn)) return Fault::kSyntax;
            t = lex.Next(num, fn);
            if (t == kOverflow) return Fault::kMath;
            if (t != kOpen || !Push(Entry::Open)) return Fault::kSyntax;
            break;
          default: return Fault::kSyntax;
        }
        continue;
      }
      switch (t) {
        case kPlus: case kMinus: case kTimes: case kDivide: case kModulo: case kPower:
          if (!ReduceFor(Prec(t), t == kPower)) return Fault::kMath;
          if (!Push(Entry::Op, t)) return Fault::kSyntax;
          wantOperand = true;
          break;
        case kClose: {
          if (!ReduceFor(0, false)) return Fault::kMath;
          if (n_ < 2 || st_[n_ - 2].kind != Entry::Open) return Fault::kSyntax;
          long double v = st_[n_ - 1].v;
          n_ -= 2;
          if (n_ > 0 && st_[n_ - 1].kind == Entry::Func) {
            if (!Apply(st_[n_ - 1].fn, v, v)) return Fault::kMath;
            --n_;
          }
          if (!PushValue(v)) return Fault::kSyntax;
          break;
        }
        case kEnd:
          if (!ReduceFor(0, false)) return Fault::kMath;
          if (n_ != 1 || st_[0].kind != Entry::Value) return Fault::kSyntax;
          result = st_[0].v;
          return Fault::kNone;
        default: return Fault::kSyntax;
      }
    }
  }

 private:
  static constexpr int kMax = 20;
  // False when the stack is full.
  bool Push(Entry::Kind kind, Tok op = kEnd, int fn = 0, long double v = 0) {
    if (n_ >= kMax) return false;
    st_[n_++] = Entry{kind, op, fn, v};
    return true;
  }
  // A complete operand: a unary minus right before it applies at once (it binds tighter than ^).
  bool PushValue(long double v) {
    if (n_ > 0 && st_[n_ - 1].kind == Entry::Neg) {
      --n_;
      v = -v;
    }
    return Push(Entry::Value, kEnd, 0, v);
  }
  // Reduces "value op value" at the top while op binds at least as tightly as an operator of
  // precedence p (strictly tighter for the right-associative "^"); false on a math fault.
  bool ReduceFor(int p, bool rightAssoc) {
    while (n_ >= 3 && st_[n_ - 1].kind == Entry::Value && st_[n_ - 2].kind == Entry::Op &&
           st_[n_ - 3].kind == Entry::Value) {
      Tok op = st_[n_ - 2].op;
      int q = Prec(op);
      if (q < p || (q == p && rightAssoc)) break;
      long double a = st_[n_ - 3].v, b = st_[n_ - 1].v, r = 0;
      bool ok = true;
      switch (op) {
        case kPlus: ok = Finite(a + b, r); break;
        case kMinus: ok = Finite(a - b, r); break;
        case kTimes: ok = Finite(a * b, r); break;
        case kDivide: ok = b != 0 && Finite(a / b, r); break;
        case kModulo: {
          long double x = std::trunc(a), y = std::trunc(b);
          ok = y != 0 && Finite(std::fmod(x, y), r);
          break;
        }
        case kPower: ok = Power(a, b, r); break;
        default: break;
      }
      if (!ok) return false;
      n_ -= 2;
      st_[n_ - 1].v = r;
    }
    return true;
  }

  Entry st_[kMax];  // only the first n_ are set
  int n_ = 0;
};

class RoundingGuard {
 public:
  RoundingGuard() : saved_(std::fegetround()) {
    if (saved_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  }
  ~RoundingGuard() {
    if (saved_ != FE_TONEAREST) std::fesetround(saved_);
  }

 private:
  int saved_;
};

void EraseAll(std::string& s, std::string_view what) {
  if (what.empty()) return;
  std::size_t p;
  while ((p = s.find(what)) != std::string::npos) s.erase(p, what.size());
}

}  // namespace

ExpressionResult EvaluateExpression(std::string_view text, int decimals, bool removeCurrency) {
  // The text is read as it is; only a text holding a currency is copied, without its currency.
  bool leadingPlus = !text.empty() && text[0] == '+';
  std::string withoutCurrency;
  if (removeCurrency) {
    const std::string_view symbols[] = {gCurrency, "$", "\xA3", "\xA5", "\xA2", "\x80"};
    bool any = false;
    for (std::string_view sym : symbols) any = any || (!sym.empty() && AnsiFindText(text, sym) != std::string_view::npos);
    if (any) {
      withoutCurrency = AnsiUpperCase(text);
      for (std::string_view sym : symbols) EraseAll(withoutCurrency, AnsiUpperCase(sym));
      text = withoutCurrency;
    }
  }
  RoundingGuard guard;
  ExpressionResult r;
  long double v = 0;
  switch (Parser().Run(text, leadingPlus, v)) {
    case Fault::kNone: r.text = decimals < 0 ? FormatGeneral(v) : FormatFixed(v, decimals); break;
    case Fault::kMath: r.text = "Error"; break;
    case Fault::kSyntax:
      r.text = "Error";
      r.syntaxError = true;
      break;
  }
  return r;
}

}  // namespace ludora
