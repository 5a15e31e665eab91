/*
 * Tests the per-user runtime folder, the instance socket path built in it, and messaging over Unix
 * sockets. Env sets environment variables for a scope, which steers UserRuntimeFolder between
 * XDG_RUNTIME_DIR and the ludora-<euid> folder it makes in TMPDIR; the tests also check which
 * folders it refuses. The other tests bind their own listeners, one in the abstract namespace and
 * one on a path, to check PeerIsThisUser and each SendResult of SendToListener.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <filesystem>

#include "common/test_util.h"
#include "platform/core/user_socket.h"

using namespace ludora;

namespace {

// Sets an environment variable for the scope.
class Env {
 public:
  // Keeps any earlier value so the destructor can restore it. Only the pointer to name is kept, so
  // the name must outlive the object.
  Env(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Restores the saved value, or removes the variable if it was not set before.
  ~Env() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(UserSocket, TheFolderIsTheUsersOwnOrNone) {
  test::TempDir runtime, tmp;
  std::string own = tmp.path() + "/ludora-" + std::to_string(::geteuid());
  Env t("TMPDIR", tmp.path());
  {
    Env r("XDG_RUNTIME_DIR", runtime.path() + "/");
    EXPECT_EQ(UserRuntimeFolder(), runtime.path());
    // The name is turned to upper case, and its byte 0xE9 comes out as the two bytes 0xC3 0x89, as
    // the expected path spells out.
    EXPECT_EQ(InstanceSocketPath("Quiz\xE9"), runtime.path() + "/ludora-QUIZ\xC3\x89");
  }
  // A runtime folder open to others is not used: the user's own folder in TMPDIR is made.
  ::chmod(runtime.path().c_str(), 0755);
  {
    Env r("XDG_RUNTIME_DIR", runtime.path());
    EXPECT_EQ(UserRuntimeFolder(), own);
    struct stat st;
    // lstat is used so that a link in place of the folder would show as a link rather than as its
    // target.
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder of that name that others may enter, or a link, is refused.
    ::chmod(own.c_str(), 0755);
    // With the folder at mode 0755, neither a folder nor a socket path is given.
    EXPECT_EQ(UserRuntimeFolder(), "");
    EXPECT_EQ(InstanceSocketPath("Quiz"), "");
    std::filesystem::remove(own);
    // A link to a real directory, put where the folder was, is also refused.
    std::filesystem::create_directory_symlink(runtime.path(), own);
    EXPECT_EQ(UserRuntimeFolder(), "");
  }
}

// Checks PeerIsThisUser on both ends of a connection made by this user. Then, only as root, it
// checks a connection from a child that switched to another user id.
TEST(UserSocket, ListenersOfAnotherUserAreToldApart) {
  // A listener in the abstract namespace, which anyone may reach.
  int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string name = "ludora-test-" + std::to_string(::getpid());
  // For an abstract address, sun_path starts with the zero byte left by the value-initialised
  // addr, and the name follows without a terminator. So len is the offset of sun_path, plus 1,
  // plus the length of the name.
  name.copy(addr.sun_path + 1, name.size());
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  // This user's client.
  int mine = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(mine, reinterpret_cast<sockaddr*>(&addr), len), 0);
  int accepted = ::accept(server, nullptr, nullptr);
  EXPECT_TRUE(PeerIsThisUser(accepted));
  EXPECT_TRUE(PeerIsThisUser(mine));
  ::close(accepted);
  ::close(mine);
  // Changing user needs root. Without it, the listener is closed and the rest is skipped.
  if (::geteuid() != 0) {
    ::close(server);
    GTEST_SKIP() << "a client of another user needs root here";
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    // setgid must come before setuid, because once the uid is dropped the group can no longer be
    // changed. Exit code 2 marks a failed switch.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    int c = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::_exit(::connect(c, reinterpret_cast<sockaddr*>(&addr), len) == 0 ? 0 : 1);
  }
  accepted = ::accept(server, nullptr, nullptr);
  EXPECT_FALSE(PeerIsThisUser(accepted));
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Exit 0 from the child means its connect succeeded as the other user.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(accepted);
  ::close(server);
}

// With no socket file, or nobody listening on it, the result is NoListener. A message that needs
// no answer gives Sent. Waiting for an answer that never comes within the 200 given gives
// NoAnswer.
TEST(UserSocket, SendingToNothingToAStaleSocketAndToAMuteListener) {
  test::TempDir dir;
  std::string path = dir.file("s");
  std::string answer;
  EXPECT_EQ(SendToListener(path, "X[a]", &answer, 200), SendResult::NoListener);
  // A socket whose listener died.
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, path.size());
  // bind creates the socket file at path. The file stays after close, which makes the stale socket
  // of the last check.
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(s, 4), 0);
  // Listening but never answering: the message is delivered, the answer never comes.
  EXPECT_EQ(SendToListener(path, "C1\nx", nullptr, 200), SendResult::Sent);
  EXPECT_EQ(SendToListener(path, "X[a]", &answer, 200), SendResult::NoAnswer);
  ::close(s);
  // After close the file is still there but connecting fails, and that too reports NoListener.
  EXPECT_EQ(SendToListener(path, "X[a]", &answer, 200), SendResult::NoListener);
}
