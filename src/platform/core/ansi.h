// Single-byte Windows-1252 ("ANSI") text: conversion at the edges, case folding, comparison.
//
// Every text the player handles is a std::string of cp1252 bytes. Unicode appears only where
// text leaves the player: widgets (UTF-16) and file names given to the operating system (UTF-8).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ludora {

// cp1252 byte -> Unicode code point. The five bytes that cp1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the same code point, as Windows does.
char32_t AnsiToCodePoint(unsigned char c);
// Unicode code point -> cp1252 byte; false when the code point has no cp1252 byte.
bool CodePointToAnsi(char32_t cp, unsigned char& out);

std::string AnsiToUtf8(std::string_view ansi);
// Invalid UTF-8 bytes and characters outside cp1252 become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view utf16);

// Case mapping of cp1252 letters (accented letters, Œ/œ, Š/š, Ž/ž, Ÿ/ÿ included). The tables are
// made at compile time: the folding below is inlined where keys are hashed and compared.
namespace ansi_detail {
struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  constexpr CaseTables() {
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c) Pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) Pair(c, c + 32);
    Pair(0x8A, 0x9A);  // Š š
    Pair(0x8C, 0x9C);  // Œ œ
    Pair(0x8E, 0x9E);  // Ž ž
    Pair(0x9F, 0xFF);  // Ÿ ÿ
  }
  constexpr void Pair(int up, int low) {
    upper[low] = static_cast<unsigned char>(up);
    lower[up] = static_cast<unsigned char>(low);
  }
};
inline constexpr CaseTables kCase{};
}  // namespace ansi_detail

inline unsigned char AnsiUpperChar(unsigned char c) { return ansi_detail::kCase.upper[c]; }
inline unsigned char AnsiLowerChar(unsigned char c) { return ansi_detail::kCase.lower[c]; }
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Comparison without regard to case (both sides folded to upper case, then compared bytewise).
inline bool AnsiSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && AnsiUpperChar(static_cast<unsigned char>(a[i])) != AnsiUpperChar(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiStartsText(std::string_view prefix, std::string_view s);
// Position of needle in hay without regard to case, or npos.
std::size_t AnsiFindText(std::string_view hay, std::string_view needle, std::size_t from = 0);
inline std::uint64_t AnsiCaseHash(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : s) {
    h ^= AnsiUpperChar(static_cast<unsigned char>(c));
    h *= 1099511628211ull;
  }
  return h;
}

// Hash and equality for unordered containers keyed without regard to case.
struct AnsiCaseHasher {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return static_cast<std::size_t>(AnsiCaseHash(s)); }
};
struct AnsiCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return AnsiSameText(a, b); }
};

// Blank trimming as the original runtime does it: every byte <= ' ' counts as blank.
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);

}  // namespace ludora
