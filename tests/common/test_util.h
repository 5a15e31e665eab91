// Small helpers shared by the tests: temporary folders and whole-file reads and writes.
#pragma once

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
std::string SourceDir();  // the project's source folder
std::string BinaryDir();  // the build folder

}  // namespace ludora::test
