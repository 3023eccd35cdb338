// The directory browser and its path fields.
#include "ui/browser.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/file_queues.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "ui/directory_listing.h"
#include "ui/main_layout.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kTripleClickMs = 500;
constexpr std::size_t kMaxFieldChars = 511;

std::function<std::uint32_t()> gTickClock;
// The tick of the last double-click in any path field; one for all four.
std::uint32_t LastTick = 0;
bool BrowseVisible = false;
// The folder the list shows, and one that could not be listed and was
// reported: a resize refills the list, and must not say it again.
std::string gListedFolder;
std::string gUnlistedFolder;

std::uint32_t Now() {
  if (gTickClock) return gTickClock();
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

bool ChangeFolder(const std::string& folder) {
  std::error_code error;
  fs::current_path(folder, error);
  return !error;
}

bool IsReadableFile(const std::string& name) {
  std::error_code error;
  if (!fs::is_regular_file(name, error)) return false;
  return std::ifstream(name, std::ios::binary).is_open();
}

// The folder part of a field's text: up to and including its last '/'.
// Without one, the first character, as a drive letter was once taken.
std::string FolderOf(const std::string& text) {
  const auto slash = text.rfind('/');
  return slash == std::string::npos ? text.substr(0, 1) : text.substr(0, slash + 1);
}

// The nearest folder that still exists from `gone` up, else the home
// folder, else the root; it becomes the current folder.
fs::path NearestFolderLeft(const fs::path& gone) {
  std::error_code error;
  for (fs::path up = gone; up.has_relative_path(); up = up.parent_path()) {
    if (fs::is_directory(up, error) && ChangeFolder(up.string())) return up;
  }
  const char* home = std::getenv("HOME");
  if (home && *home && ChangeFolder(home)) return home;
  ChangeFolder("/");
  return "/";
}

void TriggerField(WindowHost& hWnd, int field) {
  const std::string text = hWnd.FieldText(field).substr(0, kMaxFieldChars);
  const std::string folder = FolderOf(text);
  if (field == kPlayName && IsReadableFile(text)) EnQFile(text, 0, 0, 0);
  bool entered = ChangeFolder(folder);
  if (!entered && field == kOutName) {
    // The output folder may not exist yet: make it, one level deep.
    std::error_code error;
    entered = fs::create_directory(folder, error) && ChangeFolder(folder);
  }
  if (!entered) return;
  FillBrowse(hWnd);
  switch (field) {
    case kPlayName:
      SetPlayFolder(CurrentFolder());
      break;
    case kInName:
      SetInputFolder(CurrentFolder());
      break;
    case kOutName:
      SetOutputFolder(CurrentFolder());
      break;
    default:
      break;
  }
}

}  // namespace

std::string CurrentFolder() {
  std::error_code error;
  std::string folder = fs::current_path(error).string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void SetTickClock(std::function<std::uint32_t()> clock) {
  gTickClock = std::move(clock);
}

void CreateBrowse(WindowHost& hWnd, ClientSize client, bool first) {
  const MainLayout layout = LayoutFor(client);
  if (first) {
    const std::string folder = CurrentFolder();
    SetPlayFolder(folder);
    SetInputFolder(folder);
    SetOutputFolder(folder + "out/");
    hWnd.SetFieldText(kBrowsePath, folder);
    hWnd.SetFieldText(kPlayName, PlayFolder());
    hWnd.SetFieldText(kInName, InputFolder());
    hWnd.SetFieldText(kOutName, OutputFolder());
    BrowseVisible = true;  // the window makes its controls visible
  }
  hWnd.PlaceControl(kPlayName, layout.playName);
  hWnd.PlaceControl(kInName, layout.inName);
  hWnd.PlaceControl(kOutName, layout.outName);
  if (!layout.browserShown) {
    if (BrowseVisible) {
      hWnd.ShowControl(kBrowseList, false);
      hWnd.ShowControl(kBrowsePath, false);
      BrowseVisible = false;
    }
    return;
  }
  hWnd.SetListEntries({});
  hWnd.PlaceControl(kBrowsePath, layout.browsePath);
  hWnd.PlaceControl(kBrowseList, layout.browseList);
  if (!BrowseVisible) {
    hWnd.ShowControl(kBrowseList, true);
    hWnd.ShowControl(kBrowsePath, true);
    BrowseVisible = true;
  }
  FillBrowse(hWnd);
}

void FillBrowse(WindowHost& hWnd) {
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (error) {
    // The current folder was removed (by a file manager, or its drive was
    // unplugged): go on from the nearest folder left.
    const fs::path gone = fs::path(gListedFolder).parent_path();
    current = NearestFolderLeft(gone);
    ShowReport("vezazi",
               "The folder " +
                   (gListedFolder.empty() || current == gone ? "you were in" : gListedFolder) +
                   " is no longer there; showing " + current.string() + " instead.");
    error.clear();
  }
  const std::string folder = CurrentFolder();
  hWnd.SetFieldText(kBrowsePath, folder);
  hWnd.SetListEntries(ListFolder(current, error));
  gListedFolder = folder;
  if (!error) {
    gUnlistedFolder.clear();
    return;
  }
  if (folder == gUnlistedFolder) return;
  gUnlistedFolder = folder;
  ShowReport("vezazi", "Cannot list the folder " + folder + ": " + error.message());
}

void BrowseDblClick(WindowHost& hWnd) {
  const std::optional<std::string> entry = hWnd.SelectedListEntry();
  if (!entry) return;
  if (IsReadableFile(*entry)) {
    EnQFile(CurrentFolder() + *entry, 0, 0, gOpenPlay.load(std::memory_order_relaxed) ? 0 : 1);
    return;
  }
  // A folder: "[name]". Linux has no drives, so there is no "[-c-]" to try.
  if (entry->size() >= 2 && entry->front() == '[' && entry->back() == ']') {
    ChangeFolder(entry->substr(1, entry->size() - 2));
  }
  FillBrowse(hWnd);
}

void BrowseProc(WindowHost& hWnd, unsigned message, WParam wParam) {
  if (message == WM_LBUTTONDOWN) {
    gRButDown.store((wParam & MK_RBUTTON) ? 1 : 0, std::memory_order_relaxed);
  } else if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    BrowseDblClick(hWnd);
  }
}

bool PathFieldProc(WindowHost& hWnd, int field, unsigned message, WParam wParam) {
  if (message == WM_LBUTTONDBLCLK) {
    LastTick = Now();
    return false;
  }
  const bool triggers = (message == WM_LBUTTONDOWN && Now() - LastTick < kTripleClickMs) ||
                        (message == WM_KEYDOWN && wParam == VK_RETURN);
  if (triggers) TriggerField(hWnd, field);
  return triggers;
}

}  // namespace vz
