#include "startup/start_sequence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/core/system_folders.h"
#include "script/engine.h"
#include "startup/container.h"

namespace ludora {

// The shared temporary folder is never used as it is: anybody may put a file there under the
// name of an entry (which would then be used as "already there") or a link (which the player
// would write through). Its place is taken by a folder of this run alone. The other folders are
// the author's choice and stay as they are: the Windows folder is the user's own, and the
// publication's folder and EXTRACTDIR are where the author wants the files.
std::string ChooseExtractionFolder(const PublicationSettings& s, const std::string& publicationFile) {
  std::string folder;
  if (s.extractOp & kExtractWindowsFolder) folder = WindowsFolder();
  else if (s.extractOp & kExtractTempFolder) folder = PrivateTempFolder();
  else if (s.extractOp & kExtractPubFolder) folder = ExtractFilePath(publicationFile);
  else if ((s.extractOp & kExtractOwnFolder) && !s.extractDir.empty()) {
    folder = IncludeTrailingPathDelimiter(s.extractDir);
    std::error_code ec;
    std::filesystem::create_directories(ToNativePath(folder), ec);
    if (!DirectoryExistsNative(ToNativePath(folder))) folder.clear();
  }
  if (folder.empty() || folder == "Error" || ::access(ToNativePath(folder).c_str(), W_OK) != 0)
    folder = PrivateTempFolder();
  return folder;
}

int ChooseStartPage(int start, const CommandLine& cl, int pageCount,
                    const std::function<int(std::string_view)>& findPage) {
  if (cl.screenSaverMode == kScreenSaverConfigure || cl.screenSaverMode == kScreenSaverConfigureC) {
    start = findPage("Config");
    if (start < 1) start = 1;
  } else if (auto k = cl.Switch('K'); k && !k->empty()) {
    start = findPage(*k);
    if (start < 1) start = 1;
  }
  if (start < 1 || start >= pageCount) start = pageCount > 1 ? 1 : 0;
  return start;
}

std::string ReadFailureText(int code) {
  std::string text = "Impossible d'acc\xE9" "der \xE0 des donn\xE9" "es de ressources.\r\r";
  text += code == kContainerNoMemory ? std::string("Pas assez de m\xE9moire !") : std::string(kReadErrorText);
  return text;
}

namespace {

// Whether the open file ends with a container's mark (its directory may still be damaged).
bool EndsWithContainerMark(int fd, std::int64_t size) {
  char mark[7] = {};
  std::int64_t d = 0;
  try {
    d = FindTrailerDistance(fd, size);
  } catch (const std::exception&) {
    d = 0;
  }
  return d >= 7 && d <= size && ::pread(fd, mark, sizeof mark, size - d) == 7 &&
         std::string_view(mark, sizeof mark) == kTrailer;
}

}  // namespace

bool CarriesPublication(const std::string& fileName) {
  int fd = ::open(ToNativePath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool marked = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && EndsWithContainerMark(fd, st.st_size);
  ::close(fd);
  return marked;
}

std::string OpenFailureReason(const std::string& fileName, int code) {
  if (code == kContainerNoMemory) return "not enough memory for the publication's directory";
  const std::string native = ToNativePath(fileName);
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::string("not found") : std::string(std::strerror(errno));
  struct stat st;
  std::string reason;
  if (::fstat(fd, &st) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    reason = "is a folder, not a publication file";
  } else if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
  } else {
    // A publication ends with its container's mark: without it the file is something else.
    reason = EndsWithContainerMark(fd, st.st_size) ? "the publication's directory is damaged"
                                                   : "not a publication (it does not end with a publication container)";
  }
  ::close(fd);
  return reason;
}

std::vector<std::string> SubroutineLabels(std::string_view subroutineScript) {
  std::vector<std::string> names;
  for (const auto& line : ParseScriptText(subroutineScript, nullptr).lines)
    if (line.kind == ParsedLine::Label) names.push_back(Trim(std::string_view(line.text).substr(1)));
  return names;
}

}  // namespace ludora
