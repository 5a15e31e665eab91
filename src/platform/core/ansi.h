// Single-byte Windows-1252 ("ANSI") text: conversion at the edges, case folding, comparison.
//
// Every text the player handles is a std::string of cp1252 bytes. Unicode appears only where
// text leaves the player: widgets (UTF-16) and file names given to the operating system (UTF-8).
#pragma once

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

// Case mapping of cp1252 letters (accented letters, Œ/œ, Š/š, Ž/ž, Ÿ/ÿ included).
unsigned char AnsiUpperChar(unsigned char c);
unsigned char AnsiLowerChar(unsigned char c);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Comparison without regard to case (both sides folded to upper case, then compared bytewise).
bool AnsiSameText(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiStartsText(std::string_view prefix, std::string_view s);
// Position of needle in hay without regard to case, or npos.
std::size_t AnsiFindText(std::string_view hay, std::string_view needle, std::size_t from = 0);
std::uint64_t AnsiCaseHash(std::string_view s);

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
