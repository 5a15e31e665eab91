// File and folder commands through the engine, on real files in a temporary publication folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "data_fixture.h"
#include "script/errorcodes.h"

using namespace ludora;
using namespace ludora::test;

namespace {

// Holds another writer's lock on a file.
class HeldLock {
 public:
  // Opens the file read-write and takes an exclusive flock on it, so the engine sees a file held
  // by another writer. The lock lasts until the destructor closes the descriptor.
  explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR)) { ::flock(fd_, LOCK_EX); }
  ~HeldLock() { ::close(fd_); }

 private:
  int fd_;
};

// Splits the text at each CR and sorts the pieces, so listings can be compared whatever order the
// files come in.
std::vector<std::string> SortedLines(std::string text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string l;
  while (std::getline(ss, l, '\r')) out.push_back(l);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// FileWrite's second argument selects the mode: APPEND in any case or 0 appends, ALL replaces the
// whole file, and a positive N replaces line N.
TEST_F(DataTest, FileWriteAppendAllAndLineN) {
  Write("e.txt", "");
  Run({"FileWrite \"e.txt\" \"APPEND\" \"one\"", "FileWrite \"e.txt\" \"append\" \"two\""});
  // The first append to an empty file adds no leading CR LF; the second adds CR LF before its
  // text, giving one CR LF two.
  EXPECT_EQ(Read("e.txt"), "one\r\ntwo");
  EXPECT_EQ(LastError(), "");
  // A missing file is created; a file ending with CR LF gets no second one; 0 is APPEND.
  Run({"FileWrite \"new.txt\" \"0\" \"a[#13][#10]b\"", "FileWrite \"new.txt\" \"0\" \"c\""});
  // The expected text shows [#13][#10] in the value landing in the file as a single | on one line.
  EXPECT_EQ(Read("new.txt"), "a|b\r\nc");
  Write("crlf.txt", "x\r\n");
  Run({"FileWrite \"crlf.txt\" \"APPEND\" \"y\""});
  EXPECT_EQ(Read("crlf.txt"), "x\r\ny");

  Write("two.txt", "a\r\nb\r\n");
  Run({"FileWrite \"two.txt\" \"5\" \"five\""});
  EXPECT_EQ(Read("two.txt"), "a\r\nb\r\n\r\n\r\nfive");
  Run({"FileWrite \"two.txt\" \"2\" \"B[#13][#10]C\""});
  EXPECT_EQ(Read("two.txt"), "a\r\nB|C\r\n\r\n\r\nfive");
  // With a leading ! the CR LF is written as is, so the value becomes two lines, B and C, and the
  // file grows to six lines.
  Run({"FileWrite \"two.txt\" \"2\" \"!B[#13][#10]C\""});
  EXPECT_EQ(Read("two.txt"), "a\r\nB\r\nC\r\n\r\n\r\nfive");

  // ALL turns | in the value into CR LF, while -1 with a leading ! writes x|y unchanged.
  Run({"FileWrite \"all.txt\" \"ALL\" \"x|y\"", "FileWrite \"lit.txt\" \"-1\" \"!x|y\""});
  EXPECT_EQ(Read("all.txt"), "x\r\ny");
  EXPECT_EQ(Read("lit.txt"), "x|y");
  // ALL with an empty value truncates the file to nothing rather than leaving an empty line.
  Run({"FileWrite \"all.txt\" \"ALL\" \"\""});
  EXPECT_EQ(Read("all.txt"), "");
  EXPECT_EQ(LastError(), "");

  // A line below -1 is an index out of range; the file stays as it was.
  Run({"FileWrite \"lit.txt\" \"-3\" \"z\""});
  // The message shows -4 for an argument of -3, one below the number given; FileInsLine with 0
  // below likewise reports -1.
  EXPECT_EQ(LastError(), "Index de liste hors limites (-4)");
  EXPECT_EQ(Read("lit.txt"), "x|y");
}

// Writing through a symlink must change the target, keep the link itself and keep the target's
// 0640 mode. No entry carrying the temporary-name prefix checked below may remain in the folder.
TEST_F(DataTest, FileWriteKeepsModeAndLinksAndLeavesNoTemporaryFiles) {
  Write("real.txt", "a\r\nb");
  ::chmod(file("real.txt").c_str(), 0640);
  ::symlink("real.txt", file("link.txt").c_str());
  Run({"FileWrite \"link.txt\" \"1\" \"A\""});
  EXPECT_EQ(Read("real.txt"), "A\r\nb");
  struct stat st;
  ASSERT_EQ(::lstat(file("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(file("real.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("ludora-"), std::string::npos) << entry.path();
}

TEST_F(DataTest, AWriterKilledMidWriteLeavesTheOldOrTheNewFileWhole) {
  // A value big enough that writing it takes a while; "|" stays as it is in the lines.
  std::string big(24 << 20, 'x');
  for (std::size_t i = 4096; i < big.size(); i += 4096) big[i] = ';';
  Set("big", big);
  struct Case {
    const char* line;
    const char* before;  // nullptr: no file yet
    std::string after;
  } cases[] = {
      {"FileWrite \"f.txt\" \"ALL\" \"[big]\"", nullptr, big},
      {"FileWrite \"f.txt\" \"APPEND\" \"[big]\"", nullptr, big},
      {"FileWrite \"f.txt\" \"2\" \"[big]\"", nullptr, "\r\n" + big},
      {"FileWrite \"f.txt\" \"ALL\" \"[big]\"", "old\r\ntext", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case is run for eight rounds: the first lambda prepares the file, the second runs the
    // command that is killed, and the third checks what is left. The result must be above zero, so
    // at least one kill has to land during the command.
    int killed = KillDuringWrites(
        8,
        [&] {
          std::filesystem::remove(file("f.txt"));
          if (c.before) Write("f.txt", c.before);
        },
        [&] { Run({c.line}); },
        [&](int round) {
          bool exists = std::filesystem::exists(file("f.txt"));
          if (!exists) {
            EXPECT_EQ(c.before, nullptr) << "round " << round;
            return;
          }
          std::string now = Read("f.txt");
          // A partly written file fails this check: only the full new text counts, or the exact
          // old text when the case started with one.
          bool whole = now == c.after || (c.before && now == c.before);
          EXPECT_TRUE(whole) << "round " << round << ": " << now.size() << " bytes";
        });
    EXPECT_GT(killed, 0);
  }
}

TEST_F(DataTest, AnAppendKilledMidWriteIsTakenBackWhenTheFileIsNextOpened) {
  std::string big(8 << 20, 'x');
  for (std::size_t i = 4096; i < big.size(); i += 4096) big[i] = ';';
  Set("big", big);
  const char* append = "FileWrite \"f.txt\" \"APPEND\" \"[big]\"";
  // What opens the file next, and what it adds to it.
  const struct {
    const char* line;
    const char* adds;
  } next[] = {
      {"FileLen \"f.txt\" \"n\"", ""},
      {"FileRead \"f.txt\" \"2\" \"r\"", ""},
      {"FileWrite \"f.txt\" \"APPEND\" \"more\"", "\r\nmore"},
  };
  // Right after the kill the file holds its old contents and at most a part of the line; once
  // opened again, the old contents or the old ones and the whole line.
  auto check = [&](const std::string& old, int round) {
    // whole is what a finished append leaves: old, CR LF, then big.
    const std::string whole = old + "\r\n" + big;
    std::string now = Read("f.txt");
    // Right after the kill the file may hold old plus any prefix of CR LF followed by big. Nothing
    // shorter than old is allowed, and nothing that departs from whole.
    EXPECT_TRUE(now.size() >= old.size() && whole.compare(0, now.size(), now) == 0)
        << "round " << round << ": " << now.size() << " bytes";
    // Cached read state is dropped so the next command does not reuse line positions taken before
    // the kill.
    ClearLineReadCache();
    // Rounds cycle through FileLen, FileRead and a second append, so each way of reopening the
    // file is tried.
    const auto& n = next[round % 3];
    Run({n.line});
    EXPECT_EQ(LastError(), "") << n.line;
    now = Read("f.txt");
    EXPECT_TRUE(now == old + n.adds || now == whole + n.adds)
        << "round " << round << ", " << n.line << ": " << now.size() << " bytes";
    // Once the file has been opened again, no journal may remain beside it.
    EXPECT_FALSE(std::filesystem::exists(file(".f.txt.ludora-append"))) << "round " << round;
  };

  // Stopped halfway for certain: a file size limit ends the player (SIGXFSZ) in the middle of
  // the line, which its journal, smaller than the limit, holds whole.
  std::string old;
  // Builds at least 10 MiB of numbered lines and then drops the final CR LF, so old does not end
  // with a line break.
  for (int i = 0; old.size() < (10u << 20); ++i) old += "ligne " + std::to_string(i) + "\r\n";
  old.resize(old.size() - 2);
  // Since big is 8 MiB, a limit of old plus 4 MiB falls inside the appended line, so the write is
  // stopped there.
  const rlim_t limit = old.size() + (4 << 20);
  for (int round = 0; round < 3; ++round) {
    Write("f.txt", old);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(30);
      struct rlimit rl = {limit, limit};
      // If setrlimit fails, the child exits normally and the signal assertion below fails.
      if (::setrlimit(RLIMIT_FSIZE, &rl) == 0) Run({append});
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // The file stops exactly at the limit, which proves the append was cut in the middle of the
    // line.
    ASSERT_EQ(std::filesystem::file_size(file("f.txt")), limit);
    check(old, round);
  }

  // Killed at moments spread over the whole command.
  old = "old\r\ntext";
  int killed = KillDuringWrites(
      9, [&] { Write("f.txt", old); }, [&] { Run({append}); }, [&](int round) { check(old, round); });
  EXPECT_GT(killed, 0);
}

// Writes a journal by hand beside a partly appended file, then reads the file, to check when the
// journal is used to take the half-written line back.
TEST_F(DataTest, AJournalLeftBehindIsActedOnOnlyWhenItIsTheUsersAndTheFileHoldsAPartOfItsLine) {
  const std::string old = "a\r\nb";
  const std::string line = "\r\nthe line of the append";
  const std::string journal = file(".f.txt.ludora-append");
  enum Journal { Whole, CutShort, OtherFile, OtherUser, Link };
  // Only a file holding old plus a strict part of the journal's line is cut back to old. A whole
  // line, nothing of it, or other text after old is kept as it is, and so is the file when the
  // journal is short, names another inode, belongs to another user or is a link.
  const struct {
    const char* what;
    std::string file;  // after the kill
    Journal journal;
    std::string after;  // once read
  } cases[] = {
      {"a part of the line", old + line.substr(0, 9), Whole, old},
      {"the whole line", old + line, Whole, old + line},
      {"nothing of it", old, Whole, old},
      {"another line after the old contents", old + "\r\nanother", Whole, old + "\r\nanother"},
      {"a journal cut short", old + line.substr(0, 9), CutShort, old + line.substr(0, 9)},
      {"the journal of another file", old + line.substr(0, 9), OtherFile, old + line.substr(0, 9)},
      {"another user's journal", old + line.substr(0, 9), OtherUser, old + line.substr(0, 9)},
      {"a link as journal", old + line.substr(0, 9), Link, old + line.substr(0, 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(journal);
    Write("f.txt", c.file);
    struct stat st;
    ASSERT_EQ(::stat(file("f.txt").c_str(), &st), 0);
    // The test builds the journal as a header line of device, inode, old size and line length,
    // followed by the line itself; OtherFile adds one to the inode so the header names a different
    // file.
    std::string text = "ludora-append " + std::to_string(st.st_dev) + " " +
                       std::to_string(st.st_ino + (c.journal == OtherFile ? 1 : 0)) + " " + std::to_string(old.size()) +
                       " " + std::to_string(line.size()) + "\n" + line;
    // Dropping the last three bytes leaves the journal holding less of the line than its header
    // announces.
    if (c.journal == CutShort) text.resize(text.size() - 3);
    if (c.journal == Link) {
      Write("elsewhere", text);
      ASSERT_EQ(::symlink(file("elsewhere").c_str(), journal.c_str()), 0);
    } else {
      Write(".f.txt.ludora-append", text);
    }
    // Giving the file to another uid needs privilege; if chown fails, GTEST_SKIP ends the whole
    // test, including the locked-file part below.
    if (c.journal == OtherUser && ::chown(journal.c_str(), ::geteuid() + 4242, ::getegid()) != 0)
      GTEST_SKIP() << "cannot give a file to another user";
    ClearLineReadCache();
    Run({"FileRead \"f.txt\" \"ALL\" \"r\""});
    EXPECT_EQ(Read("f.txt"), c.after);
    EXPECT_EQ(Get("r"), c.after);
    // A journal that is not the user's own stays where it is.
    bool mine = c.journal != OtherUser && c.journal != Link;
    // symlink_status looks at the journal entry itself rather than at what a link points to. The
    // user's own journal is removed once it has been acted on, while the others stay.
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(journal)), !mine);
  }
  // A file held by another player is read as it is, and its journal left for later.
  std::filesystem::remove(journal);
  Write("f.txt", old + line.substr(0, 9));
  struct stat st;
  ASSERT_EQ(::stat(file("f.txt").c_str(), &st), 0);
  Write(".f.txt.ludora-append", "ludora-append " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
                                    std::to_string(old.size()) + " " + std::to_string(line.size()) + "\n" + line);
  {
    // With the lock held, the half-written line is not cut back: FileLen counts a, b and the part
    // of the line, which is three lines, and the journal stays.
    HeldLock lock(file("f.txt"));
    Run({"FileLen \"f.txt\" \"n\""});
    EXPECT_EQ(Get("n"), "3");
    EXPECT_TRUE(std::filesystem::exists(journal));
  }
  // Without the lock the same FileLen cuts the line back first, giving two lines and removing the
  // journal.
  Run({"FileLen \"f.txt\" \"n\""});
  EXPECT_EQ(Get("n"), "2");
  EXPECT_FALSE(std::filesystem::exists(journal));
}

// Each command on the locked file is tried eleven times, so the fake host records ten waits of
// -250 between the tries. The command then fails with kAccessDenied and leaves the file's text
// untouched.
TEST_F(DataTest, BusyFilesAreTriedElevenTimesAndLeftIntact) {
  Write("busy.txt", "keep\r\nme");
  {
    HeldLock lock(file("busy.txt"));
    for (const char* line : {"FileWrite \"busy.txt\" \"ALL\" \"gone\"", "FileWrite \"busy.txt\" \"APPEND\" \"x\"",
                             "FileWrite \"busy.txt\" \"1\" \"x\"", "FileInsLine \"busy.txt\" \"1\"",
                             "FileDelLine \"busy.txt\" \"1\""}) {
      host.waits.clear();
      Run({line});
      EXPECT_EQ(LastError(), kAccessDenied) << line;
      EXPECT_EQ(host.waits, std::vector<int>(10, -250)) << line;
    }
  }
  EXPECT_EQ(Read("busy.txt"), "keep\r\nme");
  host.waits.clear();
  Run({"FileWrite \"busy.txt\" \"ALL\" \"free\""});
  EXPECT_EQ(Read("busy.txt"), "free");
  // Without the lock the write succeeds at the first try and no wait is recorded.
  EXPECT_TRUE(host.waits.empty());
}

// Each bad target sets LastError, but Run still returns 0, the following SetVar still runs, and r
// keeps the value it had before.
TEST_F(DataTest, BadTargetsSetTheirMessageAndTheScriptGoesOn) {
  std::filesystem::create_directory(file("adir"));
  Set("d", file("adir").c_str());
  // A path that lies under folders that do not exist.
  Set("deep", file("no/such/dir/x.txt").c_str());
  struct {
    std::string line;
    const char* error;
  } cases[] = {
      {"FileWrite \"[d]\" \"ALL\" \"x\"", kAccessDenied},
      {"FileWrite \"[d]\" \"APPEND\" \"x\"", kAccessDenied},
      {"FileRead \"[d]\" \"1\" \"r\"", kAccessDenied},
      {"FileRead \"[d]\" \"ALL\" \"r\"", kAccessDenied},
      {"FileToVar \"[d]\" \"r\"", kAccessDenied},
      {"FileErase \"[d]\"", kAccessDenied},
      {"FileRead \"missing.txt\" \"1\" \"r\"", kNotFound},
      {"FileRead \"[deep]\" \"ALL\" \"r\"", kBadName},
      {"FileWrite \"[deep]\" \"ALL\" \"x\"", kBadName},
      {"FileDelLine \"missing.txt\" \"1\"", kNotFound},
      {"FileToVar \"missing.txt\" \"r\"", kNotFound},
      {"FileErase \"missing.txt\"", kNotFound},
      {"FileRead \"[empty]\" \"1\" \"r\"", kBadName},
      {"FileWrite \"[empty]\" \"1\" \"x\"", kBadName},
      {"FileWrite \"x.txt\" \"2000000000\" \"x\"", "Pas assez de m\xE9moire !"},
      {"FileInsLine \"x.txt\" \"0\"", "Index de liste hors limites (-1)"},
  };
  for (const auto& c : cases) {
    Set("r", "untouched");
    EXPECT_EQ(Run({c.line, "SetVar \"after\" \"!yes\""}), 0) << c.line;
    EXPECT_EQ(LastError(), c.error) << c.line;
    EXPECT_EQ(Get("after"), "yes") << c.line;
    EXPECT_EQ(Get("r"), "untouched") << c.line;
    Set("after", "");
  }
  EXPECT_FALSE(std::filesystem::exists(file("missing.txt")));
  EXPECT_FALSE(std::filesystem::exists(file("x.txt")));
}

TEST_F(DataTest, FileReadLinesAllAndTheCache) {
  // CR LF, a lone LF and a lone CR each end a line, and a | inside a line comes back as CR LF in
  // the variable.
  Write("l.txt", "one\r\ntwo|2\nthree\rfour\r\n");
  Run({"FileRead \"l.txt\" \"1\" \"a\"", "FileRead \"l.txt\" \"2\" \"b\"", "FileRead \"l.txt\" \"3\" \"c\"",
       "FileRead \"l.txt\" \"4\" \"d\""});
  EXPECT_EQ(Get("a"), "one");
  EXPECT_EQ(Get("b"), "two\r\n2");
  EXPECT_EQ(Get("c"), "three");
  EXPECT_EQ(Get("d"), "four");
  Set("e", "old");
  // Reading past the last line empties the variable and sets no error.
  Run({"FileRead \"l.txt\" \"5\" \"e\""});
  EXPECT_EQ(Get("e"), "");
  EXPECT_EQ(LastError(), "");
  // Going back starts again from the top; so does a read of a name in another letter case after
  // the file changed.
  Run({"FileRead \"l.txt\" \"3\" \"c\"", "FileRead \"l.txt\" \"1\" \"a\""});
  EXPECT_EQ(Get("c"), "three");
  EXPECT_EQ(Get("a"), "one");

  Write("c.txt", "1\r\n2\r\n3\r\n4\r\n5");
  Run({"FileRead \"c.txt\" \"3\" \"x\"", "FileRead \"C.TXT\" \"4\" \"y\""});
  EXPECT_EQ(Get("x"), "3");
  EXPECT_EQ(Get("y"), "4");
  // Changed in place, same size: the cached position must not be used.
  Write("c.txt", "a\r\nb\r\nc\r\nd\r\ne");
  Run({"FileRead \"c.txt\" \"5\" \"z\""});
  EXPECT_EQ(Get("z"), "e");
  Run({"FileWrite \"c.txt\" \"1\" \"first line is longer\"", "FileRead \"c.txt\" \"5\" \"z\"",
       "FileRead \"c.txt\" \"1\" \"w\""});
  EXPECT_EQ(Get("z"), "e");
  EXPECT_EQ(Get("w"), "first line is longer");

  // ALL and numbers below 1 read the bytes as they are.
  std::string binary("a|b\0\r\n\xFF", 7);
  Write("bin.dat", binary);
  for (const char* line : {"FileRead \"bin.dat\" \"all\" \"r\"", "FileRead \"bin.dat\" \"0\" \"r\"",
                           "FileRead \"bin.dat\" \"-7\" \"r\""}) {
    Run({line});
    EXPECT_EQ(Get("r"), binary) << line;
  }
}

TEST_F(DataTest, FileReadOfLongLinesAcrossTheBuffer) {
  std::string big(3 << 20, 'x');
  std::string text;
  for (int i = 0; i < 3; ++i) text += big + std::to_string(i) + "\r\n";
  // CR LF split across a read boundary.
  std::string tail(65535 - ((text.size() + 5) % 65536), 'y');
  text += tail + "\r\nlast";
  Write("big.txt", text);
  for (int n = 1; n <= 5; ++n) Run({"FileRead \"big.txt\" \"" + std::to_string(n) + "\" \"l" + std::to_string(n) + "\""});
  EXPECT_EQ(Get("l1"), big + "0");
  EXPECT_EQ(Get("l3"), big + "2");
  EXPECT_EQ(Get("l4"), tail);
  EXPECT_EQ(Get("l5"), "last");
  // Five lines: three long ones, the tail, and last without a line break after it.
  Run({"FileLen \"big.txt\" \"n\""});
  EXPECT_EQ(Get("n"), "5");
}

TEST_F(DataTest, InsertDeleteAndCountLines) {
  Write("t.txt", "a\r\nb\r\nc\r\n");
  Run({"FileDelLine \"t.txt\" \"10\""});
  EXPECT_EQ(Read("t.txt"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(LastError(), "");
  Run({"FileDelLine \"t.txt\" \"2\""});
  EXPECT_EQ(Read("t.txt"), "a\r\nc");
  Run({"FileInsLine \"t.txt\" \"2\""});
  EXPECT_EQ(Read("t.txt"), "a\r\n\r\nc");
  Run({"FileInsLine \"t.txt\" \"5\""});
  EXPECT_EQ(Read("t.txt"), "a\r\n\r\nc\r\n\r\n\r\n");
  Run({"FileInsLine \"fresh.txt\" \"1\""});
  EXPECT_EQ(Read("fresh.txt"), "\r\n");

  struct {
    const char* content;
    const char* count;
  } lens[] = {{"", "0"}, {"x", "1"}, {"a\r\nb\r\n", "2"}, {"a\nb\rc", "3"}, {"\r\n\r\n", "2"}};
  for (const auto& c : lens) {
    Write("n.txt", c.content);
    Run({"FileLen \"n.txt\" \"n\""});
    EXPECT_EQ(Get("n"), c.count) << c.content;
  }
  // A missing file gives a count of 0 and also sets kNotFound.
  Run({"FileLen \"none.txt\" \"n\""});
  EXPECT_EQ(Get("n"), "0");
  EXPECT_EQ(LastError(), kNotFound);
}

TEST_F(DataTest, ExistenceSizesAndFolders) {
  Write("f.txt", "12345");
  std::filesystem::create_directory(file("Sub"));
  host.embedded["docs/inside.txt"] = "123";
  Set("sub", file("sub").c_str());
  Set("d", dir.path().c_str());
  // Existence checks ignore letter case for files and folders, answer False for a folder given to
  // FileExists, and find docs/inside.txt from the bare name after [Embedded]; a blank folder name
  // answers False.
  Run({"FileExists \"f.txt\" \"a\"", "FileExists \"F.TXT\" \"b\"", "FileExists \"g.txt\" \"c\"",
       "FileExists \"[d]\" \"e\"", "FileExists \"[Embedded]inside.txt\" \"g\"", "FileExists \"[Embedded]no.txt\" \"h\"",
       "FolderExists \"[sub]\" \"i\"", "FolderExists \" \" \"j\"", "FileSize \"f.txt\" \"k\"",
       "FileSize \"[Embedded]docs/inside.txt\" \"l\""});
  EXPECT_EQ(Get("a"), "True");
  EXPECT_EQ(Get("b"), "True");
  EXPECT_EQ(Get("c"), "False");
  EXPECT_EQ(Get("e"), "False");
  EXPECT_EQ(Get("g"), "True");
  EXPECT_EQ(Get("h"), "False");
  EXPECT_EQ(Get("i"), "True");
  EXPECT_EQ(Get("j"), "False");
  EXPECT_EQ(Get("k"), "5");
  EXPECT_EQ(Get("l"), "3");
  EXPECT_EQ(LastError(), "");
  Set("k", "old");
  // A missing file empties the target variable and sets kNotFound.
  Run({"FileSize \"nothing.txt\" \"k\""});
  EXPECT_EQ(Get("k"), "");
  EXPECT_EQ(LastError(), kNotFound);

  Set("nf", file("made").c_str());
  Run({"CreateFolder \"[nf]\"", "FolderExists \"[nf]\" \"m\""});
  EXPECT_EQ(Get("m"), "True");
  EXPECT_EQ(LastError(), "");
  // Creating a folder that already exists reports the numbered unknown-error message with 183.
  Run({"CreateFolder \"[nf]\""});
  EXPECT_EQ(LastError(), "Erreur inconnue n\xB0" "183");
  Set("deep", file("x/y/z").c_str());
  Run({"CreateFolder \"[deep]\""});
  EXPECT_EQ(LastError(), kBadName);
  Write("made/inner.txt", "");
  Run({"RemoveFolder \"[nf]\""});
  // A folder that still holds a file is not removed, and the message quotes the folder path.
  EXPECT_EQ(LastError(), "\"" + file("made") + "\"||Impossible de supprimer ce dossier.");
  Run({"FileErase \"[nf]/inner.txt\"", "RemoveFolder \"[nf]\""});
  EXPECT_EQ(LastError(), "");
  EXPECT_FALSE(std::filesystem::exists(file("made")));
}

// The copy of a 0444 source comes out writable, a target ending in a slash receives the source's
// name, and a longer existing target is overwritten entirely.
TEST_F(DataTest, FileCopyNamesAndFailures) {
  Write("src.txt", "data");
  ::chmod(file("src.txt").c_str(), 0444);
  std::filesystem::create_directory(file("out"));
  Set("out", (file("out") + "/").c_str());
  Run({"FileCopy \"src.txt\" \"copy.txt\""});
  EXPECT_EQ(LastError(), "");
  EXPECT_EQ(Read("copy.txt"), "data");
  struct stat st;
  ASSERT_EQ(::stat(file("copy.txt").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);  // the copy is not read-only
  Run({"FileCopy \"src.txt\" \"[out]\""});
  EXPECT_EQ(Read("out/src.txt"), "data");
  Write("copy.txt", "older and longer");
  Run({"FileCopy \"src.txt\" \"copy.txt\""});
  EXPECT_EQ(Read("copy.txt"), "data");

  Run({"FileCopy \"src.txt\" \"src.txt\""});
  EXPECT_EQ(LastError(), "Un fichier ne peut pas \xEAtre copi\xE9 sur lui-m\xEAme.");
  // The same file named through [PubDir] in capitals is also refused, so the comparison ignores
  // letter case.
  Run({"FileCopy \"src.txt\" \"[PubDir]SRC.TXT\""});
  EXPECT_EQ(LastError(), "Un fichier ne peut pas \xEAtre copi\xE9 sur lui-m\xEAme.");
  Run({"FileCopy \"\" \"x.txt\""});
  EXPECT_EQ(LastError(), "Impossible de copier le fichier.");
  Run({"FileCopy \"none.txt\" \"x.txt\""});
  EXPECT_EQ(LastError(), kNotFound);
  // None of the failed copies may leave x.txt behind.
  EXPECT_FALSE(std::filesystem::exists(file("x.txt")));
}

TEST_F(DataTest, ExtractFileFromThePublicationOrTheTestCopy) {
  host.embedded["pics/a.txt"] = "packed";
  // A bare name is looked up among the embedded files and found under pics/. A failed extract
  // afterwards keeps the output written earlier.
  Run({"ExtractFile \"a.txt\" \"out.txt\""});
  EXPECT_EQ(LastError(), "");
  EXPECT_EQ(Read("out.txt"), "packed");
  Run({"ExtractFile \"[Embedded]zzz.txt\" \"out.txt\""});
  EXPECT_EQ(LastError(), kNotFound);
  EXPECT_EQ(Read("out.txt"), "packed");

  // A test run copies the extracted copy on disk.
  host.runKind = 2;
  Write("extracted/b.txt", "on disk");
  host.embedded.clear();
  Set("src", file("extracted/b.txt").c_str());
  Run({"ExtractFile \"[src]\" \"copy.txt\""});
  EXPECT_EQ(LastError(), "");
  EXPECT_EQ(Read("extracted/copy.txt"), "on disk");
}

TEST_F(DataTest, FileListMasksOptionsAndFailures) {
  for (const char* f : {"a.txt", "B.TXT", "c.doc", "d", ".hidden.txt"}) Write(std::string("list/") + f, "");
  std::filesystem::create_directory(file("list/sub.txt"));
  Set("l", (file("list") + "/").c_str());
  struct {
    const char* mask;
    const char* options;
    std::vector<std::string> names;
  } cases[] = {
      {"*.txt", "", {".hidden.txt", "B.TXT", "a.txt"}},
      {"*.TXT|*.doc", "noext", {".hidden", "B", "a", "c"}},
      {"?.*", "", {"B.TXT", "a.txt", "c.doc", "d"}},
      {"*.", "", {"d"}},
      {"", "Folders", {"sub.txt"}},
      {"*.txt", "folders+files", {".hidden.txt", "B.TXT", "a.txt", "sub.txt"}},
      {"*.xyz", "", {}},
  };
  for (const auto& c : cases) {
    Set("r", "old");
    Set("LastError", "old");
    Run({std::string("FileList \"[l]") + c.mask + "\" \"" + c.options + "\" \"r\""});
    EXPECT_EQ(SortedLines(Get("r")), c.names) << c.mask << " " << c.options;
    EXPECT_EQ(LastError(), "") << c.mask;
  }
  Set("r", "old");
  // A mask in a folder that does not exist empties the variable and sets kBadName.
  Set("m", file("nowhere/*.*").c_str());
  Run({"FileList \"[m]\" \"\" \"r\""});
  EXPECT_EQ(Get("r"), "");
  EXPECT_EQ(LastError(), kBadName);
}

TEST_F(DataTest, FileToVarAndNameParts) {
  host.embedded["e.txt"] = "from the publication";
  Write("d.txt", "from disk\r\n");
  // A bare name is found in the embedded files when present there, and on disk otherwise; the disk
  // file's trailing CR LF is kept.
  Run({"FileToVar \"e.txt\" \"a\"", "FileToVar \"d.txt\" \"b\"", "FileToVar \"[Embedded]e.txt\" \"c\""});
  EXPECT_EQ(Get("a"), "from the publication");
  EXPECT_EQ(Get("b"), "from disk\r\n");
  EXPECT_EQ(Get("c"), "from the publication");
  Run({"ExtractFilePath \"C:\\Data\\list.txt\" \"fp\"", "ExtractFileName \"C:\\Data\\list.txt\" \"n\"",
       "ExtractFileExt \"/a.b/list.tar.gz\" \"x\"", "ExtractFileDrive \"C:\\Data\\list.txt\" \"d\"",
       "ExtractFileDrive \"/home/list.txt\" \"d2\"", "ExtractFileDrive \"\\\\srv\\share\\x.txt\" \"d3\"",
       "ChangeFileExt \"a.b/list.txt\" \".bak\" \"c\"", "ExtractFileExt \"a.b/list\" \"x2\""});
  // Backslashes in the folder come back as slashes. A drive is returned only for a letter with
  // colon or a \\server\\share prefix, and a name without a dot has no extension.
  EXPECT_EQ(Get("fp"), "C:/Data/");
  EXPECT_EQ(Get("n"), "list.txt");
  EXPECT_EQ(Get("x"), ".gz");
  EXPECT_EQ(Get("d"), "C:");
  EXPECT_EQ(Get("d2"), "");
  EXPECT_EQ(Get("d3"), "\\\\srv\\share");
  EXPECT_EQ(Get("c"), "a.b/list.bak");
  EXPECT_EQ(Get("x2"), "");
}

TEST(DataFiles, ResolveDataPathAndDevices) {
  // Plain names join the publication folder; with no drive a backslash path ends up as
  // /data\\list.txt, and with D: given the drive is put in front. Absolute and drive-letter names
  // stay as they are.
  EXPECT_EQ(ResolveDataPath("list.txt", "/pub/", ""), "/pub/list.txt");
  EXPECT_EQ(ResolveDataPath("data\\list.txt", "/pub/", ""), "/data\\list.txt");
  EXPECT_EQ(ResolveDataPath("\\data\\list.txt", "/pub/", "D:"), "D:\\data\\list.txt");
  EXPECT_EQ(ResolveDataPath("data\\list.txt", "/pub/", "D:"), "D:/data\\list.txt");
  EXPECT_EQ(ResolveDataPath("/tmp/list.txt", "/pub/", ""), "/tmp/list.txt");
  EXPECT_EQ(ResolveDataPath("C:\\list.txt", "/pub/", ""), "C:\\list.txt");
  // lpt1 and COM4 map to device numbers one lower; COM5 and a name with an extension map to
  // nothing.
  EXPECT_EQ(DevicePath("lpt1"), "/dev/lp0");
  EXPECT_EQ(DevicePath("COM4"), "/dev/ttyS3");
  EXPECT_EQ(DevicePath("COM5"), "");
  EXPECT_EQ(DevicePath("LPT1.txt"), "");
}

TEST(DataFiles, ErrorCodesAndErrnoMapping) {
  // Codes 64 and 100 share a text, kCodeTempFile gives the text of 1231, and an unlisted code gets
  // the generic numbered message. ClassicErrorCode can depend on direction and path, as ENOENT
  // with a missing folder and EIO show, and an unmapped errno gives 20000 plus its value.
  EXPECT_EQ(ErrorCodeText(0), "");
  EXPECT_EQ(ErrorCodeText(64), ErrorCodeText(100));
  EXPECT_EQ(ErrorCodeText(1231), "Impossible de cr\xE9" "er un fichier temporaire !");
  EXPECT_EQ(ErrorCodeText(kCodeTempFile), ErrorCodeText(1231));
  EXPECT_EQ(ErrorCodeText(159), "L'imprimante n'a plus de papier !");
  EXPECT_EQ(ErrorCodeText(7), "Erreur inconnue n\xB0" "7");
  EXPECT_EQ(ClassicErrorCode(ENOENT), 2);
  EXPECT_EQ(ClassicErrorCode(ENOENT, IoDirection::Read, "/no/such/folder/x"), 3);
  EXPECT_EQ(ClassicErrorCode(EACCES), 5);
  EXPECT_EQ(ClassicErrorCode(ENOSPC, IoDirection::Write), 101);
  EXPECT_EQ(ClassicErrorCode(EIO, IoDirection::Read), 100);
  EXPECT_EQ(ClassicErrorCode(EIO, IoDirection::Write), 160);
  EXPECT_EQ(ClassicErrorCode(EROFS), 150);
  EXPECT_EQ(ClassicErrorCode(EPIPE), 20000 + EPIPE);
}
