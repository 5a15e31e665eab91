/*
 * Exercises RegistryStore, a registry kept in one text file where, as the expected bytes show,
 * each key is a [HKEY_...\Key] line followed by value lines such as "a"=sz:2, "b"=dword:3 or
 * "c"=hex:00,41. Each test builds a store on a temporary path, then writes, reads and deletes
 * typed values under a root and key, and checks both the values returned and the file's exact
 * bytes. Stores are reopened, or paired with a forked process, to show that the values live in the
 * file: a store sees writes, edits and removal made by others on its next call. Key and value
 * names match without regard to case, and where a file repeats a key or a name, only the first one
 * counts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/test_util.h"
#include "platform/core/registry_store.h"

using namespace ludora;

// A second store on the same file reads back what the first wrote, so each type must survive the
// file format. The string carries quotes, CR LF and a backslash, the integer is negative, and the
// bytes include 0x00 and 0xFF.
TEST(RegistryStore, TypedValuesSurviveAndNamesIgnoreCase) {
  test::TempDir dir;
  std::string file = dir.file("cfg/registry");
  {
    // Scoped so this store is destroyed before the second one opens the same file.
    RegistryStore reg(file);
    // A key that was never written does not exist in a new file.
    EXPECT_FALSE(reg.KeyExists(RegistryRoot::CurrentUser, "Software\\Quiz"));
    ASSERT_TRUE(reg.Write(RegistryRoot::CurrentUser, "Software\\Quiz", "Title",
                          {RegistryType::String, "Caf\xE9 \"1\"\r\nback\\slash"}));
    // For Integer the text field stays empty and the number carries the value.
    ASSERT_TRUE(reg.Write(RegistryRoot::CurrentUser, "Software\\Quiz", "Score", {RegistryType::Integer, "", -42}));
    ASSERT_TRUE(reg.Write(RegistryRoot::LocalMachine, "Software\\Quiz", "Blob",
                          {RegistryType::Bytes, std::string("\x00\x01\xFF", 3)}));
  }
  // A fresh store on the same path, so everything read below comes from the file.
  RegistryStore reg(file);
  // The key and value names are given in a different case than when written, and must still match.
  auto title = reg.Read(RegistryRoot::CurrentUser, "software\\QUIZ", "title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->type, RegistryType::String);
  EXPECT_EQ(title->text, "Caf\xE9 \"1\"\r\nback\\slash");
  // A trailing backslash on the key path names the same key.
  auto score = reg.Read(RegistryRoot::CurrentUser, "Software\\Quiz\\", "Score");
  ASSERT_TRUE(score);
  EXPECT_EQ(score->type, RegistryType::Integer);
  EXPECT_EQ(score->number, -42);
  auto blob = reg.Read(RegistryRoot::LocalMachine, "Software\\Quiz", "Blob");
  ASSERT_TRUE(blob);
  // All three bytes come back, the embedded zero included. The length-taking std::string
  // constructor is what keeps that zero in the expected value.
  EXPECT_EQ(blob->text, std::string("\x00\x01\xFF", 3));
  // Roots are separate; a rewrite replaces the value in place.
  EXPECT_FALSE(reg.Read(RegistryRoot::Users, "Software\\Quiz", "Score"));
  // Writing SCORE replaces Score rather than adding a second value, because names ignore case.
  ASSERT_TRUE(reg.Write(RegistryRoot::CurrentUser, "Software\\Quiz", "SCORE", {RegistryType::Integer, "", 7}));
  EXPECT_EQ(reg.Read(RegistryRoot::CurrentUser, "Software\\Quiz", "Score")->number, 7);
  // Deleting a value leaves its key in place, as the KeyExists check below shows.
  EXPECT_TRUE(reg.DeleteValue(RegistryRoot::CurrentUser, "Software\\Quiz", "score"));
  EXPECT_FALSE(reg.Read(RegistryRoot::CurrentUser, "Software\\Quiz", "Score"));
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::CurrentUser, "Software\\Quiz"));
  // The written file must be readable and writable by its owner only (mode 0600).
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Root names match without regard to case and in short forms, and an empty name falls back to
// CurrentUser. A damaged file is still loaded for the parts that parse.
TEST(RegistryStore, RootNamesAndDamagedFiles) {
  EXPECT_EQ(RegistryRootFromName("hkey_local_machine"), RegistryRoot::LocalMachine);
  EXPECT_EQ(RegistryRootFromName("HKEY_DYN_DATA"), RegistryRoot::DynData);
  EXPECT_EQ(RegistryRootFromName("HKCU"), RegistryRoot::CurrentUser);
  EXPECT_EQ(RegistryRootFromName(""), RegistryRoot::CurrentUser);
  test::TempDir dir;
  // The file holds a line outside any key, a value before any key, a value of unknown type, a name
  // without its closing quote and a single hex digit. The test checks only that key K exists and
  // that a is not read.
  test::WriteFileBytes(dir.file("reg"), "garbage\n\"orphan\"=sz:x\n[HKEY_CURRENT_USER\\K]\n\"a\"=bogus\n\"b\n\"c\"=hex:4\n");
  RegistryStore reg(dir.file("reg"));
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::CurrentUser, "K"));
  EXPECT_FALSE(reg.Read(RegistryRoot::CurrentUser, "K", "a"));
  // A store over a damaged file still accepts writes, and the new value reads back.
  EXPECT_TRUE(reg.Write(RegistryRoot::CurrentUser, "K", "d", {RegistryType::String, "ok"}));
  EXPECT_EQ(reg.Read(RegistryRoot::CurrentUser, "K", "d")->text, "ok");
  // No file can be created under a path in /proc that does not exist, so Write returns false.
  RegistryStore unwritable("/proc/nope/registry");
  EXPECT_FALSE(unwritable.Write(RegistryRoot::CurrentUser, "K", "x", {}));
}

// A child process writes through its own store, and the parent's store must see the change. Then
// another program rewrites the file, and finally the file is unlinked.
TEST(RegistryStore, WritesOfOtherProcessesAreSeenAndTheFileKeepsItsFormat) {
  test::TempDir dir;
  std::string file = dir.file("registry");
  RegistryStore reg(file);
  ASSERT_TRUE(reg.Write(RegistryRoot::CurrentUser, "K", "a", {RegistryType::String, "1"}));
  EXPECT_EQ(reg.Read(RegistryRoot::CurrentUser, "K", "a")->text, "1");
  // Another process writes through its own store.
  pid_t pid = ::fork();
  // The child leaves through _exit, so the copied gtest state and atexit handlers do not run. Its
  // exit code tells whether both writes succeeded.
  if (pid == 0) {
    RegistryStore other(file);
    bool ok = other.Write(RegistryRoot::CurrentUser, "K", "a", {RegistryType::String, "2"}) &&
              other.Write(RegistryRoot::CurrentUser, "K", "b", {RegistryType::Integer, "", 3});
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The child must have exited normally with 0, which it does only if both of its writes
  // succeeded.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(reg.Read(RegistryRoot::CurrentUser, "K", "a")->text, "2");
  EXPECT_EQ(reg.Read(RegistryRoot::CurrentUser, "K", "b")->number, 3);
  // The file as older players write and read it.
  EXPECT_EQ(test::ReadFileBytes(file), "[HKEY_CURRENT_USER\\K]\n\"a\"=sz:2\n\"b\"=dword:3\n");
  // Edited in place by another program (same file, other size): read again.
  test::WriteFileBytes(file, "[HKEY_CURRENT_USER\\K]\n\"a\"=sz:edited\n[HKEY_CURRENT_USER\\K]\n\"a\"=sz:second\n"
                             "\"c\"=hex:00,41\n");
  // The new content (same path, different size) is read: under two K headers, the first a wins
  // over the second.
  EXPECT_EQ(reg.Read(RegistryRoot::CurrentUser, "K", "a")->text, "edited");
  EXPECT_FALSE(reg.Read(RegistryRoot::CurrentUser, "K", "c"));  // only the first of two keys counts
  // Removed: the store is empty again.
  ASSERT_EQ(::unlink(file.c_str()), 0);
  // After the unlink, the store reports nothing, so no state outlives the file.
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::CurrentUser, "K"));
}

// The file repeats a value name in another case and a key in another case. Writes change only the
// first match and append new names to the first key. Every other line keeps its place.
TEST(RegistryStore, RepeatedKeysAndNamesSurviveWritesAndTheFirstOneCounts) {
  test::TempDir dir;
  std::string file = dir.file("registry");
  test::WriteFileBytes(file, "[HKEY_CURRENT_USER\\K]\n\"a\"=sz:1\n\"A\"=sz:2\n[HKEY_CURRENT_USER\\k]\n\"z\"=sz:9\n");
  RegistryStore reg(file);
  // z sits under the second header, lower-case k, which the first K shadows, so z is not found.
  EXPECT_FALSE(reg.Read(RegistryRoot::CurrentUser, "K", "z"));
  // Rewrites the first a in place, and A keeps its value.
  ASSERT_TRUE(reg.Write(RegistryRoot::CurrentUser, "K", "a", {RegistryType::String, "one"}));
  // A new name goes at the end of the first matching key, before the next header. Bytes are
  // written as lower-case hex pairs joined by commas.
  ASSERT_TRUE(reg.Write(RegistryRoot::CurrentUser, "K", "new", {RegistryType::Bytes, std::string("\x00\xFF", 2)}));
  EXPECT_EQ(test::ReadFileBytes(file),
            "[HKEY_CURRENT_USER\\K]\n\"a\"=sz:one\n\"A\"=sz:2\n\"new\"=hex:00,ff\n[HKEY_CURRENT_USER\\k]\n\"z\"=sz:9\n");
  // Deleting the first of two values of a name uncovers the second.
  EXPECT_TRUE(reg.DeleteValue(RegistryRoot::CurrentUser, "K", "A"));
  // The delete of A removed the first line that matches without case, "a"=sz:one, so the next
  // match, "A"=sz:2, is what reads now.
  EXPECT_EQ(reg.Read(RegistryRoot::CurrentUser, "K", "a")->text, "2");
  // Deleting a name or a key that is not there returns false and leaves the file as it was, as the
  // bytes checked next show.
  EXPECT_FALSE(reg.DeleteValue(RegistryRoot::CurrentUser, "K", "missing"));
  EXPECT_FALSE(reg.DeleteValue(RegistryRoot::CurrentUser, "Nokey", "a"));
  EXPECT_EQ(test::ReadFileBytes(file),
            "[HKEY_CURRENT_USER\\K]\n\"A\"=sz:2\n\"new\"=hex:00,ff\n[HKEY_CURRENT_USER\\k]\n\"z\"=sz:9\n");
}
