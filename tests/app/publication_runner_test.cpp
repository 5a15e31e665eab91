// The runner of tests/publications/ cases: what it packs, how it compares, and the
// known_failure mark that turns the verdict round.
#include <gtest/gtest.h>

#include "common/test_util.h"

using namespace ludora::test;

namespace {

// The publication reports which of the case's files it holds, and the folder it runs from.
const char* kSource =
    "TITLE=Test\nBUILD=1\nNEWPAGE=Un\nPGENTERACTION=\n"
    "  FileExists \"embedded:\\\\\\data.txt\" \"[Data]\"\n"
    "  FileExists \"embedded:\\\\\\expected.txt\" \"[Expected]\"\n"
    "  FileExists \"embedded:\\\\\\answers\" \"[Answers]\"\n"
    "  FileExists \"embedded:\\\\\\known_failure\" \"[Known]\"\n"
    "  AlertBox \"[Data] [Expected] [Answers] [Known]\" \"[PubDir]\"\n"
    "  Exit \"\" \"\"\n";
// Only data.txt is found embedded, so the runner packs the case's data files but not expected.txt,
// answers or known_failure. The box is answered "1" from the case's answers file.
const char* kRightOutput = "[dialog] query \"True False False False\": $TMP/ [OK] -> answered \"1\"\n";

}  // namespace

// Without known_failure a match exits 0 and a mismatch exits 1 with a diff. With the mark, the
// verdict turns round: a failing case exits 0, and a passing one exits 1 and asks for the mark to
// be removed.
TEST(PublicationRunner, VerdictsWithAndWithoutTheKnownFailureMark) {
  const struct {
    const char* what;
    std::string expected;
    bool known;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"match", kRightOutput, false, 0, {"publication case: ok"}},
      {"mismatch", "something else\n", false, 1,
       {"FAILED", "- something else", std::string("+ ") + kRightOutput}},
      {"known and failing", "something else\n", true, 0, {"fails as known (known_failure)", "- something else"}},
      {"known but passing", kRightOutput, true, 1, {"passes now: remove its known_failure mark"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFileBytes(dir.file("case/RUNTIME.SRC"), kSource);
    WriteFileBytes(dir.file("case/data.txt"), "donnees");
    WriteFileBytes(dir.file("case/answers"), "1\n");
    WriteFileBytes(dir.file("case/expected.txt"), c.expected);
    if (c.known) WriteFileBytes(dir.file("case/known_failure"), "why\n");
    std::string out;
    // LUDORA_RUNNER is the runner's path, given at build time. Standard error is merged so its
    // messages can be searched.
    int status = RunCommand(std::string(LUDORA_RUNNER) + " " + dir.file("case") + " 2>&1", &out);
    EXPECT_EQ(status, c.status) << out;
    for (const auto& s : c.says) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
  }
}

TEST(PublicationRunner, APlayerThatNeverEndsIsStoppedAndSaysSo) {
  TempDir dir;
  WriteFileBytes(dir.file("case/RUNTIME.SRC"), "TITLE=Test\nBUILD=1\nNEWPAGE=Un\n");
  WriteFileBytes(dir.file("case/expected.txt"), "");
  std::string out;
  // The publication has no script and never exits, so the runner stops it after 2 s. It exits 1
  // and shows the timeout as an added line of output.
  int status = RunCommand(std::string(LUDORA_RUNNER) + " " + dir.file("case") + " --timeout 2 2>&1", &out);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("+ [timed out after 2 s]"), std::string::npos) << out;
}
