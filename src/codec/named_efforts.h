// The coder's efforts by name, as the tool and the library offer them.
#pragma once

#include <span>

#include "sound/coder_settings.h"

namespace vz {

struct NamedEffort {
  const char* name;
  CoderBlockSettings coder;
};

// The first kRankedEfforts go from the quickest to the smallest output
// (fastest, fast, default, small, smallest): fast and default cost about
// the same (bench/README.md), fast is a little smaller. Then the window's
// S slider positions under their labels, M, H and S.
std::span<const NamedEffort> NamedEfforts();
inline constexpr int kRankedEfforts = 5;

}  // namespace vz
