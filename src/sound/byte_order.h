// Byte-order helpers. File fields are read from and written to byte arrays
// with explicit order, so headers come out the same on any host.
#pragma once

#include <cstdint>

namespace vz {

// Swap the two bytes of a 16-bit value, or reverse the four of a 32-bit
// value, in place. Applying either twice restores the value.
void WordBS(void* value);
void LongBS(void* value);

inline std::uint16_t LoadBE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::uint32_t LoadBE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
inline std::uint16_t LoadLE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

inline void StoreBE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void StoreBE32(std::uint8_t* p, std::uint32_t v) {
  StoreBE16(p, static_cast<std::uint16_t>(v >> 16));
  StoreBE16(p + 2, static_cast<std::uint16_t>(v));
}
inline void StoreLE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLE32(std::uint8_t* p, std::uint32_t v) {
  StoreLE16(p, static_cast<std::uint16_t>(v));
  StoreLE16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace vz
