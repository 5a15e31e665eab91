#include "script/varname.h"

namespace ludora {

std::string NormalizeVariableName(std::string_view text) {
  if (text.empty()) return {};
  std::string s;
  s.reserve(text.size() + 2);
  if (text.front() != '[') s += '[';
  s += text;
  if (s.back() != ']' || s.size() == 1) s += ']';
  // Count from the second character on, plus the leading one.
  int open = 1, close = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '[') ++open;
    else if (s[i] == ']') ++close;
  }
  if (close < open) s += ']';
  else if (close > open) s.insert(s.begin(), '[');
  return s;
}

}  // namespace ludora
