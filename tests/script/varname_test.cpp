/*
 * Checks that NormalizeVariableName leaves an empty name empty and gives any other the outer
 * brackets it lacks, so "a[i]" becomes "[a[i]]".
 */
#include <gtest/gtest.h>

#include "script/varname.h"

using ludora::NormalizeVariableName;

TEST(VariableName, NormalisedWithBracketsBalanced) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},           {"x", "[x]"},         {"[x]", "[x]"},     {"[x", "[x]"},
      {"x]", "[x]"},      {"a[i]", "[a[i]]"},   {"[a[i]", "[a[i]]"}, {"a[i]]", "[a[i]]"},
      {"[", "[]"},        {"]", "[]"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(NormalizeVariableName(in), out) << in;
}
