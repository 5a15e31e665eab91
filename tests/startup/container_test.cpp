#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>

#include "common/test_util.h"
#include "platform/core/paths.h"
#include "startup/container.h"
#include "startup/container_writer.h"
#include "startup/start_sequence.h"

using namespace ludora;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

namespace {

// A container assembled byte by byte, independently of our writer.
struct HandMade {
  std::string file;
  std::string dir;
  void I32(std::int32_t v, std::string& to) {
    for (int i = 0; i < 4; ++i) to += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  }
  void Str(const std::string& s) {
    dir += static_cast<char>(s.size() & 0xFF);
    dir += static_cast<char>(s.size() >> 8);
    dir += s;
  }
  static std::string Z(const std::string& data) {
    uLongf n = compressBound(data.size());
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(n);
    return out;
  }
  // Appends data to the file and a directory record for it.
  void Entry(const std::string& name, int kind, const std::string& data, bool compressed) {
    std::string bytes = compressed ? Z(data) : data;
    Str(name);
    dir += static_cast<char>(kind);
    I32(compressed ? static_cast<std::int32_t>(data.size()) : 0, dir);
    I32(static_cast<std::int32_t>(file.size()), dir);
    I32(static_cast<std::int32_t>(bytes.size()), dir);
    if (kind == 3) {
      I32(32, dir);
      I32(16, dir);
      dir += '\1';
    }
    file += bytes;
  }
  std::string Finish(const std::string& tail = "") { return FinishWith(static_cast<std::int32_t>(dir.size()), Z(dir)) + tail; }
  // The file with a directory of the given size and compressed stream, made by hand.
  std::string FinishWith(std::int32_t size, const std::string& stream) {
    std::string out = file;
    std::int32_t lengthPos = static_cast<std::int32_t>(out.size());
    I32(size, out);
    out += stream;
    I32(lengthPos - 213, out);
    out += "#n%B&e)";
    return out;
  }
};

// Header of a published application: stamp, run kind 0, mode 0, no single instance, no display
// change, no splash.
HandMade PublishedHeader() {
  HandMade h;
  h.file = std::string(300, 'E');  // stands for the executable
  h.I32(1234, h.dir);
  h.dir += std::string("\0\0\0\0", 4);
  h.Str("");
  return h;
}

// A zlib stream of mib MiB of zeros, made quickly: each compressed MiB is flushed whole, so
// that all but the first (which carries the stream's header) are the same bytes.
std::string ZerosStream(int mib) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE);
  std::string zeros(1 << 20, '\0');
  auto compressed = [&] {
    std::string out(compressBound(zeros.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FULL_FLUSH);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  std::string stream = compressed();
  std::string mibs = compressed();
  deflateEnd(&z);
  for (int i = 1; i < mib; ++i) stream += mibs;
  // An empty last block, then the Adler-32 of the zeros (a = 1, b = the count), high byte first.
  stream += std::string("\x03\x00", 2);
  std::uint32_t adler = static_cast<std::uint32_t>((static_cast<std::uint64_t>(mib) << 20) % 65521) << 16 | 1;
  for (int shift = 24; shift >= 0; shift -= 8) stream += static_cast<char>(adler >> shift);
  return stream;
}

std::string SampleFile(TempDir& tmp, const std::string& tail = "") {
  HandMade h = PublishedHeader();
  h.Entry("C:\\Author\\pics\\Cat.bmp", 3, "BM-cat-picture", true);
  h.Entry("C:\\Author\\snd.wav", 4, "RIFF-stored", false);
  h.Entry("C:\\Author\\dup.txt", 0, "first", false);
  h.Entry("C:\\Author\\dup.txt", 0, "second", true);
  h.Entry("zero.txt", 0, "", false);
  h.Entry("RUNTIME.PUB", 1, "TITLE=Hand\r\nBUILD=1\r\n", false);
  std::string path = tmp.file("pub.exe");
  WriteFileBytes(path, h.Finish(tail));
  return path;
}

}  // namespace

