// Running another program: the player for `render`, and the test runner's player runs.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ludora::tool {

struct ProcessRun {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // Environment changes over the caller's: a value sets the variable, nothing removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string workDir;    // empty: the caller's
  std::string outFile;    // standard output to this file; empty: the caller's
  std::string errFile;    // standard error to this file; empty: the caller's
  int timeoutSeconds = 0;  // 0: none; else the program (and what it started) is killed then
  // The address space the program may map (RLIMIT_AS), in bytes; 0: no limit.
  unsigned long long addressSpace = 0;
};

struct ProcessResult {
  bool started = false;
  std::string error;    // why it did not start
  int exitStatus = -1;  // when it exited
  int signal = 0;       // when a signal ended it
  bool timedOut = false;
  // "exit status 3", "killed by signal 11", "timed out after 60 s", "could not start: ..."
  std::string Describe(int timeoutSeconds) const;
  bool Succeeded() const { return started && !timedOut && signal == 0 && exitStatus == 0; }
};

ProcessResult RunProcess(const ProcessRun& run);

// The folder of the running executable (ends without "/").
std::string OwnExecutableFolder();

}  // namespace ludora::tool
