// The seam through which library code reaches the main window: the texts of
// its controls, the information panel's canvas, the browser, the save dialog
// and the audio device's notices. The window installs its implementation;
// the `kuv` tool installs a terminal one; engine tests install a recording
// double. Without one, nothing is drawn and every call does nothing.
//
// Every member may be called from any thread. Calls made on a worker are
// carried out by the UI thread; the UI thread never waits for a worker, so a
// call never waits for one either. Errors are shown through the report seam
// (platform/report.h), which the window turns into a modal box that blocks
// only the reporting thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vz {

// Child controls of the main window that the engine names, by their ids.
enum ControlId : int {
  kPlayButton = 10,
  kConvertButton = 20,
  kMonitorButton = 30,
  kPlayName = 892,  // the play-path field
  kInName = 893,    // the convert-in field
  kOutName = 894,   // the convert-out field
};

// The information panel's rectangle in client coordinates.
struct PanelRect {
  int left = 10, top = 0, right = 210, bottom = 60;
};

struct RGB {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const RGB&, const RGB&) = default;
};

enum class SystemColor { kWindowText, kButtonFace };

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // Controls. The text may appear after the call returns; texts set by one
  // thread appear in the order they were set.
  virtual void SetControlText(ControlId id, const std::string& text) = 0;

  // The panel canvas: an image in client coordinates that any thread may
  // draw on (the implementation locks), shown by the window's next paint.
  virtual PanelRect InfoPanel() const = 0;
  virtual RGB SystemColorOf(SystemColor color) const = 0;
  // Text in the window-text colour on an opaque button-face background, its
  // top left corner at (x, y).
  virtual void DrawPanelText(int x, int y, const std::string& text) = 0;
  virtual int PanelTextWidth(const std::string& text) const = 0;
  // Fills [left, right) x [top, bottom).
  virtual void FillPanel(int left, int top, int right, int bottom, RGB color) = 0;
  // A one-pixel line from (x0, y0) up to, not including, (x1, y1).
  virtual void DrawPanelLine(int x0, int y0, int x1, int y1, RGB color) = 0;
  // Asks the UI thread to repaint the panel (erasing it first).
  virtual void InvalidatePanel() = 0;

  // Asks the UI thread to refill the browser from the current directory.
  virtual void RefillBrowser() = 0;

  // The save dialog, owned by the main window, shown by the UI thread while
  // the calling worker waits: offers *path (its extension chooses the
  // preselected filter and the default extension), asks before an existing
  // file is chosen, and writes the chosen path back. Returns 0 when a name
  // was confirmed, -1 when cancelled (also when the window closes while it
  // is open), another code when the dialog fails. Never call it on the UI
  // thread's behalf from the UI thread.
  virtual std::int16_t SaveDialog(const std::string& title, std::string* path) = 0;

  // The audio device's done notice for a buffer of the opening
  // `generation`, posted from the device's thread without waiting: the host
  // hands it to its message handler on the UI thread (the window as
  // MM_WOM_DONE), which passes it to WaveOutDone.
  virtual void PostDeviceDone(std::uint32_t generation) = 0;
};

void InstallWindowServices(std::shared_ptr<WindowServices> services);
// The installed services, or null when there is no window.
std::shared_ptr<WindowServices> GetWindowServices();

// Sets a control's text through the installed services, if any.
void ShowControlText(ControlId id, const std::string& text);

}  // namespace vz
