// The seam through which library code draws into the main window. The
// window installs its implementation; without a window nothing is drawn.
#pragma once

#include <memory>
#include <string>

namespace vz {

// The information panel's rectangle in client coordinates.
struct PanelRect {
  int left = 10, top = 0, right = 210, bottom = 60;
};

class WindowServices {
 public:
  virtual ~WindowServices() = default;
  virtual PanelRect InfoPanel() const = 0;
  // Text in the window-text colour on the button-face colour; any thread.
  virtual void DrawPanelText(int x, int y, const std::string& text) = 0;
};

void InstallWindowServices(std::shared_ptr<WindowServices> services);
// The installed services, or null when there is no window.
std::shared_ptr<WindowServices> GetWindowServices();

}  // namespace vz
