/*
 * Keeps a two-way index between objects and the bracketed variable names they show, in a single
 * static instance. byName_ answers which objects a change reaches. byObject_ lets Watch drop an
 * object's old names before recording new ones, so both maps must change together.
 */
#include "objects/base/variable_watch.h"

#include <algorithm>

namespace ludora {

VariableWatchers& VariableWatchers::Instance() {
  static VariableWatchers watchers;
  return watchers;
}

std::vector<std::string> VariableWatchers::NamesShownIn(std::string_view text) {
  std::vector<std::string> names;
  std::size_t open = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[') {
      // A later '[' restarts the name, so "[a[b]" yields only "[B]".
      open = i;
    } else if (text[i] == ']' && open != std::string_view::npos) {
      std::string name = AnsiUpperCase(text.substr(open, i - open + 1));
      // Brackets stay part of the name, and duplicates are kept once, in first-seen order.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
      open = std::string_view::npos;
    }
  }
  return names;
}

void VariableWatchers::Watch(TLudoraObj* object, std::vector<std::string> names) {
  if (auto it = byObject_.find(object); it != byObject_.end()) {
    for (const auto& n : it->second) {
      auto& list = byName_[n];
      list.erase(std::remove(list.begin(), list.end(), object), list.end());
      // Empty entries are erased so that lookups of unwatched names fall through to the static
      // empty list.
      if (list.empty()) byName_.erase(n);
    }
    byObject_.erase(it);
  }
  // With no names the object stays registered nowhere, which is how Forget works.
  if (names.empty()) return;
  for (const auto& n : names) byName_[n].push_back(object);
  byObject_.emplace(object, std::move(names));
}

const std::vector<TLudoraObj*>& VariableWatchers::Watching(std::string_view upperName) const {
  static const std::vector<TLudoraObj*> none;
  auto it = byName_.find(upperName);
  return it == byName_.end() ? none : it->second;
}

}  // namespace ludora
