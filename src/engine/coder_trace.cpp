// The coder trace through the window seam.
#include "engine/coder_trace.h"

#include <cstdio>

#include "platform/run_flags.h"
#include "platform/window_services.h"

namespace vz {

void TraceCoding(int channel, int g, int t) {
  // Draws nothing unless Debug is on and nothing plays, or when no window services exist.
  if (!gDebug.load(std::memory_order_relaxed) || gPlayingNow.load(std::memory_order_relaxed)) {
    return;
  }
  const auto window = GetWindowServices();
  if (!window) return;
  char text[16];
  std::snprintf(text, sizeof text, "%3d %2d ", g, t);
  const PanelRect panel = window->InfoPanel();
  // Each channel gets its own column, 40 pixels apart from 60 in: channel 1 starts at panel.left +
  // 100, 17 pixels above the bottom.
  window->DrawPanelText(panel.left + 60 + 40 * channel, panel.bottom - 17, text);
}

}  // namespace vz
