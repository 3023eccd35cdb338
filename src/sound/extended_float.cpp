// Bit-pattern conversions between 80-bit extended and 64-bit double.
#include "sound/extended_float.h"

#include <bit>
#include <cstring>

#include "sound/byte_order.h"

namespace vz {
namespace {

// The ten bytes as two native 32-bit words and one 16-bit word, loaded in that order.
struct SaneExt {
  std::uint32_t l1, l2;
  std::uint16_t s1;
};

SaneExt LoadSaneExt(const void* ps) {
  SaneExt x;
  const auto* b = static_cast<const std::uint8_t*>(ps);
  std::memcpy(&x.l1, b, 4);
  std::memcpy(&x.l2, b + 4, 4);
  std::memcpy(&x.s1, b + 8, 2);
  return x;
}

}  // namespace

// The explicit integer bit (bit 15 of l1) is dropped. The exponent keeps its top bit and its low
// ten bits, and the fraction is filled from the bits after the integer bit, from l1 through the
// top five bits of s1; any lower bits are discarded.
void x80todouble(const void* ps, double* pd) {
  const SaneExt x = LoadSaneExt(ps);
  const std::uint32_t hi = (x.l1 & 0xC0000000u) | ((x.l1 << 4) & 0x3FF00000u) |
                           ((x.l1 << 5) & 0x000FFFF0u) | ((x.l2 >> 27) & 0x1Fu);
  const std::uint32_t lo = (x.l2 << 5) | ((x.s1 >> 11) & 0x1Fu);
  *pd = std::bit_cast<double>(std::uint64_t{hi} << 32 | lo);
}

// Sets the explicit integer bit, 0x8000 in l1; the low eleven bits of s1 are always zero.
void doubletox80(const double* pd, void* ps) {
  const auto bits = std::bit_cast<std::uint64_t>(*pd);
  const auto hi = static_cast<std::uint32_t>(bits >> 32);
  const auto lo = static_cast<std::uint32_t>(bits);
  const std::uint32_t l1 =
      (hi & 0xC0000000u) | ((hi >> 4) & 0x03FF0000u) | ((hi >> 5) & 0x7FFFu) | 0x8000u;
  const std::uint32_t l2 = ((hi << 27) & 0xF8000000u) | ((lo >> 5) & 0x07FFFFFFu);
  const auto s1 = static_cast<std::uint16_t>((lo & 0x1Fu) << 11);
  auto* b = static_cast<std::uint8_t*>(ps);
  std::memcpy(b, &l1, 4);
  std::memcpy(b + 4, &l2, 4);
  std::memcpy(b + 8, &s1, 2);
}

// `bytes` must hold kSaneExtBytes; each field is reversed in a copy before the native loads,
// leaving the input untouched.
double BigEndianX80ToDouble(const std::uint8_t* bytes) {
  std::uint8_t native[kSaneExtBytes];
  std::memcpy(native, bytes, kSaneExtBytes);
  LongBS(native);
  LongBS(native + 4);
  WordBS(native + 8);
  double value;
  x80todouble(native, &value);
  return value;
}

// Writes the native words into `bytes` first, then reverses each field in place, so `bytes` must
// hold kSaneExtBytes.
void DoubleToBigEndianX80(double value, std::uint8_t* bytes) {
  doubletox80(&value, bytes);
  LongBS(bytes);
  LongBS(bytes + 4);
  WordBS(bytes + 8);
}

}  // namespace vz
