// The browser's listing of a folder: its sound files by name, its
// subfolders as "[name]" and its parent as "[..]", sorted as the list shows
// them (folders first, then files, each without regard to case).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vz {

// True for the names the browser lists as sound files: *.wav, *.kuv and
// *.aif in any case, and *.aiff, which the old short-name matching of
// "*.aif" always listed too.
bool IsListedSoundFile(const std::string& name);

// The entries of `folder`; on failure an empty list and `error` set.
std::vector<std::string> ListFolder(const std::filesystem::path& folder, std::error_code& error);

}  // namespace vz
