// `kuv convert [options] FILE...`: each file as the window converts it with
// Save Prompts off.
#pragma once

namespace vz::cli {

int RunConvert(int argc, char** argv);

}  // namespace vz::cli
