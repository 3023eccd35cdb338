// `kuv play [--loop] [-p BITS] FILE...`: plays files one after another
// through the same playback worker and output ring as the window.
#pragma once

namespace vz::cli {

int RunPlay(int argc, char** argv);

}  // namespace vz::cli
