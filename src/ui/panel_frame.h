// The information panel's sunken frame: a dark pen on the left and top, a
// light pen on the right and bottom, each 40 steps from the button face in
// every colour byte, wrapping round modulo 256 as a byte does.
#pragma once

#include "platform/window_services.h"

namespace vz {

struct FramePens {
  RGB dark, light;
};

FramePens FramePensFor(RGB buttonFace);

// Draws the frame on `rect` through the window's canvas.
void DrawPanelFrame(WindowServices& window, const PanelRect& rect);

}  // namespace vz
