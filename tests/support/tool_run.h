// Runs the `kuv` tool as a user would, in a folder, and collects what it
// says and its exit status.
#pragma once

#include <string>

#include "support/sound_files.h"

namespace vz::test {

struct ToolRun {
  int status;
  std::string out, err;
};

// `prefix` goes before the command in the tool's own shell: variables
// ("NAME=value") or limits ("ulimit -f 8 &&").
ToolRun Kuv(const TempDir& dir, const std::string& args, const std::string& prefix = "");

// The same with the fault `fault` made inside the tool (see
// cli/kuv_with_faults.cpp).
ToolRun KuvWithFault(const TempDir& dir, const std::string& fault, const std::string& args);

}  // namespace vz::test
