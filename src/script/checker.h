// Static checking of script texts: the mistakes that would stop a run, found before it runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ludora {

class CommandTable;

struct ScriptIssue {
  int line = 0;  // 1-based line of the script
  std::string message;
};

struct ScriptCheckContext {
  const CommandTable* commands = nullptr;  // required
  // The publication's subroutine script (GoSub labels are looked up there).
  std::string_view subroutines;
  // Whether a page of that name exists; null: page names are not checked.
  std::function<bool(std::string_view)> pageExists;
  // The parameter count declared by the function file of that name, -1 when there is no such
  // file, -2 when its header has no "{End}"; null: Call is not checked further.
  std::function<int(std::string_view)> functionParams;
};

// Unknown commands, unbalanced quotes, parameter counts, unbalanced If/While/Loop blocks,
// GotoLine to a missing label, GoSub to a missing subroutine, GotoPage to a missing page and
// Call of a missing function file or with another count than it declares (literal names only:
// parameters with variables are not judged).
std::vector<ScriptIssue> CheckScript(std::string_view script, const ScriptCheckContext& context);

}  // namespace ludora
