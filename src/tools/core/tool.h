// Sub-commands of ludora-tool. Each takes the arguments after its own name and returns the
// process exit status; messages go to standard output and standard error.
#pragma once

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

int Pack(const Args& args);
int List(const Args& args);
int Extract(const Args& args);
int Execute(const Args& args);
// Settings, menus, pages, objects and scripts of a packed publication; --pages: one line per page.
int Dump(const Args& args);
// Every script of a packed publication checked without running it; status 1 when problems
// were found.
int Check(const Args& args);
// One page as a PNG file, rendered by the player beside ludora-tool (offscreen unless
// --display); status 0 once the file was written.
int Render(const Args& args);

}  // namespace ludora::tool
