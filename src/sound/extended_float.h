// Conversions between the 80-bit extended float that IFF files use for the
// sample rate and the 64-bit double.
//
// SANE_EXT in native words (10 bytes, unaligned):
//   l1  u32  sign, 15-bit exponent (bias 16383), top 16 significand bits
//            (the first of which is the explicit integer bit)
//   l2  u32  next 32 significand bits
//   s1  u16  lowest 16 significand bits
#pragma once

#include <cstdint>

namespace vz {

inline constexpr int kSaneExtBytes = 10;

// Exact for every value in the double's normal range; the 11 lowest
// significand bits are truncated.
void x80todouble(const void* ps, double* pd);

// Right for magnitudes from 2 up to 2^1024; the system converts only rates.
void doubletox80(const double* pd, void* ps);

// The ten big-endian bytes of a file's rate field, as a double.
double BigEndianX80ToDouble(const std::uint8_t* bytes);
// A double as the ten big-endian bytes of a file's rate field.
void DoubleToBigEndianX80(double value, std::uint8_t* bytes);

}  // namespace vz