TEST(Container, ReadsAHandMadeContainer) {
  TempDir tmp;
  Container c;
  ASSERT_EQ(c.OpenContainer(SampleFile(tmp)), kContainerOk);
  EXPECT_EQ(c.header().stamp, 1234);
  EXPECT_EQ(c.header().runKind, 0);
  EXPECT_EQ(c.header().startPage, 1);
  ASSERT_EQ(c.entries().size(), 6u);
  const ContainerEntry& pic = c.entries()[0];
  EXPECT_EQ(pic.kind, 3);
  EXPECT_EQ(pic.width, 32);
  EXPECT_EQ(pic.height, 16);
  EXPECT_TRUE(pic.imageFlag);
  std::string data;
  EXPECT_EQ(c.ReadEntryToMemory("c:\\author\\PICS\\cat.BMP", data), 0);
  EXPECT_EQ(data, "BM-cat-picture");
  EXPECT_EQ(c.ReadEntryToMemory("C:/Author/snd.wav", data), 0);  // "/" found as "\"
  EXPECT_EQ(data, "RIFF-stored");
  EXPECT_EQ(c.ReadEntryToMemory("C:\\Author\\dup.txt", data), 0);  // the later one wins
  EXPECT_EQ(data, "second");
  EXPECT_EQ(c.ReadEntryToMemory("zero.txt", data), 0);
  EXPECT_EQ(data, "");
  EXPECT_EQ(c.ReadEntryToMemory("nothing", data), 1);
  ASSERT_NE(c.FindEntry("runtime.pub"), nullptr);
  c.HidePublicationText();
  EXPECT_EQ(c.FindEntry("RUNTIME.PUB"), nullptr);
}

TEST(Container, TrailerSearchSkipsTrailingDataUpTo10000Bytes) {
  struct Case { std::string tail; int code; };
  const Case cases[] = {
      {"", kContainerOk},
      {"#", kContainerOk},                              // a trailer byte right after the trailer
      {std::string(5000, 'x'), kContainerOk},
      {std::string(3001, 'n') + "e)%#B&", kContainerOk},  // bytes of the trailer in the way
      {std::string(9990, 'x'), kContainerOk},
      {std::string(10010, 'x'), kContainerReadError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail.size());
    TempDir tmp;
    Container container;
    EXPECT_EQ(container.OpenContainer(SampleFile(tmp, c.tail)), c.code);
  }
}

TEST(Container, DirectoryHeaderOfTestRunsAndScreenSavers) {
  HandMade h;
  h.I32(7, h.dir);
  h.dir += '\3';       // test run with a start page
  h.I32(5, h.dir);
  h.Str("link");
  h.Str("C:\\Source\\");
  h.Str("third");
  h.Str("");
  h.dir += '\1';       // screen saver: no display-change byte
  h.dir += '\0';
  h.Str("splash.bmp");
  h.Str("preview.bmp");
  h.Entry("a.txt", 0, "A", true);
  TempDir tmp;
  WriteFileBytes(tmp.file("x.scr"), h.Finish());
  Container c;
  ASSERT_EQ(c.OpenContainer(tmp.file("x.scr")), kContainerOk);
  EXPECT_EQ(c.header().runKind, 2);
  EXPECT_EQ(c.header().startPage, 5);
  EXPECT_TRUE(c.header().debugging());
  EXPECT_EQ(c.header().sourceFolder, "C:\\Source\\");
  EXPECT_EQ(c.header().pubMode, 1);
  EXPECT_EQ(c.header().splashName, "splash.bmp");
  EXPECT_EQ(c.header().previewName, "preview.bmp");
  ASSERT_EQ(c.entries().size(), 1u);

  // Embedded names map to real paths in a test run, first pair of a name kept.
  c.SetEmbeddedFiles("pic.bmp=/src/pic.bmp\xB6" "PIC.BMP=/other\xB6" "embedded:\\\\\\snd.wav=/src/snd.wav");
  EXPECT_EQ(c.MapEmbeddedName("embedded:\\\\\\Pic.bmp"), "/src/pic.bmp");
  EXPECT_EQ(c.MapEmbeddedName("embedded:\\\\\\snd.wav"), "/src/snd.wav");
  EXPECT_EQ(c.MapEmbeddedName("plain.bmp"), "plain.bmp");
}

TEST(Container, PackageFileOpenedWhileReplacingHasNoHeader) {
  HandMade h;
  h.I32(1, h.dir);
  h.dir += '\0';
  h.Entry("inside.txt", 0, "pkg", false);
  TempDir tmp;
  WriteFileBytes(tmp.file("next.PKG"), h.Finish());
  Container c;
  ASSERT_EQ(c.OpenContainer(tmp.file("next.PKG"), true), kContainerOk);
  EXPECT_EQ(c.header().pubMode, 3);
  ASSERT_NE(c.FindEntry("inside.txt"), nullptr);
  // Opened normally the same bytes are read as a header and the entries come out wrong.
  Container d;
  EXPECT_EQ(d.OpenContainer(tmp.file("next.PKG")), kContainerReadError);
}

