// The main window's layout.
#include "ui/main_layout.h"

namespace vz {

MainLayout LayoutFor(ClientSize client) {
  const int w = client.width;
  const int h = client.height;
  const bool wide = w > kWideClient;
  MainLayout layout;
  layout.panel = {10, 0, w > 150 ? w - 90 : w, 60};
  layout.scrolltext = wide ? h - 15 : kShortSliderLabelY;
  for (int j = 0; j < 3; ++j) {
    layout.sliders[j] = {layout.panel.right + 20 + 24 * j, 0, 16, layout.scrolltext - 1};
  }
  const int wb = wide ? w - 80 : w;
  layout.browseList = {0, 160, wb, h - 160};
  layout.browsePath = {0, 140, wb, 16};
  layout.playName = {66, 68, wb - 66, 16};
  layout.inName = {66, 92, wb - 66, 16};
  layout.outName = {66, 114, wb - 66, 16};
  layout.browserShown = h >= kBrowserMinHeight;
  return layout;
}

int SliderLabelX(const PanelRect& panel, int slider) {
  return panel.right + 24 + 24 * slider;
}

int SliderValueX(const PanelRect& panel, int slider) {
  // The value texts are wider than the letters ("%3d ", "%2d ", " H "), so
  // they start left of them by different amounts.
  constexpr int kOffsets[3] = {16, 44, 68};
  return panel.right + kOffsets[slider];
}

}  // namespace vz
