/*
 * Test helpers built on POSIX calls: a temporary folder that deletes itself, whole-file reads and
 * writes, shell commands through popen, and forked children. KillDuringWrites first times one
 * uninterrupted run of a writer child, then restarts the writer each round and sends SIGKILL at a
 * growing fraction of that time, calling prepare before and check after each run.
 * RunInBoundedChild caps a child's address space and run time. StartNullSink starts a PulseAudio
 * daemon at most once per process and stores the socket address that NullSinkServer returns.
 */
#include "common/test_util.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ludora::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ludora-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so the string's buffer must be writable.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  // A file that cannot be opened gives an empty string.
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, std::string_view data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

int RunCommand(const std::string& command, std::string* out) {
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  // The pipe is drained even when out is null, so the command never blocks on a full pipe before
  // pclose.
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    if (out) out->append(buf, n);
  int status = ::pclose(p);
  // A command ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Forks a child that tells the parent it starts (one byte on a pipe), runs write() and ends.
pid_t StartWriter(const std::function<void()>& write) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    char c = 1;
    if (::write(fds[1], &c, 1) != 1) ::_exit(3);
    write();
    ::_exit(0);
  }
  ::close(fds[1]);
  char c;
  // The parent returns only once the child is running; a child that dies first gives end of file,
  // which is ignored.
  if (::read(fds[0], &c, 1) != 1) c = 0;
  ::close(fds[0]);
  return pid;
}

}  // namespace

int KillDuringWrites(int rounds, const std::function<void()>& prepare, const std::function<void()>& write,
                     const std::function<void(int round)>& check) {
  using Clock = std::chrono::steady_clock;
  // One whole run gives the span over which the kills are spread.
  prepare();
  auto start = Clock::now();
  pid_t pid = StartWriter(write);
  int status = 0;
  ::waitpid(pid, &status, 0);
  auto whole = Clock::now() - start;
  int interrupted = 0;
  for (int round = 0; round < rounds; ++round) {
    prepare();
    pid = StartWriter(write);
    // With rounds = 7, the last round sleeps 7/8 × 5/4 = 35/32 of the whole run, so later kills
    // can miss a finished child.
    std::this_thread::sleep_for(whole * (round + 1) / (rounds + 1) * 5 / 4);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // A child that ended before the kill exits normally and is not counted.
    if (WIFSIGNALED(status)) ++interrupted;
    check(round);
  }
  return interrupted;
}

int RunInBoundedChild(const std::function<int()>& body, std::size_t extraAddressSpace, unsigned seconds) {
  // No child is forked here.
  if (extraAddressSpace && kAddressSanitizer) return -1;
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::alarm(seconds);
    if (extraAddressSpace) {
      // The first field of statm: the pages mapped now.
      unsigned long pages = 0;
      if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
      }
      // For example, 5000 mapped pages of 4096 bytes give 20480000 bytes plus extraAddressSpace.
      rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + extraAddressSpace;
      struct rlimit rl = {limit, limit};
      if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(120);
    }
    // An exception from body leaves 121, and a failed setrlimit exits with 120, so callers can
    // tell both from body's own codes.
    int code = 121;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // This is the raw wait status, which callers decode with WIFEXITED or WIFSIGNALED.
  return status;
}

namespace {
std::string nullSinkServer;
}  // namespace

bool StartNullSink() {
  // The lambda runs once per process, and its result, false included, is kept.
  static bool started = [] {
    if (RunCommand("command -v pulseaudio >/dev/null 2>&1") != 0) return false;
    // Because this static is built before the atexit handler is registered, the daemon is killed
    // before its folder is removed at exit.
    static TempDir dir;
    nullSinkServer = "unix:" + dir.path() + "/pulse/native";
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    ::unsetenv("PULSE_SERVER");
    if (RunCommand("pulseaudio --daemonize=yes --exit-idle-time=-1 -n --load='module-null-sink sink_name=nullsink' "
                   "--load=module-native-protocol-unix >/dev/null 2>&1") != 0 ||
        RunCommand("for i in $(seq 50); do pactl info >/dev/null 2>&1 && exit 0; sleep 0.1; done; exit 1") != 0)
      return false;
    std::atexit([] { RunCommand("pulseaudio --kill >/dev/null 2>&1"); });
    return true;
  }();
  return started;
}

std::string NullSinkServer() { return StartNullSink() ? nullSinkServer : std::string(); }

std::string SourceDir() { return LUDORA_SOURCE_DIR; }
std::string BinaryDir() { return LUDORA_BINARY_DIR; }

}  // namespace ludora::test
