// `kuv convert [options] FILE...`: each file as the window converts it with
// Save Prompts off.
#pragma once

#include "cli/command.h"

namespace vz::cli {

Command AddConvertCommand(CLI::App* tool);

}  // namespace vz::cli
