// The menu "KUVAPMENU".
#include "ui/menu_table.h"

#include "ui/window_messages.h"

namespace vz {
namespace {

// Rows of one menu lie together, in the order the items appear; a row with null text and id 0 is a
// separator. Of the five checkable items, Loop alone starts without its check mark.
constexpr MenuItem kMenu[] = {
    {"&File", "&Play", kCmdPlay, false, false},
    {"&File", "&Convert", kCmdConvert, false, false},
    {"&File", "&Save Prompts", kCmdSavePrompts, true, true},
    {"&File", "&Abort Conversion", kCmdAbortConversion, false, false},
    {"&File", nullptr, 0, false, false},
    {"&File", "Verify", kCmdVerify, true, true},
    {"&File", "Debug", kCmdDebug, true, true},
    {"&File", nullptr, 0, false, false},
    {"&File", "&Exit", kCmdExit, false, false},
    {"&Play", "&Loop", kCmdLoop, true, false},
    {"&Play", "EnQueue", kCmdEnQueue, true, true},
    {"&Play", "Stop", kCmdStop, false, false},
    {"&Play", nullptr, 0, false, false},
    {"&Play", "Color", kCmdColor, false, false},
    {"&Play", "Font", kCmdFont, false, false},
    {"&Help", "Playing Files", kCmdHelpPlaying, false, false},
    {"&Help", "Converting Files", kCmdHelpConverting, false, false},
    {"&Help", "File Navigation", kCmdHelpNavigation, false, false},
    {"&Help", "Compression Quality", kCmdHelpQuality, false, false},
    {"&Help", "Compression Speed", kCmdHelpSpeed, false, false},
    {"&Help", nullptr, 0, false, false},
    {"&Help", "&About", kCmdAbout, false, false},
};

}  // namespace

// The span views the static array itself, so it stays valid for the whole run and always holds the
// same 22 rows.
std::span<const MenuItem> MenuTable() {
  return kMenu;
}

}  // namespace vz
