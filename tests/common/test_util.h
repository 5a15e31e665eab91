// Small helpers shared by the tests: temporary folders and whole-file reads and writes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ludora::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const;  // path() + "/" + name

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view data);
// Runs a shell command, returns its exit status; standard output goes to *out when given.
int RunCommand(const std::string& command, std::string* out = nullptr);
// Kills a writer in the middle of its work, again and again. Each round runs prepare(), then
// write() in a child process that is killed with SIGKILL at a different moment of its run (the
// moments spread over a little more than one whole run, measured first), then check(round) in
// this process. Returns the number of rounds whose kill came before the child ended.
int KillDuringWrites(int rounds, const std::function<void()>& prepare, const std::function<void()>& write,
                     const std::function<void(int round)>& check);

// Whether this build runs under the address sanitizer (whose shadow memory needs a huge address
// space: no address space limit can be set under it).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Runs body() in a child process and returns its wait status. The child may map at most
// extraAddressSpace bytes more than this process maps now (0: no limit), so that running out of
// memory is quick and never takes the machine's memory, and it is killed (SIGALRM) after
// seconds. With the address sanitizer, whose shadow memory needs a huge address space, the
// limit cannot be set: then nothing runs and the result is -1.
int RunInBoundedChild(const std::function<int()>& body, std::size_t extraAddressSpace, unsigned seconds);

// A PulseAudio server with a null sink in a private runtime folder, for this process (call it
// before Qt looks for audio devices); stopped at exit. False when there is none.
bool StartNullSink();
// That server's address for PULSE_SERVER (started first when it is not yet), or empty.
std::string NullSinkServer();

std::string SourceDir();  // the project's source folder
std::string BinaryDir();  // the build folder

}  // namespace ludora::test