TEST(Container, DamagedFilesFailWithCode100) {
  TempDir tmp;
  std::string good = ReadFileBytes(SampleFile(tmp));
  auto withI32 = [](std::string s, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
  };
  std::size_t pointerAt = good.size() - 11;
  std::int32_t p = 0;
  for (int i = 3; i >= 0; --i) p = p << 8 | static_cast<unsigned char>(good[pointerAt + i]);
  std::string corruptZ = good;
  corruptZ[p + 217 + 3] ^= 0x55;
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"only the trailer", "#n%B&e)"},
      {"truncated", good.substr(200)},
      {"pointer beyond the end", withI32(good, pointerAt, 0x7FFFFF00)},
      {"negative pointer", withI32(good, pointerAt, -5000)},
      {"directory claims gigabytes", withI32(good, p + 213, 0x7FFFFFFF)},
      {"directory claims more than it holds", withI32(good, p + 213, 4000)},
      {"corrupt zlib", corruptZ},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteFileBytes(tmp.file("bad"), bytes);
    Container c;
    EXPECT_EQ(c.OpenContainer(tmp.file("bad")), kContainerReadError);
    EXPECT_FALSE(c.isOpen());
  }
  Container c;
  EXPECT_EQ(c.OpenContainer(tmp.file("does-not-exist")), kContainerReadError);
  EXPECT_EQ(c.OpenContainer(tmp.path()), kContainerReadError);  // a folder
}

TEST(Container, DirectoryBoundedByWhatTheFileHolds) {
  TempDir tmp;
  // 2^30 bytes of zeros (headers and records of empty names) in a file of about 1 MB.
  std::string zeros = ZerosStream(1024);
  ASSERT_LT(zeros.size(), 1100000u);
  HandMade bomb = PublishedHeader();
  // 4000 empty records: 60,000 bytes, a size allowed, but compressed to about a hundred bytes.
  HandMade crowded = PublishedHeader();
  crowded.dir += std::string(4000 * 15, '\0');
  // As dense as the directories of real publications get: 20,000 empty files under one long folder.
  HandMade dense = PublishedHeader();
  const std::string folder = "C:\\Documents and Settings\\Auteur\\Mes documents\\Mes publications\\"
                             "Encyclop\xE9" "die des animaux\\Version finale\\Images et sons\\";
  for (int i = 0; i < 20000; ++i) dense.Entry(folder + "image" + std::to_string(i) + ".bmp", 0, "", false);
  const struct {
    const char* what;
    std::string bytes;
    int code;
    std::size_t addressSpace;  // what the child may map beyond what it maps now
  } cases[] = {
      {"2^30 bytes of zeros", bomb.FinishWith(1 << 30, zeros), kContainerReadError, 256u << 20},
      {"more entries than compressed bytes", crowded.Finish(), kContainerReadError, 0},
      {"20,000 empty files", dense.Finish(), kContainerOk, 0},
  };
  bool skipped = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(tmp.file("p"), c.bytes);
    // Refused at once: within a small address space, never with "not enough memory".
    int status = test::RunInBoundedChild(
        [&] {
          Container container;
          int code = container.OpenContainer(tmp.file("p"));
          return code == kContainerOk && container.entries().size() != 20000 ? 99 : code;
        },
        c.addressSpace, 20);
    if (status == -1) {
      skipped = true;
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), c.code);
  }
  if (skipped) GTEST_SKIP() << "the file of zeros needs an address space limit, which the address sanitizer cannot have";
}

