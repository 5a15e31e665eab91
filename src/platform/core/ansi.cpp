/*
 * Converts between cp1252 bytes and Unicode (UTF-8 and UTF-16), and does case mapping and
 * case-insensitive comparison through the ansi_detail::kCase tables. Bytes 0x80 to 0x9F are looked
 * up in kHigh, and every other byte equals its code point. The Unicode-to-byte direction searches
 * kHigh in reverse. Malformed input and characters with no cp1252 byte come out as '?', one per
 * character.
 */
#include "platform/core/ansi.h"

#include <array>

namespace ludora {
namespace {

// kHigh[i] is the code point of byte 0x80 + i.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const ansi_detail::CaseTables& Tables() { return ansi_detail::kCase; }

// Writes at most three bytes. That is enough here because AnsiToCodePoint never returns a value
// above 0xFFFF.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char32_t AnsiToCodePoint(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
  return c;
}

bool CodePointToAnsi(char32_t cp, unsigned char& out) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out = static_cast<unsigned char>(cp);
    return true;
  }
  // A linear search over the 32 entries. A code point below 0xA0 that is not in the table is
  // rejected.
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == cp) {
      out = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 8);
  for (unsigned char c : ansi) AppendUtf8(out, AnsiToCodePoint(c));
  return out;
}

std::string Utf8ToAnsi(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { out += '?'; ++i; continue; }
    // A sequence cut off by the end of the text, such as a final lone 0xC3, gives '?' and moves on
    // by one byte.
    if (i + extra >= s.size()) {  // cut short at the end of the text
      out += '?';
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Only the lead byte is replaced. Decoding then resumes at the next byte, so a stray byte
    // after a bad lead is read on its own.
    if (!ok) { out += '?'; ++i; continue; }
    i += extra + 1;
    unsigned char b;
    // A valid character with no cp1252 byte, such as a four-byte sequence, becomes a single '?'.
    out += CodePointToAnsi(cp, b) ? static_cast<char>(b) : '?';
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (unsigned char c : ansi) out += static_cast<char16_t>(AnsiToCodePoint(c));
  return out;
}

std::string Utf16ToAnsi(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t u = s[i];
    // A high surrogate also consumes the unit after it, and the two yield one '?'. A lone
    // surrogate gives '?' as well.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size()) ++i;  // a surrogate pair: no cp1252 byte
    unsigned char b;
    out += (u < 0xD800 || u > 0xDFFF) && CodePointToAnsi(u, b) ? static_cast<char>(b) : '?';
  }
  return out;
}


std::string AnsiUpperCase(std::string_view s) {
  const auto& t = Tables().upper;
  std::string out(s);
  // A byte-for-byte table lookup, so the length never changes.
  for (char& c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
  return out;
}

std::string AnsiLowerCase(std::string_view s) {
  const auto& t = Tables().lower;
  std::string out(s);
  for (char& c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
  return out;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  const auto& t = Tables().upper;
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Compares the upper-cased bytes as numbers.
    int x = t[static_cast<unsigned char>(a[i])], y = t[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "abc" against "ABCD" gives
  // -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool AnsiStartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && AnsiSameText(prefix, s.substr(0, prefix.size()));
}

std::size_t AnsiFindText(std::string_view hay, std::string_view needle, std::size_t from) {
  // An empty needle is found at from, as long as from is not past the end.
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i)
    if (AnsiSameText(hay.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

// Trims every byte up to ' ', control characters included. Bytes from 0x80 up, such as 0xA0, are
// kept.
std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

}  // namespace ludora
