/*
 * Runs another program with fork and execve, applying environment overrides, redirecting output to
 * files, changing the working folder, capping the address space and enforcing a timeout.
 * RunProcess prepares argv and the environment before forking, and the child sets itself up and
 * execs. The child reports a failed setup or exec as an errno through a close-on-exec pipe, which
 * the parent reads before polling waitpid every 20 ms. On timeout the parent kills the child's
 * whole process group, and Describe turns the ProcessResult into a short phrase.
 */
#include "tools/core/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace ludora::tool {

// Checks in this order: not started, timed out, signal, exit status. timeoutSeconds is used only
// in the message text.
std::string ProcessResult::Describe(int timeoutSeconds) const {
  if (!started) return "could not start: " + error;
  if (timedOut) return "timed out after " + std::to_string(timeoutSeconds) + " s";
  if (signal != 0) return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "exit status " + std::to_string(exitStatus);
}

namespace {

// Starts from a copy of the caller's environment. Each override removes any existing NAME= entry
// and then appends the new value, or appends nothing when the value is empty, which removes the
// variable.
std::vector<std::string> BuildEnvironment(const ProcessRun& run) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : run.env) {
    // Requires '=' right after the name, so overriding PATH leaves a PATHX=… entry alone.
    std::erase_if(env, [&](const std::string& s) { return s.size() > name.size() && s[name.size()] == '=' && s.starts_with(name); });
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// In the child after fork: only async-signal-safe calls until exec.
[[noreturn]] void Child(const ProcessRun& run, char* const* argv, char* const* envp, int reportFd) {
  ::setpgid(0, 0);  // its own group: a time-out ends what it started as well
  // Sends errno through the pipe and leaves with _exit(127), so no exit handlers of the forked
  // copy run.
  auto fail = [&] {
    int err = errno;
    (void)!::write(reportFd, &err, sizeof err);
    ::_exit(127);
  };
  auto redirect = [&](const std::string& file, int fd) {
    if (file.empty()) return;
    // O_CLOEXEC closes f at exec, while the dup2 copy on stdout or stderr does not carry the flag
    // and survives exec.
    int f = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f < 0 || ::dup2(f, fd) < 0) fail();
  };
  redirect(run.outFile, STDOUT_FILENO);
  redirect(run.errFile, STDERR_FILENO);
  if (!run.workDir.empty() && ::chdir(run.workDir.c_str()) != 0) fail();
  if (run.addressSpace) {
    // Both the soft and the hard limit are set to the same byte count.
    struct rlimit limit = {static_cast<rlim_t>(run.addressSpace), static_cast<rlim_t>(run.addressSpace)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) fail();
  }
  ::execve(argv[0], argv, envp);
  // execve returns only when it fails.
  fail();
  ::_exit(127);
}

}  // namespace

// argv and envp are pointer arrays into strings that stay alive in run and envStrings, and they
// are built before fork, so the child needs no allocation.
ProcessResult RunProcess(const ProcessRun& run) {
  ProcessResult result;
  if (run.argv.empty()) {
    result.error = "no program";
    return result;
  }
  std::vector<std::string> envStrings = BuildEnvironment(run);
  std::vector<char*> argv, envp;
  for (const auto& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // The child reports a failed exec through a pipe that closes on a successful one.
  int report[2];
  // Both ends close on a successful exec, so the parent's read sees end-of-file with 0 bytes. A
  // failure delivers the child's errno instead.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    result.error = std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return result;
  }
  // Child never returns: it execs or calls _exit.
  if (pid == 0) Child(run, argv.data(), envp.data(), report[1]);
  ::close(report[1]);
  int childErrno = 0;
  ssize_t n;
  // Blocks until the exec succeeds or the child writes its errno. The read is retried when a
  // signal interrupts it.
  do n = ::read(report[0], &childErrno, sizeof childErrno);
  while (n < 0 && errno == EINTR);
  ::close(report[0]);

  auto start = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    // WNOHANG polling lets the loop check the timeout between waits.
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) {
      result.error = std::strerror(errno);
      return result;
    }
    if (run.timeoutSeconds > 0 && !result.timedOut &&
        std::chrono::steady_clock::now() - start > std::chrono::seconds(run.timeoutSeconds)) {
      // Killing -pid reaches the group the child made with setpgid, including any programs it
      // started. The !timedOut check sends the kills only once.
      result.timedOut = true;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A failed exec is recognised only after the child has been reaped, so no zombie is left behind.
  if (n == static_cast<ssize_t>(sizeof childErrno)) {
    result.error = run.argv[0] + ": " + std::strerror(childErrno);
    return result;
  }
  result.started = true;
  // A time-out kill leaves signal at 0, so only timedOut records that outcome.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  else if (WIFSIGNALED(status) && !result.timedOut) result.signal = WTERMSIG(status);
  return result;
}

std::string OwnExecutableFolder() {
  std::error_code ec;
  // Reads the link /proc/self/exe. If that fails, "." is returned.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

}  // namespace ludora::tool
