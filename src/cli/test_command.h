// `kuv test FILE.kuv...`: decodes every block and reports damage.
#pragma once

#include "cli/command.h"

namespace vz::cli {

Command AddTestCommand(CLI::App* tool);

}  // namespace vz::cli
