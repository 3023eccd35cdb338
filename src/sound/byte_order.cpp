// In-place byte swaps of 16- and 32-bit values.
#include "sound/byte_order.h"

#include <utility>

namespace vz {

void WordBS(void* value) {
  auto* b = static_cast<std::uint8_t*>(value);
  std::swap(b[0], b[1]);
}

void LongBS(void* value) {
  auto* b = static_cast<std::uint8_t*>(value);
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
}

}  // namespace vz
