// Function files: small script files that Call runs with their own parameters, in the player's
// own language or in another one ("Language=").
//
//   {Ludora Function}
//   Version=1
//   Language=Ludora
//   Param=[Total]|Variable
//   Param=Count|Number
//   {End}
//   ...the body...
//
// The first line is matched without regard to case; then one "key=value" a line (trimmed)
// until the line whose value, or whole text, is "{End}". A file without the first line is a
// body in the player's language with no parameters.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/commands.h"

namespace ludora {

inline constexpr int kMaxFunctionParams = 9;

struct FunctionParam {
  std::string name;  // as written in the body
  ParamKind type = ParamKind::Text;
};

struct FunctionFile {
  std::string name;  // the name it was loaded by
  std::string language = "Ludora";
  std::vector<FunctionParam> params;  // at most 9: further "Param=" lines are ignored
  std::string body;                   // CR LF between lines
  bool IsLudora() const;
};

// Parses the text of a function file; false when the header has no "{End}" line (the file is
// then refused rather than run as an empty body).
bool ParseFunctionFile(std::string_view text, FunctionFile& out);

// The parameter kind of a "Param=" type word: Number 3, Mixed 4, FileName 5, Variable 6,
// DataFile 7, anything else Text.
ParamKind FunctionParamType(std::string_view word);

}  // namespace ludora
