// What the window procedure asks of the window it runs in: placing and
// showing child controls, slider ranges and positions, button looks, menu
// check marks, the browser's list and fields, boxes and dialogs, and the
// window's own end. The Qt main window implements it; tests drive the
// procedure through a recording one. Drawing goes through the panel canvas
// of platform/window_services.h instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_services.h"

namespace vz {

struct ControlRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ControlRect&, const ControlRect&) = default;
};

struct ClientSize {
  int width = 0, height = 0;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual ClientSize Client() const = 0;
  // The information panel's rectangle, which the canvas and the workers use.
  virtual void SetInfoPanel(const PanelRect& rect) = 0;
  virtual void PlaceControl(int id, const ControlRect& rect) = 0;
  virtual void ShowControl(int id, bool shown) = 0;

  virtual void SetSliderRange(int id, int min, int max) = 0;
  virtual void SetSliderPosition(int id, int position) = 0;
  virtual void SetDefaultButton(int id, bool isDefault) = 0;
  virtual void CheckMenuItem(int id, bool checked) = 0;

  // The path fields (891 to 894) and the browser list (890).
  virtual void SetFieldText(int id, const std::string& text) = 0;
  virtual std::string FieldText(int id) const = 0;
  virtual void SetListEntries(const std::vector<std::string>& entries) = 0;
  virtual std::optional<std::string> SelectedListEntry() const = 0;

  // A modal box owned by the window: OK button, no icon.
  virtual void MessageBox(const std::string& title, const std::string& text) = 0;
  // The dialogs of common_dialogs.h, owned by the window.
  virtual std::int16_t FileOpenDialog(const std::string& prompt, std::string* ifile) = 0;
  virtual void ColorDialog() = 0;
  virtual void FontDialog() = 0;

  virtual void AcceptDrops(bool accept) = 0;
  // Repaints the whole client area, erasing it first.
  virtual void InvalidateAll() = 0;
  // Destroys the window: it receives WM_DESTROY and disappears.
  virtual void Destroy() = 0;
  // Ends the message loop with `code` once the current message is handled.
  virtual void PostQuit(int code) = 0;
};

}  // namespace vz
