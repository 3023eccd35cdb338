// Converting test files through the library routine, as the tool does.
#pragma once

#include <string>

#include "engine/conversion.h"
#include "platform/preferences.h"
#include "support/sound_files.h"

namespace vz::test {

struct EffortCase {
  const char* name;
  CoderBlockSettings coder;
};

// The starting pair, the three S positions, and the smallest records.
inline const EffortCase kEfforts[] = {
    {"default", {kStartingEffort}},        {"H", {{1, 1}}}, {"M", {{1, 0}}}, {"S", {{0, 0}}},
    {"smallest", {kStartingEffort, true}},
};

ConversionResult Convert(const std::string& input, const std::string& output,
                         std::int16_t precision = 16, CoderBlockSettings coder = {},
                         bool replace = false, bool checksums = true, bool tags = true);

// The plain format, byte for byte as any writer of it makes it.
inline ConversionResult ConvertPlain(const std::string& input, const std::string& output,
                                     std::int16_t precision = 16, CoderBlockSettings coder = {}) {
  return Convert(input, output, precision, coder, false, false);
}

std::uint64_t Fnv1a(const Bytes& bytes);

// For gCodedRecordHook: a coder that gets one bit of every channel's first
// byte wrong, a fault that only the verifying decode finds.
void FaultyCoder(std::uint8_t* coded, std::int32_t bytes);

}  // namespace vz::test
