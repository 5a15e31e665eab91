// Which objects follow which variables. An object follows the variables its text shows
// ("[Score]" in a caption) and the variable it is bound to (VarName); a variable change reaches
// only those objects instead of every object of every page.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/ansi.h"

namespace ludora {

class TLudoraObj;

class VariableWatchers {
 public:
  static VariableWatchers& Instance();

  // The names (upper case, in brackets, as change notifications carry them) that a text shows:
  // every "[...]" without a bracket inside. A change of any other name cannot alter the text.
  static std::vector<std::string> NamesShownIn(std::string_view text);

  // Replaces what the object follows; nothing removes it.
  void Watch(TLudoraObj* object, std::vector<std::string> names);
  void Forget(TLudoraObj* object) { Watch(object, {}); }
  // The objects that follow name, in the order they started to.
  const std::vector<TLudoraObj*>& Watching(std::string_view upperName) const;

 private:
  std::unordered_map<std::string, std::vector<TLudoraObj*>, AnsiCaseHasher, AnsiCaseEqual> byName_;
  std::unordered_map<TLudoraObj*, std::vector<std::string>> byObject_;
};

}  // namespace ludora
