// The directory browser in the lower half of the window: a field with the
// current directory (891), the list of its sound files and folders (890),
// and the three path fields beside the buttons: play (892), convert in (893)
// and convert out (894). The browser works on the process's current
// directory: moving in the browser changes it, and the list always shows it.
//
// Everything here runs on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/window_host.h"
#include "ui/window_messages.h"

namespace vz {

// Lays the controls out for a client area of `client`; on the first call
// (`first`) also fills the path fields and the play, convert-in and
// convert-out folders from the current directory.
void CreateBrowse(WindowHost& hWnd, ClientSize client, bool first);

// Shows the current directory in 891 and lists it in 890. A folder that
// cannot be read gives an empty list and a report.
void FillBrowse(WindowHost& hWnd);

// Opens the selected entry: a file is queued for playing or converting by
// the selected button; a folder becomes the current directory.
void BrowseDblClick(WindowHost& hWnd);

// The list's own messages: a left press records whether the right button is
// held (it keeps the play queue); Enter acts as a double-click.
void BrowseProc(WindowHost& hWnd, unsigned message, WParam wParam);

// A path field's messages (891 to 894). Returns true when the message
// triggered the field, which then must not go on to the field itself: Enter,
// or a left press less than 500 ms after a double-click in any path field.
bool PathFieldProc(WindowHost& hWnd, int field, unsigned message, WParam wParam);

// The millisecond tick count the triple click is timed with; tests set
// their own. An empty function restores the steady clock.
void SetTickClock(std::function<std::uint32_t()> clock);

// The current directory ending in '/'.
std::string CurrentFolder();

}  // namespace vz
