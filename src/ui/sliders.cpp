// Slider movements and their value texts.
#include "ui/sliders.h"

#include <algorithm>
#include <cstdio>

#include "platform/preferences.h"
#include "ui/window_messages.h"

namespace vz {

// Line and page steps are clamped; for example, 500 paged down with max 511 gives 511. Thumb
// positions are returned unclamped.
int ScrolledPosition(int code, int thumb, int position, int min, int max) {
  switch (code) {
    case SB_LINEUP:
      return std::max(min, position - 1);
    case SB_LINEDOWN:
      return std::min(max, position + 1);
    case SB_PAGEUP:
      return std::max(min, position - kSliderPageStep);
    case SB_PAGEDOWN:
      return std::min(max, position + kSliderPageStep);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      return thumb;
    case SB_TOP:
      return min;
    case SB_BOTTOM:
      return max;
    default:
      return position;
  }
}

int VolumeForPosition(int position) {
  // Position 0 gives 255 and 511 gives 0. The start position 257 gives 127.
  return (511 - position) / 2;
}

std::uint32_t VolumeWord(int volume) {
  // Only the low byte is used; for example, 127 gives 0x7F7F7F7F.
  const auto byte = static_cast<std::uint32_t>(volume & 0xFF);
  return byte | byte << 8 | byte << 16 | byte << 24;
}

// Eight bytes hold "%3d " with its terminator. Slider 2 and any other index fall through to
// SPositionText.
std::string SliderValueText(int slider, int position) {
  char text[8];
  switch (slider) {
    case 0:
      std::snprintf(text, sizeof text, "%3d ", VolumeForPosition(position));
      return text;
    case 1:
      std::snprintf(text, sizeof text, "%2d ", PrecisionForQPosition(position));
      return text;
    default:
      return SPositionText(position);
  }
}

}  // namespace vz
