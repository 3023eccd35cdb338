// How the sliders map onto the preferences, and the values every run starts
// with once the window exists.
#pragma once

#include <cstdint>

namespace vz {

inline constexpr int kQSliderTop = 2;
inline constexpr int kQSliderBottom = 16;

// Q position 2 (top) to 16 (bottom): 16 bits down to 2.
std::int16_t PrecisionForQPosition(int position);

struct Effort {
  int BestSpeed;
  int RealTime;
};

// S positions 1 " H ", 2 " M ", 3 " S ".
Effort EffortForSPosition(int position);
const char* SPositionText(int position);

// The pair in force before the S slider first moves; no position gives it.
inline constexpr Effort kStartingEffort{0, 1};

// Sets cpref as the window does when it is created.
void SetStartingPreferences();
void SetEffort(Effort effort);

}  // namespace vz
