// Files replaced whole: the new contents go to a fresh temporary file beside the target, which
// is then renamed over it. A reader, or the next run after a crash or a kill, finds either the
// old contents or the new ones, never a part of them. A kill at the wrong moment can leave the
// temporary file (".NAME.ludora-XXXXXX") behind, never a damaged target.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace ludora {

// The file a name stands for: the end of a chain of symbolic links, so that a rewrite replaces
// the file and keeps the link; the name itself when it is not a link. A link that points
// nowhere is returned as it is (and a replace with noReplace then refuses it: EEXIST).
std::string LinkTarget(const std::string& native);

// Every function returns 0 or an errno value.
class ReplacingWriter {
 public:
  ReplacingWriter() = default;
  ~ReplacingWriter();  // a writer that was not committed removes its temporary file
  ReplacingWriter(const ReplacingWriter&) = delete;
  ReplacingWriter& operator=(const ReplacingWriter&) = delete;

  // Creates the temporary file in the target's folder, mode 0666 less the umask (as a file
  // created in place would be).
  int Open(const std::string& target);
  int fd() const { return fd_; }
  // Appends all of data.
  int Write(std::string_view data);
  // Sets the mode when given, closes the file and renames it over the target. With noReplace
  // a target that exists meanwhile (a file, a folder or a link) is left alone: EEXIST.
  int Commit(std::optional<mode_t> mode, bool noReplace = false);
  // Removes the temporary file now.
  void Abort();
  const std::string& temporaryName() const { return temp_; }

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

// Stage of a failed ReplaceFileContents, for callers that report them differently.
enum class ReplaceStage { None, Create, Write, Commit };

// The whole of data becomes the target's contents through a ReplacingWriter.
int ReplaceFileContents(const std::string& target, std::string_view data, std::optional<mode_t> mode,
                        bool noReplace = false, ReplaceStage* failedAt = nullptr);

}  // namespace ludora
