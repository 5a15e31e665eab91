// The arithmetic expression evaluator and the number helpers on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/mathparser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first byte picks decimals from -4 to 19; for example, byte 30 gives 30 % 24 - 4 = 2, and
  // empty input gives -1.
  int decimals = size > 0 ? static_cast<int>(data[0] % 24) - 4 : -1;
  ludora::EvaluateExpression(text, decimals, true);
  ludora::EvaluateExpression(text, -1, false);
  ludora::IsPlainNumber(text);
  long double v;
  ludora::TextToFloat(text, v);
  ludora::TruncatedNumber(text);
  std::size_t half = size / 2;
  // For odd sizes, the second operand gets the extra byte.
  ludora::CompareOperands(text.substr(0, half), text.substr(half), "<=", true);
  return 0;
}
