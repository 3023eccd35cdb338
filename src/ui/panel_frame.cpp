// The information panel's frame.
#include "ui/panel_frame.h"

#include <cstdint>

namespace vz {
namespace {

RGB Shift(RGB color, int by) {
  const auto wrap = [by](std::uint8_t byte) { return static_cast<std::uint8_t>(byte + by); };
  return {wrap(color.red), wrap(color.green), wrap(color.blue)};
}

}  // namespace

FramePens FramePensFor(RGB buttonFace) {
  return {Shift(buttonFace, -40), Shift(buttonFace, 40)};
}

void DrawPanelFrame(WindowServices& window, const PanelRect& rect) {
  const FramePens pens = FramePensFor(window.SystemColorOf(SystemColor::kButtonFace));
  // One pen path, as a line-to sequence: each segment stops short of its
  // end point, which the next segment starts from.
  window.DrawPanelLine(rect.left, rect.bottom, rect.left, rect.top, pens.dark);
  window.DrawPanelLine(rect.left, rect.top, rect.right, rect.top, pens.dark);
  window.DrawPanelLine(rect.right, rect.top, rect.right, rect.bottom, pens.light);
  window.DrawPanelLine(rect.right, rect.bottom, rect.left, rect.bottom, pens.light);
}

}  // namespace vz
