// Variable names: "x", "[x]" and "[X]" name the same variable.
#pragma once

#include <string>
#include <string_view>

namespace ludora {

// Puts "[" in front and "]" behind when missing, then balances the brackets by one more "]"
// behind or one more "[" in front. An empty text stays empty.
std::string NormalizeVariableName(std::string_view text);

}  // namespace ludora
