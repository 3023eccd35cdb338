// Slider positions to preferences.
#include "platform/preferences.h"

#include <algorithm>

#include "platform/run_flags.h"

namespace vz {

// Out-of-range positions are clamped to 2..16 before the subtraction, so position 2 gives 16 bits,
// 16 gives 2, and 20 is treated as 16 and also gives 2.
std::int16_t PrecisionForQPosition(int position) {
  return static_cast<std::int16_t>(18 - std::clamp(position, kQSliderTop, kQSliderBottom));
}

// Position 1 sets both fields, 2 sets only BestSpeed, and any other value, 3 included, clears
// both.
Effort EffortForSPosition(int position) {
  switch (position) {
    case 1:
      return {1, 1};
    case 2:
      return {1, 0};
    default:
      return {0, 0};
  }
}

const char* SPositionText(int position) {
  switch (position) {
    case 1:
      return " H ";
    case 2:
      return " M ";
    default:
      return " S ";
  }
}

// The two relaxed stores are separate, so a worker polling between them may see the new BestSpeed
// with the old RealTime.
void SetEffort(Effort effort) {
  cpref.BestSpeed.store(effort.BestSpeed, std::memory_order_relaxed);
  cpref.RealTime.store(effort.RealTime, std::memory_order_relaxed);
}

void SetStartingPreferences() {
  // 16 is the precision the Q slider's top position gives.
  cpref.kuvprec.store(16, std::memory_order_relaxed);
  SetEffort(kStartingEffort);
}

}  // namespace vz
