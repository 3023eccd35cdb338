// Where the main window's parts go for a client area of a given size: the
// information panel, the sliders and their labels, the browser and the path
// fields.
//
// One rule decides "wide" for both the sliders and the browser: a client
// area wider than 250 pixels has full-height sliders standing right of a
// browser narrowed by 80 pixels; at 250 or less the sliders are short and
// stay beside the panel, and the browser takes the full width. So the two
// never overlap, and the panel's type label (shown right of x = 160) appears
// exactly when the window is wide.
#pragma once

#include "platform/window_services.h"
#include "ui/window_host.h"

namespace vz {

inline constexpr int kWideClient = 250;        // wider than this: full-height sliders
inline constexpr int kBrowserMinHeight = 160;  // lower than this: no browser list
inline constexpr int kShortSliderLabelY = 45;
// The smallest client area the window can be shrunk to: wide, so that
// nothing overlaps and the type label shows, and high enough for the
// browser to show a few entries.
inline constexpr int kMinClientWidth = kWideClient + 10;
inline constexpr int kMinClientHeight = kBrowserMinHeight + 80;

struct MainLayout {
  PanelRect panel;
  int scrolltext = 0;  // the y of the slider labels; sliders are scrolltext - 1 high
  ControlRect sliders[3];
  ControlRect browseList, browsePath, playName, inName, outName;
  bool browserShown = false;
};

MainLayout LayoutFor(ClientSize client);

// The x of a slider's one-letter label and of its value text.
int SliderLabelX(const PanelRect& panel, int slider);
int SliderValueX(const PanelRect& panel, int slider);

}  // namespace vz
