// Sub-commands of ludora-tool. Each takes the arguments after its own name and returns the
// process exit status; messages go to standard output and standard error.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ludora {
class Container;
struct Publication;
struct ReadResult;
}  // namespace ludora

namespace ludora::tool {

// Opens a publication file and reads its text. False, after a message on standard error
// prefixed with the command's name, when the file cannot be opened; a text that was read but not
// accepted returns true with result.loaded false.
bool LoadPublication(const char* command, const std::string& file, Container& container, Publication& pub,
                     ReadResult& result);

using Args = std::vector<std::string>;

// The whole contents of a file; throws std::runtime_error when it cannot be read.
std::string ReadWhole(const std::filesystem::path& path);

// A private folder of the temporary folder (PREFIX-XXXXXX), removed with what it holds; the
// path is empty when it could not be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline constexpr const char* kPackUsage =
    "pack FOLDER OUT [--player EXE] [--keep-symbols] [--store] [--mode N] [--single-instance] [--splash NAME] "
    "[--preview NAME] [--icon FILE] [--display-mode WxHxBITS]";

// A folder -> a publication file, or a stand-alone player (--player: its copy goes in front,
// stripped unless --keep-symbols). Warns when the player would refuse the publication text.
int Pack(const Args& args);
int List(const Args& args);
int Extract(const Args& args);
int Execute(const Args& args);
// Settings, menus, pages, objects and scripts of a packed publication; --pages: one line per page.
int Dump(const Args& args);
// Every script and key of a packed publication, or of a folder's RUNTIME.PUB or RUNTIME.SRC,
// checked without running it; status 1 when problems were found, 2 when it could not be read.
int Check(const Args& args);
// One page as a PNG file, rendered by the player beside ludora-tool (offscreen unless
// --display); status 0 once the file was written.
int Render(const Args& args);
// The picture of a publication for file managers: its preview picture, else its start page
// rendered, at most SIZE pixels a side (built where Qt is: not in the Qt-free builds).
int Thumbnail(const Args& args);
// The publication format's reference pages (Markdown), written into a folder from the player's
// own tables: keys, object kinds, commands, built-in variables, error texts.
int Reference(const Args& args);
inline constexpr const char* kCartoonUsage = "cartoon PICTURE FRAMES OUT   (a picture of FRAMES frames side by side -> a cartoon file)";
// A cartoon file made of a picture (any format the player reads; a PNG is checked to be wide
// enough for its frames).
int Cartoon(const Args& args);

}  // namespace ludora::tool
