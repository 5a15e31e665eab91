#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/test_util.h"
#include "platform/core/replace_file.h"

using namespace ludora;

namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(ReplaceFile, ReplacesWholeKeepsNothingBehindAndNeverTakesOverWithNoReplace) {
  test::TempDir dir;
  std::string f = dir.file("f.txt");
  mode_t mask = ::umask(022);
  EXPECT_EQ(ReplaceFileContents(f, "new", std::nullopt, true), 0);
  ::umask(mask);
  EXPECT_EQ(test::ReadFileBytes(f), "new");
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // as a file created in place
  // An existing file, a link that points nowhere and a folder are left alone with noReplace.
  ::symlink("nowhere", dir.file("dangling").c_str());
  std::filesystem::create_directory(dir.file("folder"));
  for (const char* name : {"f.txt", "dangling", "folder"}) {
    SCOPED_TRACE(name);
    ReplaceStage stage;
    EXPECT_EQ(ReplaceFileContents(dir.file(name), "other", std::nullopt, true, &stage), EEXIST);
    EXPECT_EQ(stage, ReplaceStage::Commit);
  }
  EXPECT_EQ(test::ReadFileBytes(f), "new");
  // Replacing: the given mode; a folder that does not exist fails when creating.
  EXPECT_EQ(ReplaceFileContents(f, "newer", 0600), 0);
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(test::ReadFileBytes(f), "newer");
  ReplaceStage stage;
  EXPECT_EQ(ReplaceFileContents(dir.file("no/f.txt"), "x", std::nullopt, false, &stage), ENOENT);
  EXPECT_EQ(stage, ReplaceStage::Create);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dangling", "f.txt", "folder"}));
  // A link is followed to its end; a plain name stays as it is.
  ::symlink("f.txt", dir.file("l1").c_str());
  ::symlink(dir.file("l1").c_str(), dir.file("l2").c_str());
  EXPECT_EQ(LinkTarget(dir.file("l2")), std::filesystem::canonical(f).string());
  EXPECT_EQ(LinkTarget(dir.file("dangling")), dir.file("dangling"));
  EXPECT_EQ(LinkTarget(f), f);
}
