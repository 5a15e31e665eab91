/*
 * Checks the single-byte text helpers and the path helpers: conversion between single-byte text
 * and UTF-8 or UTF-16, question marks for input that cannot convert, and case-insensitive
 * comparison, hashing and search. It also checks splitting, joining and expanding paths written
 * with either separator, and case-insensitive lookup of files on disk. The disk tests work inside
 * a temporary folder, and the full-path test makes it the current folder for a while.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/test_util.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"

using namespace ludora;

TEST(Ansi, RoundTripsEveryByteThroughUtf8AndUtf16) {
  // Byte 0 is left out, so the string holds the 255 non-zero byte values, and each must survive
  // both round trips unchanged.
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(all)), all);
  // Each byte grows to two or three UTF-8 bytes, so 3 bytes come back as 7.
  EXPECT_EQ(AnsiToUtf8("\x80\xE9\x9C"), "\xE2\x82\xAC\xC3\xA9\xC5\x93");  // € é œ
}

TEST(Ansi, UnmappableAndBrokenUtf8BecomeQuestionMarks) {
  // One question mark stands for a whole unconvertible or broken sequence, not one per byte: the
  // three-byte sequence here yields a single ?.
  EXPECT_EQ(Utf8ToAnsi("a\xE4\xB8\xAD" "b"), "a?b");  // a CJK character
  EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");               // cut short
  EXPECT_EQ(Utf8ToAnsi("\xFF" "z"), "?z");
}

TEST(Ansi, CaseFoldingCoversAccentedLetters) {
  // The distance between cases is not constant, so folding is by mapping, not by offset: \xE9
  // moves by 0x20, \x9C by 0x10, \xFF by 0x60, while \xF7 and \xDF stay as they are.
  EXPECT_EQ(AnsiUpperCase("\xE9t\xE9 \x9C\x9A\x9E\xFF \xF7\xDF"), "\xC9T\xC9 \x8C\x8A\x8E\x9F \xF7\xDF");
  EXPECT_EQ(AnsiLowerCase("\xC9T\xC9 \xD7"), "\xE9t\xE9 \xD7");
  EXPECT_TRUE(AnsiSameText("Runtime.PUB", "RUNTIME.pub"));
  EXPECT_TRUE(AnsiSameText("\xC9l\xE8ve", "\xE9L\xC8VE"));
  EXPECT_FALSE(AnsiSameText("abc", "abd"));
  EXPECT_EQ(AnsiCaseHash("Page1"), AnsiCaseHash("PAGE1"));
  EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
  // The index is zero-based and in bytes.
  EXPECT_EQ(AnsiFindText("Hello World", "WORLD"), 6u);
}

TEST(Paths, PartsOfWindowsAndPosixPaths) {
  struct Case { const char* path; const char* name; const char* folder; const char* dir; const char* ext; };
  // Both separators count. ExtractFilePath keeps the last separator and ExtractFileDir drops it,
  // except a lone root "/". Of a run of separators only the last is dropped. The extension comes
  // from the last dot in the name only, so a dot in a folder gives none.
  const Case cases[] = {
      {"C:\\Docs\\Pics\\cat.BMP", "cat.BMP", "C:\\Docs\\Pics\\", "C:\\Docs\\Pics", ".BMP"},
      {"/home/u/a.b/file", "file", "/home/u/a.b/", "/home/u/a.b", ""},
      {"embedded:\\\\\\snd.wav", "snd.wav", "embedded:\\\\\\", "embedded:\\\\", ".wav"},
      {"mixed/sub\\x.tar.gz", "x.tar.gz", "mixed/sub\\", "mixed/sub", ".gz"},
      {"plain", "plain", "", "", ""},
      {"/root.txt", "root.txt", "/", "/", ".txt"},
  };
  for (const auto& c : cases) {
    // One loop runs every case, so each failure is tagged with its path.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFilePath(c.path), c.folder);
    EXPECT_EQ(ExtractFileDir(c.path), c.dir);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
  }
  // A dot in the folder part is never taken as the extension; without one in the name, the new
  // extension is appended.
  EXPECT_EQ(ChangeFileExt("a.b/c.txt", ".dat"), "a.b/c.dat");
  EXPECT_EQ(ChangeFileExt("a.b/c", ".dat"), "a.b/c.dat");
  // Where both sides bring a separator only one is kept.
  EXPECT_EQ(JoinPath("/tmp/", "\\x"), "/tmp/x");
  EXPECT_EQ(ToNativePath("dir\\\xE9t\xE9.txt"), "dir/\xC3\xA9t\xC3\xA9.txt");
}

TEST(Paths, FullPathsFromTheCurrentFolder) {
  test::TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::string here = std::filesystem::current_path().string();  // links resolved
  // Dots are resolved, repeated separators merged, backslashes accepted, .. stops at the root and
  // a trailing separator is kept.
  const std::pair<const char*, std::string> cases[] = {
      {"book.pub", here + "/book.pub"},
      {"./sub\\..\\x/../book.pub", here + "/book.pub"},
      {"/a//b/./c/../d.pub", "/a/b/d.pub"},
      {"/../x", "/x"},
      {"sub/", here + "/sub/"},
  };
  for (const auto& [path, full] : cases) EXPECT_EQ(ExpandFileName(path), FromNativePath(full)) << path;
  // The current folder is shared by the whole process, so it is put back for later tests.
  std::filesystem::current_path(before);
}

TEST(Paths, FindsFilesWithoutRegardToCase) {
  test::TempDir dir;
  // The lookup below differs in case in both the folder and the file name, and builds the name
  // from single-byte text.
  test::WriteFileBytes(dir.file("Sub Dir/\xC3\x89t\xC3\xA9.TXT"), "x");  // Été.TXT in UTF-8
  auto found = FindPathNoCase(dir.path() + "/sub dir/" + ToNativePath("\xE9T\xC9.txt"));
  ASSERT_TRUE(found);
  // The result carries the case as stored on disk, not as asked.
  EXPECT_EQ(*found, dir.file("Sub Dir/\xC3\x89t\xC3\xA9.TXT"));
  EXPECT_FALSE(FindPathNoCase(dir.path() + "/nothing/here"));
  EXPECT_TRUE(DirectoryExistsNative(dir.path()));
  // A folder is not reported as a file.
  EXPECT_FALSE(FileExistsNative(dir.path()));
}
