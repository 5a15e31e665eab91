// Runs ludora-tool as a user does.
#pragma once

#include <string>

#include "common/test_util.h"

namespace ludora::test {

// Standard output and error together; *status gets the exit status when given.
inline std::string ToolRun(const std::string& args, int* status = nullptr) {
  std::string out;
  int rc = RunCommand(std::string(LUDORA_TOOL) + " " + args + " 2>&1", &out);
  if (status) *status = rc;
  return out;
}

}  // namespace ludora::test
