// Converting test files through the library routine, as the tool does.
#pragma once

#include <string>

#include "engine/conversion.h"
#include "platform/preferences.h"
#include "support/sound_files.h"

namespace vz::test {

struct EffortCase {
  const char* name;
  Effort effort;
};

// The starting pair and the three S positions.
inline const EffortCase kEfforts[] = {
    {"default", kStartingEffort},
    {"fast", {1, 1}},
    {"middle", {1, 0}},
    {"best", {0, 0}},
};

ConversionResult Convert(const std::string& input, const std::string& output,
                         std::int16_t precision = 16, Effort effort = kStartingEffort,
                         bool replace = false);

std::uint64_t Fnv1a(const Bytes& bytes);

}  // namespace vz::test
