// `kuv info [--json] FILE...`: the information panel's lines for each file,
// and its exact values for scripts.
#pragma once

#include "cli/command.h"

namespace vz::cli {

Command AddInfoCommand(CLI::App* tool);

}  // namespace vz::cli
