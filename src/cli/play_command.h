// `kuv play [--loop] [-p BITS] FILE...`: plays files one after another
// through the same playback worker and output ring as the window.
#pragma once

#include "cli/command.h"

namespace vz::cli {

Command AddPlayCommand(CLI::App* tool);

}  // namespace vz::cli
