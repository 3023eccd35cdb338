// The 8-bit sign flip, a word at a time where it can.
#include "sound/sample_form.h"

#include <cstring>

namespace vz {

void FixupAiffBit(std::uint8_t* Buffer, std::int32_t nBytes) {
  std::int32_t i = 0;
  for (; i + 4 <= nBytes; i += 4) {
    std::uint32_t word;
    std::memcpy(&word, Buffer + i, 4);
    word ^= 0x80808080u;
    std::memcpy(Buffer + i, &word, 4);
  }
  for (; i < nBytes; ++i) Buffer[i] ^= 0x80u;
}

}  // namespace vz
