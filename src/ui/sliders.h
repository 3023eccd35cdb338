// The three sliders: volume (V), precision (Q) and speed (M): their ranges,
// starting positions, how a scroll code moves them and the value text each
// shows after a move.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

struct SliderSpec {
  const char* label;
  int min, max, start;
};

inline constexpr SliderSpec kSliders[3] = {
    {"V", 0, 511, 511 - 2 * 127},  // the top is loudest; starts at 127 of 255
    {"Q", 2, 16, 2},
    {"M", 1, 3, 2},
};

// A page is 25 positions plus the line step: 26, stopped at the ends.
inline constexpr int kSliderPageStep = 26;

// The position a scroll code moves a slider to from `position`; `thumb` is
// the position carried by the thumb codes. Other codes leave it.
int ScrolledPosition(int code, int thumb, int position, int min, int max);

// The volume slider's 0..255 value, and the device word with both channels
// at that value in each of its four bytes.
int VolumeForPosition(int position);
std::uint32_t VolumeWord(int volume);

// "%3d " for the volume, "%2d " for the precision, " H "/" M "/" S ".
std::string SliderValueText(int slider, int position);

}  // namespace vz