TEST(Container, DamagedEntriesFailWithoutLeavingFiles) {
  HandMade h = PublishedHeader();
  std::string z = HandMade::Z(std::string(5000, 'q'));
  // A compressed entry whose data is cut in half, one that lies beyond the end of the file, and
  // one claiming a size its data cannot hold.
  h.Str("cut.txt");
  h.dir += '\0';
  h.I32(5000, h.dir);
  h.I32(static_cast<std::int32_t>(h.file.size()), h.dir);
  h.I32(static_cast<std::int32_t>(z.size() / 2), h.dir);
  h.file += z.substr(0, z.size() / 2);
  h.Str("outside.txt");
  h.dir += '\0';
  h.I32(0, h.dir);
  h.I32(1 << 30, h.dir);
  h.I32(100, h.dir);
  h.Str("bomb.txt");
  h.dir += '\0';
  h.I32(0x7FFFFFFF, h.dir);
  h.I32(0, h.dir);
  h.I32(10, h.dir);
  TempDir tmp;
  WriteFileBytes(tmp.file("p"), h.Finish());
  Container c;
  ASSERT_EQ(c.OpenContainer(tmp.file("p")), kContainerOk);
  c.SetExtractionFolder(tmp.file("x"));
  std::filesystem::create_directory(tmp.file("x"));
  std::string data;
  for (const char* name : {"cut.txt", "outside.txt", "bomb.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(c.ReadEntryToMemory(name, data), 2);
    auto x = c.ExtractEntry(*c.FindEntry(name), false);
    EXPECT_EQ(x.result, kExtractException);
    EXPECT_FALSE(FileExistsNative(tmp.file(std::string("x/") + name)));
    EXPECT_FALSE(c.FindEntry(name)->extracted);
  }
  WriteFileBytes(tmp.file("keep.txt"), "precious");
  EXPECT_FALSE(c.ExtractToFile("cut.txt", tmp.file("keep.txt"), false).empty());
  EXPECT_EQ(ReadFileBytes(tmp.file("keep.txt")), "precious");
}

TEST(Container, ExtractionNamingAndDeletionAtTheEnd) {
  TempDir tmp;
  std::string pub = SampleFile(tmp);
  std::filesystem::create_directory(tmp.file("x"));
  WriteFileBytes(tmp.file("x/snd.wav"), "RIFF-before");  // the user's own, of the entry's size
  Container c;
  ASSERT_EQ(c.OpenContainer(pub), kContainerOk);
  c.SetExtractionFolder(tmp.file("x"));
  c.SetExtractOptions(kExtractTempFolder | kExtractDeleteAtEnd);

  auto own = c.ExtractEntry(*c.FindEntry("C:\\Author\\pics\\Cat.bmp"), false);
  EXPECT_EQ(own.result, kExtractDone);
  EXPECT_EQ(own.path, tmp.file("x/Cat.bmp"));
  EXPECT_EQ(ReadFileBytes(own.path), "BM-cat-picture");
  EXPECT_TRUE(c.FindEntry("C:\\Author\\pics\\Cat.bmp")->extracted);

  auto there = c.ExtractEntry(*c.FindEntry("C:\\Author\\snd.wav"), false);
  EXPECT_EQ(there.result, kExtractAlreadyThere);
  EXPECT_EQ(ReadFileBytes(tmp.file("x/snd.wav")), "RIFF-before");
  EXPECT_FALSE(c.FindEntry("C:\\Author\\snd.wav")->extracted);

  auto unique = c.ExtractEntry(*c.FindEntry("C:\\Author\\dup.txt"), true);
  EXPECT_EQ(unique.result, kExtractDone);
  EXPECT_EQ(ExtractFileExt(unique.path), ".txt");
  EXPECT_NE(unique.path, tmp.file("x/dup.txt"));
  EXPECT_EQ(ReadFileBytes(unique.path), "second");

  // ReleaseFile deletes one extracted copy; a file that was already there is never ours.
  c.ReleaseFile("c:\\author\\dup.TXT");
  EXPECT_FALSE(FileExistsNative(unique.path));
  c.CloseContainer(true);
  EXPECT_FALSE(FileExistsNative(own.path));
  EXPECT_EQ(ReadFileBytes(tmp.file("x/snd.wav")), "RIFF-before");

  // Without the delete bit the files stay.
  ASSERT_EQ(c.OpenContainer(pub), kContainerOk);
  c.SetExtractOptions(kExtractTempFolder);
  EXPECT_EQ(c.ExtractEntry(*c.FindEntry("C:\\Author\\pics\\Cat.bmp"), false).result, kExtractDone);
  c.CloseContainer(true);
  EXPECT_TRUE(FileExistsNative(tmp.file("x/Cat.bmp")));
}

TEST(Container, NothingPutInTheSharedTemporaryFolderBeforehandIsUsedOrWrittenThrough) {
  TempDir tmp;
  TempDir shared;  // stands for the temporary folder that every user can write to
  ::setenv("TMPDIR", shared.path().c_str(), 1);
  // Another user was there first, under the names of the entries: a picture of their own and a
  // link to a file of the player's user.
  WriteFileBytes(shared.file("Cat.bmp"), "planted picture");
  WriteFileBytes(tmp.file("mine.wav"), "the user's own file");
  ASSERT_EQ(::symlink(tmp.file("mine.wav").c_str(), shared.file("snd.wav").c_str()), 0);
  ASSERT_EQ(::symlink(tmp.file("created").c_str(), shared.file("dup.txt").c_str()), 0);
  std::string pub = SampleFile(tmp);
  PublicationSettings s;
  s.extractOp = kExtractTempFolder | kExtractDeleteAtEnd;
  std::string folder = ChooseExtractionFolder(s, pub);
  // A fresh folder of this run alone, inside the temporary folder.
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(IncludeTrailingPathDelimiter(folder), IncludeTrailingPathDelimiter(shared.path()));
  EXPECT_EQ(ExtractFilePath(ExcludeTrailingPathDelimiter(folder)), IncludeTrailingPathDelimiter(shared.path()));
  struct stat st;
  ASSERT_EQ(::lstat(ToNativePath(folder).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder that cannot be written to falls back to the same private folder.
  PublicationSettings own;
  own.extractOp = kExtractOwnFolder;
  own.extractDir = "/proc/no/such/folder";
  EXPECT_EQ(ChooseExtractionFolder(own, pub), folder);

  Container c;
  ASSERT_EQ(c.OpenContainer(pub), kContainerOk);
  c.SetExtractionFolder(folder);
  c.SetExtractOptions(s.extractOp);
  for (const char* name : {"C:\\Author\\pics\\Cat.bmp", "C:\\Author\\snd.wav", "C:\\Author\\dup.txt"}) {
    SCOPED_TRACE(name);
    Container::Resolved r = c.ResolveFile(name);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(ExtractFilePath(r.path), IncludeTrailingPathDelimiter(folder));
  }
  EXPECT_EQ(ReadFileBytes(ToNativePath(c.ResolveFile("C:\\Author\\pics\\Cat.bmp").path)), "BM-cat-picture");
  EXPECT_EQ(ReadFileBytes(ToNativePath(c.ResolveFile("C:\\Author\\snd.wav").path)), "RIFF-stored");
  EXPECT_EQ(ReadFileBytes(tmp.file("mine.wav")), "the user's own file");
  EXPECT_FALSE(std::filesystem::exists(tmp.file("created")));
  EXPECT_EQ(ReadFileBytes(shared.file("Cat.bmp")), "planted picture");
  // Inside the private folder a file already there is used as it is (the second resolution).
  EXPECT_EQ(c.ExtractEntry(*c.FindEntry("C:\\Author\\snd.wav"), false).result, kExtractAlreadyThere);
  // The end of the run takes the files and the folder away.
  c.CloseContainer(true);
  EXPECT_FALSE(std::filesystem::exists(ToNativePath(folder)));
  ::unsetenv("TMPDIR");
}

TEST(Container, AFileAlreadyInASharedFolderIsUsedOnlyWhenItIsTheUsersOwnOfTheEntrysSize) {
  TempDir tmp;
  std::string pub = SampleFile(tmp);
  std::filesystem::create_directory(tmp.file("shared"));
  WriteFileBytes(tmp.file("victim"), "the user's own file");
  const uid_t other = ::geteuid() + 4242;
  const struct {
    const char* entry;
    const char* name;       // in the folder
    const char* planted;    // its contents; nullptr: a link to the victim
    bool otherUser;         // given to another user
    int result;
    const char* after;
  } cases[] = {
      {"C:\\Author\\pics\\Cat.bmp", "Cat.bmp", "BM-own-picture", false, kExtractAlreadyThere, "BM-own-picture"},
      {"C:\\Author\\snd.wav", "snd.wav", "RIFF", false, kExtractDone, "RIFF-stored"},
      {"C:\\Author\\dup.txt", "dup.txt", "theirs", true, kExtractDone, "second"},
      {"zero.txt", "zero.txt", nullptr, false, kExtractDone, ""},
  };
  Container c;
  ASSERT_EQ(c.OpenContainer(pub), kContainerOk);
  c.SetExtractionFolder(tmp.file("shared"));
  c.SetExtractOptions(kExtractPubFolder);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::string path = tmp.file(std::string("shared/") + k.name);
    if (k.planted) WriteFileBytes(path, k.planted);
    else ASSERT_EQ(::symlink(tmp.file("victim").c_str(), path.c_str()), 0);
    if (k.otherUser && ::chown(path.c_str(), other, other) != 0) GTEST_SKIP() << "cannot give a file to another user";
    auto x = c.ExtractEntry(*c.FindEntry(k.entry), false);
    EXPECT_EQ(x.result, k.result);
    EXPECT_EQ(c.FindEntry(k.entry)->extracted, k.result == kExtractDone);
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(ReadFileBytes(path), k.after);
  }
  EXPECT_EQ(ReadFileBytes(tmp.file("victim")), "the user's own file");
}

TEST(Container, ExtractionNeverWritesThroughALinkNorKeepsAFileCutShort) {
  TempDir tmp;
  std::string pub = SampleFile(tmp);
  std::filesystem::create_directory(tmp.file("x"));
  ASSERT_EQ(::symlink(tmp.file("elsewhere").c_str(), tmp.file("x/Cat.bmp").c_str()), 0);
  Container c;
  ASSERT_EQ(c.OpenContainer(pub), kContainerOk);
  c.SetExtractionFolder(tmp.file("x"));
  // A link pointing nowhere: not followed but replaced.
  EXPECT_EQ(c.ExtractEntry(*c.FindEntry("C:\\Author\\pics\\Cat.bmp"), false).result, kExtractDone);
  EXPECT_FALSE(std::filesystem::exists(tmp.file("elsewhere")));
  EXPECT_FALSE(std::filesystem::is_symlink(tmp.file("x/Cat.bmp")));
  EXPECT_EQ(ReadFileBytes(tmp.file("x/Cat.bmp")), "BM-cat-picture");
  // A folder of the entry's name stays, and the extraction fails.
  std::filesystem::create_directory(tmp.file("x/dup.txt"));
  EXPECT_EQ(c.ExtractEntry(*c.FindEntry("C:\\Author\\dup.txt"), false).result, kExtractFailed);
  EXPECT_TRUE(std::filesystem::is_directory(tmp.file("x/dup.txt")));
  std::filesystem::remove(tmp.file("x/dup.txt"));
  // No folder at all: nothing is written (never into the current folder).
  c.SetExtractionFolder("");
  EXPECT_EQ(c.ExtractEntry(*c.FindEntry("C:\\Author\\snd.wav"), false).result, kExtractFailed);
  EXPECT_FALSE(std::filesystem::exists("snd.wav"));
  c.SetExtractionFolder(tmp.file("x"));
  EXPECT_EQ(c.ExtractEntry(*c.FindEntry("C:\\Author\\snd.wav"), false).result, kExtractDone);
  // Only the extracted files are left: no temporary file beside them.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp.file("x"))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Cat.bmp", "snd.wav"}));
}

TEST(Container, ReadEntryBytesAndExtractToFile) {
  TempDir tmp;
  Container c;
  ASSERT_EQ(c.OpenContainer(SampleFile(tmp)), kContainerOk);
  char buf[64];
  struct Case { const char* name; std::int64_t offset, count; int result; const char* bytes; };
  const Case cases[] = {
      {"missing", 0, 4, -2, ""},
      {"C:\\Author\\snd.wav", 0, 4, 4, "RIFF"},
      {"C:\\Author\\snd.wav", 5, 100, 6, "stored"},
      {"C:\\Author\\snd.wav", 11, 5, 0, ""},
      {"C:\\Author\\snd.wav", 50, 5, 0, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    int n = c.ReadEntryBytes(k.name, k.offset, buf, k.count);
    EXPECT_EQ(n, k.result);
    if (n > 0) {
      EXPECT_EQ(std::string(buf, n), k.bytes);
    }
  }
  // Raw bytes of a compressed entry are its zlib stream.
  ASSERT_EQ(c.ReadEntryBytes("C:\\Author\\pics\\Cat.bmp", 0, buf, 1), 1);
  EXPECT_EQ(buf[0], '\x78');

  EXPECT_EQ(c.ExtractToFile("C:\\Author\\pics\\Cat.bmp", tmp.file("out.bmp"), false), "");
  EXPECT_EQ(ReadFileBytes(tmp.file("out.bmp")), "BM-cat-picture");
  EXPECT_EQ(c.ExtractToFile("missing", tmp.file("none"), false), "Le fichier n'existe pas.");
  EXPECT_FALSE(FileExistsNative(tmp.file("none")));
  EXPECT_EQ(c.ExtractToFile("missing", tmp.file("empty"), true), "");
  EXPECT_EQ(ReadFileBytes(tmp.file("empty")), "");
  // A link is followed as FileWrite follows it: the file it points to gets the contents, keeps
  // its permissions, and the link stays; a link pointing nowhere is refused.
  WriteFileBytes(tmp.file("real.bmp"), "old");
  ::chmod(tmp.file("real.bmp").c_str(), 0640);
  ASSERT_EQ(::symlink("real.bmp", tmp.file("link.bmp").c_str()), 0);
  EXPECT_EQ(c.ExtractToFile("C:\\Author\\pics\\Cat.bmp", tmp.file("link.bmp"), false), "");
  struct stat st;
  ASSERT_EQ(::lstat(tmp.file("link.bmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileBytes(tmp.file("real.bmp")), "BM-cat-picture");
  ASSERT_EQ(::stat(tmp.file("real.bmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(::symlink("nowhere", tmp.file("dangling").c_str()), 0);
  EXPECT_NE(c.ExtractToFile("C:\\Author\\pics\\Cat.bmp", tmp.file("dangling"), false), "");
  EXPECT_FALSE(std::filesystem::exists(tmp.file("nowhere")));
  ASSERT_EQ(::lstat(tmp.file("dangling").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(Container, ResolveFileOrder) {
  TempDir tmp;
  std::string pub = SampleFile(tmp);
  WriteFileBytes(tmp.file("pubdir/.hidden/target.txt"), "hidden");
  WriteFileBytes(tmp.file("pubdir/a/b/Target.TXT"), "deep");
  WriteFileBytes(tmp.file("pubdir/top.txt"), "top");
  WriteFileBytes(tmp.file("elsewhere.txt"), "as written");
  std::filesystem::create_directory(tmp.file("x"));
  Container c;
  ASSERT_EQ(c.OpenContainer(pub), kContainerOk);
  c.SetExtractionFolder(tmp.file("x"));
  c.SetPublicationFolder(tmp.file("pubdir") + "/");

  auto r = c.ResolveFile("C:\\Author\\snd.wav");  // an entry: extracted under its own name
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.path, tmp.file("x/snd.wav"));
  EXPECT_EQ(ReadFileBytes(r.path), "RIFF-stored");

  r = c.ResolveFile("D:\\old\\place\\target.txt");  // bare name searched below the folder
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.path, tmp.file("pubdir/a/b/Target.TXT"));

  r = c.ResolveFile(tmp.file("pubdir/top.txt"));
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.path, tmp.file("pubdir/top.txt"));

  r = c.ResolveFile(tmp.file("elsewhere.txt"));
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.path, tmp.file("elsewhere.txt"));

  r = c.ResolveFile("nowhere.txt");
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.errorCode, 2);
}

TEST(Container, WriterRoundTripsThroughTheReader) {
  std::vector<PackEntry> entries(3);
  entries[0] = {"RUNTIME.PUB", kEntryPublicationText, "BUILD=1\r\n"};
  entries[1] = {"big.bin", 0, std::string(100000, 'z')};
  entries[2] = {"raw.bin", 0, "raw", false};
  TempDir tmp;
  WriteFileBytes(tmp.file("p"), "PLAYER" + BuildContainer(entries, PackOptions{}, 6));
  Container c;
  ASSERT_EQ(c.OpenContainer(tmp.file("p")), kContainerOk);
  ASSERT_EQ(c.entries().size(), 3u);
  EXPECT_EQ(c.entries().back().name, "RUNTIME.PUB");  // stored last, uncompressed
  EXPECT_FALSE(c.entries().back().compressed());
  EXPECT_LT(c.FindEntry("big.bin")->storedSize, 1000);
  std::string data;
  EXPECT_EQ(c.ReadEntryToMemory("big.bin", data), 0);
  EXPECT_EQ(data, entries[1].data);
  // The publication text ends where the directory's length field begins.
  const ContainerEntry& text = c.entries().back();
  std::string file = ReadFileBytes(tmp.file("p"));
  std::int64_t lengthPos = text.dataPos + text.storedSize;
  EXPECT_EQ(file.substr(file.size() - 7), "#n%B&e)");
  std::int32_t p = 0;
  for (int i = 3; i >= 0; --i) p = p << 8 | static_cast<unsigned char>(file[file.size() - 11 + i]);
  EXPECT_EQ(p + 213, lengthPos);
}
