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

// `env` is put before the command, as "NAME=value NAME=value".
ToolRun Kuv(const TempDir& dir, const std::string& args, const std::string& env = "");

}  // namespace vz::test
