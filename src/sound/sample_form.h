// Conversions between stored and internal 8-bit samples.
#pragma once

#include <cstdint>

namespace vz {

// Flips bit 7 of each of nBytes bytes: unsigned 8-bit samples (silence 128)
// become signed ones (silence 0) and back. A count of 0 or less does nothing.
void FixupAiffBit(std::uint8_t* Buffer, std::int32_t nBytes);

}  // namespace vz
