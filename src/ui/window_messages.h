// The messages of the main window and its browser controls, with the
// command ids of its buttons and menu. The Qt host turns its events into
// these, and kuvWndProc (main_window_proc.h) is the one place that acts on
// them, so every command can be driven without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

enum Message : unsigned {
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,  // lParam: client width (low word), height (high word)
  WM_SETFOCUS = 0x0007,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_SYSCOLORCHANGE = 0x0015,
  WM_KEYDOWN = 0x0100,      // wParam: the key
  WM_COMMAND = 0x0111,      // wParam: id (low word), notification (high word)
  WM_VSCROLL = 0x0115,      // wParam: code (low), thumb position (high); lParam: slider id
  WM_LBUTTONDOWN = 0x0201,  // wParam: MK_RBUTTON when the right button is held
  WM_LBUTTONDBLCLK = 0x0203,
  WM_DROPFILES = 0x0233,  // wParam: a DropFiles*
  MM_WOM_OPEN = 0x03BB,
  MM_WOM_CLOSE = 0x03BC,
  MM_WOM_DONE = 0x03BD,  // wParam: the generation of the device opening
};

using WParam = std::uintptr_t;
using LParam = std::intptr_t;

inline constexpr LParam MakeLParam(int low, int high) {
  return static_cast<LParam>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(low & 0xFFFF));
}
inline constexpr WParam MakeWParam(int low, int high) {
  return static_cast<WParam>(MakeLParam(low, high));
}
inline constexpr int LoWord(std::uintptr_t word) {
  return static_cast<int>(word & 0xFFFF);
}
inline constexpr int HiWord(std::uintptr_t word) {
  return static_cast<int>((word >> 16) & 0xFFFF);
}

inline constexpr WParam MK_RBUTTON = 0x0002;
inline constexpr WParam VK_RETURN = 13;
inline constexpr int LBN_DBLCLK = 2;

// Scroll codes of WM_VSCROLL.
enum ScrollCode : int {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};

// Child controls: the sliders are 0, 1, 2; the buttons and fields keep the
// ids of platform/window_services.h.
inline constexpr int kVolumeSlider = 0;
inline constexpr int kPrecisionSlider = 1;
inline constexpr int kSpeedSlider = 2;
inline constexpr int kBrowseList = 890;
inline constexpr int kBrowsePath = 891;

// Command ids of the menu "KUVAPMENU".
enum Command : int {
  kCmdPlay = 256,
  kCmdConvert = 257,
  kCmdSavePrompts = 258,
  kCmdAbortConversion = 259,
  kCmdVerify = 261,
  kCmdDebug = 262,
  kCmdExit = 263,
  kCmdLoop = 1280,
  kCmdEnQueue = 1281,
  kCmdStop = 1282,
  kCmdColor = 1284,
  kCmdFont = 1285,
  kCmdHelpPlaying = 513,
  kCmdHelpConverting = 514,
  kCmdHelpNavigation = 515,
  kCmdHelpQuality = 516,
  kCmdHelpSpeed = 517,
  kCmdAbout = 528,
};

// Files dropped on the window, in drop order, with the drop point in client
// coordinates.
struct DropFiles {
  std::vector<std::string> names;
  int x = 0, y = 0;
};

}  // namespace vz
