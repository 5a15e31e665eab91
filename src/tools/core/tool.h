// Sub-commands of ludora-tool. Each takes the arguments after its own name and returns the
// process exit status; messages go to standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace ludora::tool {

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

}  // namespace ludora::tool
