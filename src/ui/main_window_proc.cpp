// The main window's message handler.
#include "ui/main_window_proc.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/file_queues.h"
#include "engine/info_panel.h"
#include "engine/wave_output.h"
#include "platform/preferences.h"
#include "platform/run_flags.h"
#include "sound/errors.h"
#include "ui/browser.h"
#include "ui/help_texts.h"
#include "ui/main_layout.h"
#include "ui/panel_frame.h"
#include "ui/sliders.h"

namespace vz {
namespace {

// The buttons' places; DropConvertFlag tests drop points against the insides of the first two.
constexpr ControlRect kPlayButtonPlace{2, 66, 60, 20};
constexpr ControlRect kConvertButtonPlace{2, 90, 60, 20};
constexpr ControlRect kMonitorButtonPlace{2, 112, 60, 20};

// The current position of each slider, kept by Create and Scroll and read through SliderPosition.
int sval[3];
// The y of the slider labels, reset by ApplyLayout on each WM_SIZE.
int scrolltext = kShortSliderLabelY;
PanelRect FileInfoRect;

// Stores the panel and the label row for Paint and Scroll, then places the three sliders; the
// browser and path fields are placed by CreateBrowse.
void ApplyLayout(WindowHost& hWnd, ClientSize client) {
  const MainLayout layout = LayoutFor(client);
  FileInfoRect = layout.panel;
  scrolltext = layout.scrolltext;
  hWnd.SetInfoPanel(FileInfoRect);
  for (int j = 0; j < 3; ++j) hWnd.PlaceControl(j, layout.sliders[j]);
}

void Create(WindowHost& hWnd) {
  const ClientSize client = hWnd.Client();
  ApplyLayout(hWnd, client);
  for (int j = 0; j < 3; ++j) {
    sval[j] = kSliders[j].start;
    // The range is set before the position so that the start value is not clamped to an earlier
    // range.
    hWnd.SetSliderRange(j, kSliders[j].min, kSliders[j].max);
    hWnd.SetSliderPosition(j, sval[j]);
  }
  SetStartingPreferences();
  hWnd.PlaceControl(kPlayButton, kPlayButtonPlace);
  hWnd.PlaceControl(kConvertButton, kConvertButtonPlace);
  hWnd.PlaceControl(kMonitorButton, kMonitorButtonPlace);
  hWnd.SetDefaultButton(kPlayButton, true);
  hWnd.SetDefaultButton(kConvertButton, false);
  hWnd.SetDefaultButton(kMonitorButton, false);
  CreateBrowse(hWnd, client, true);
  hWnd.AcceptDrops(true);
  // The menu checks start from the current values of the flags.
  hWnd.CheckMenuItem(kCmdVerify, gVerify.load(std::memory_order_relaxed));
  hWnd.CheckMenuItem(kCmdDebug, gDebug.load(std::memory_order_relaxed));
  hWnd.CheckMenuItem(kCmdEnQueue, gQueue.load(std::memory_order_relaxed));
  hWnd.CheckMenuItem(kCmdSavePrompts, goprompt.load(std::memory_order_relaxed));
}

// Without window services nothing is drawn.
void Paint() {
  const auto window = GetWindowServices();
  if (!window) return;
  DrawFileInfo();
  for (int j = 0; j < 3; ++j) {
    window->DrawPanelText(SliderLabelX(FileInfoRect, j), scrolltext, kSliders[j].label);
  }
  DrawPanelFrame(*window, FileInfoRect);
}

// Slider ids outside 0 to 2 are ignored. The new position comes from the scroll code, the thumb
// and the old position.
void Scroll(WindowHost& hWnd, int slider, int code, int thumb) {
  if (slider < 0 || slider > 2) return;
  const SliderSpec& spec = kSliders[slider];
  int p = ScrolledPosition(code, thumb, sval[slider], spec.min, spec.max);
  p = std::clamp(p, spec.min, spec.max);  // a thumb position from outside may be anywhere
  sval[slider] = p;
  hWnd.SetSliderPosition(slider, p);
  if (const auto window = GetWindowServices()) {
    // The value text is drawn at once, outside WM_PAINT.
    window->DrawPanelText(SliderValueX(FileInfoRect, slider), scrolltext,
                          SliderValueText(slider, p));
  }
  switch (slider) {
    case kVolumeSlider:
      // Applied only while a device is open; a new device starts at full
      // volume, as it always has.
      SetWaveOutVolume(VolumeWord(VolumeForPosition(p)));
      break;
    case kPrecisionSlider:
      cpref.kuvprec.store(PrecisionForQPosition(p), std::memory_order_relaxed);
      break;
    // The third slider, S.
    default:
      SetEffort(EffortForSPosition(p));
      break;
  }
}

void OpenAndQueue(WindowHost& hWnd, const char* prompt, int convert) {
  std::string ifile;
  const std::int16_t result = hWnd.FileOpenDialog(prompt, &ifile);
  // A nonzero result is reported through error(). A result of 0 with an empty name means the user
  // cancelled, because the dialog leaves the name as it was.
  if (result != 0) {
    error(result);
  } else if (!ifile.empty()) {
    EnQFile(ifile, 0, 0, convert);
  }
}

void Toggle(WindowHost& hWnd, std::atomic<int>& flag, int command) {
  // Flips the flag between 0 and 1 and sets the menu check to match.
  const int now = flag.load(std::memory_order_relaxed) ? 0 : 1;
  flag.store(now, std::memory_order_relaxed);
  hWnd.CheckMenuItem(command, now);
}

// Play and Convert select their action on the first click and open the
// file dialog when clicked again.
void SelectAction(WindowHost& hWnd, int play) {
  hWnd.SetDefaultButton(kConvertButton, !play);
  hWnd.SetDefaultButton(kPlayButton, play);
  // exchange returns the old action. If it changed, only the highlight moves: with Play selected,
  // one click on Convert switches to Convert, and a second click opens the Convert dialog.
  if (gOpenPlay.exchange(play, std::memory_order_relaxed) != play) return;
  OpenAndQueue(hWnd, play ? "Play" : "Convert", play ? 0 : 1);
}

void ToggleMonitor(WindowHost& hWnd) {
  // Flips monitoring and shows its state as the Monitor button's default look.
  const int monitor = gPlay.load(std::memory_order_relaxed) ? 0 : 1;
  gPlay.store(monitor, std::memory_order_relaxed);
  hWnd.SetDefaultButton(kMonitorButton, monitor);
}

void Close(WindowHost& hWnd) {
  // Drops are refused and the stop flags raised before Destroy, so workers see quit and cancel
  // before WM_DESTROY arrives.
  hWnd.AcceptDrops(false);
  RaiseFlag(gQuit);
  RaiseFlag(gCancel);
  RaiseFlag(gCancelComp);
  hWnd.Destroy();
}

void RunCommand(WindowHost& hWnd, int id, int notification) {
  // From the browse list only a double-click acts; help commands then show their box, and ids not
  // handled below are ignored.
  if (id == kBrowseList) {
    if (notification == LBN_DBLCLK) BrowseDblClick(hWnd);
    return;
  }
  if (const auto box = HelpBoxFor(id)) {
    hWnd.MessageBox(box->title, box->text);
    return;
  }
  switch (id) {
    case kPlayButton:
      return SelectAction(hWnd, 1);
    case kConvertButton:
      return SelectAction(hWnd, 0);
    case kMonitorButton:
      return ToggleMonitor(hWnd);
    case kCmdPlay:
      return OpenAndQueue(hWnd, "Play", 0);
    case kCmdConvert:
      return OpenAndQueue(hWnd, "Convert", 1);
    case kCmdSavePrompts:
      return Toggle(hWnd, goprompt, id);
    case kCmdAbortConversion:
      return RaiseFlag(gCancelComp);
    case kCmdVerify:
      return Toggle(hWnd, gVerify, id);
    case kCmdDebug:
      return Toggle(hWnd, gDebug, id);
    case kCmdExit:
      return Close(hWnd);
    case kCmdLoop:
      return Toggle(hWnd, gLoop, id);
    case kCmdEnQueue:
      return Toggle(hWnd, gQueue, id);
    case kCmdStop:
      return RaiseFlag(gCancel);
    case kCmdColor:
      return hWnd.ColorDialog();
    case kCmdFont:
      return hWnd.FontDialog();
    default:
      return;
  }
}

void QueueDrop(WindowHost& hWnd, const DropFiles& drop) {
  // The count stays set only while these files are queued. One convert flag, taken from the drop
  // point, applies to every file.
  TotalNumOfFiles.store(static_cast<std::int16_t>(drop.names.size()), std::memory_order_relaxed);
  const int convert = DropConvertFlag(drop.x, drop.y, gOpenPlay.load(std::memory_order_relaxed));
  for (const std::string& name : drop.names) EnQFile(name, drop.x, drop.y, convert);
  TotalNumOfFiles.store(0, std::memory_order_relaxed);
  if (drop.names.empty()) return;
  const std::string& last = drop.names.back();
  const auto slash = last.rfind('/');
  // Names without a slash, or whose only slash is the first character (such as "/x.wav"), leave
  // the current folder unchanged.
  if (slash == std::string::npos || slash == 0) return;
  std::error_code ignored;  // the browser is refilled whether or not the folder opens
  // The folder is taken with its trailing slash: "/a/b.wav" gives "/a/".
  std::filesystem::current_path(last.substr(0, slash + 1), ignored);
  FillBrowse(hWnd);
}

}  // namespace

// No bounds check: slider must be 0, 1 or 2.
int SliderPosition(int slider) {
  return sval[slider];
}

int DropConvertFlag(int x, int y, int openPlay) {
  // The bounds are strict, so the edges do not count; main's point (30, 76) falls inside Play and
  // gives 0.
  const auto within = [](int v, int low, int high) { return low < v && v < high; };
  if (within(x, 2, 62) && within(y, 66, 86)) return 0;
  if (within(x, 2, 62) && within(y, 90, 110)) return 1;
  return openPlay ? 0 : 1;
}

long kuvWndProc(WindowHost& hWnd, unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CREATE:
      Create(hWnd);
      return 0;
    case WM_SIZE: {
      // The client size is unpacked from lParam, width low and height high.
      const ClientSize client{LoWord(lParam), HiWord(lParam)};
      ApplyLayout(hWnd, client);
      CreateBrowse(hWnd, client, false);
      return 0;
    }
    case WM_PAINT:
      Paint();
      return 0;
    case WM_VSCROLL:
      Scroll(hWnd, static_cast<int>(lParam), LoWord(wParam), HiWord(wParam));
      return 0;
    case WM_COMMAND:
      RunCommand(hWnd, LoWord(wParam), HiWord(wParam));
      return 0;
    case WM_DROPFILES:
      // wParam holds the address of a DropFiles owned by the sender, valid only for this call;
      // main passes a local this way.
      QueueDrop(hWnd, *reinterpret_cast<const DropFiles*>(wParam));
      return 0;
    case MM_WOM_DONE:
      WaveOutDone(static_cast<std::uint32_t>(wParam));
      // Buffer completions are passed on with wParam as a 32-bit value.
      return 1;
    case MM_WOM_OPEN:
    case MM_WOM_CLOSE:
    case WM_SETFOCUS:
      return 1;
    case WM_SYSCOLORCHANGE:
      hWnd.InvalidateAll();
      return 0;
    case WM_CLOSE:
      Close(hWnd);
      return 1;
    case WM_DESTROY:
      // Raised again here because WM_DESTROY may arrive without Close having run first.
      RaiseFlag(gQuit);
      // The UI thread never waits for buffers to drain.
      CloseWaveOut();
      hWnd.PostQuit(0);
      return 0;
    default:
      return 0;
  }
}

}  // namespace vz
