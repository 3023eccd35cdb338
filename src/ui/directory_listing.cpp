// The browser's folder listing over std::filesystem.
#include "ui/directory_listing.h"

#include <algorithm>
#include <cctype>

namespace vz {
namespace {

// Returns a copy with every byte passed through std::tolower; the cast to unsigned char keeps
// bytes above 127 from reaching tolower as negative values.
std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The size check comes first so that text.size() - end.size() cannot wrap around; for "a.wav" and
// ".wav" the comparison starts at index 1.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsFolderEntry(const std::string& entry) {
  return !entry.empty() && entry.front() == '[';
}

// A strict weak order for std::sort: folders before files, then by lowered name, and names that
// differ only in case fall back to byte order, so "A.wav" comes before "a.wav" and the result does
// not depend on the input order.
bool ListOrder(const std::string& a, const std::string& b) {
  if (IsFolderEntry(a) != IsFolderEntry(b)) return IsFolderEntry(a);
  const std::string la = Lowered(a), lb = Lowered(b);
  return la != lb ? la < lb : a < b;
}

}  // namespace

// Matching the lowered name means ".WAV" and ".Wav" count too; ".aif" is not a suffix of "x.aiff",
// so ".aiff" needs its own entry.
bool IsListedSoundFile(const std::string& name) {
  const std::string lowered = Lowered(name);
  for (const char* extension : {".wav", ".kuv", ".aif", ".aiff"}) {
    if (EndsWith(lowered, extension)) return true;
  }
  return false;
}

std::vector<std::string> ListFolder(const std::filesystem::path& folder, std::error_code& error) {
  namespace fs = std::filesystem;
  std::vector<std::string> entries;
  // The error_code overload reports failure instead of throwing, and the list is then returned
  // empty.
  fs::directory_iterator it(folder, error);
  if (error) return entries;
  // A path made of its root alone, such as "/", has no relative part and so gets no "[..]";
  // "/home" does get one.
  if (folder.has_relative_path()) entries.push_back("[..]");
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    // A failure while stepping discards whatever was already collected.
    if (error) return {};
    // A separate code, so that an entry whose type cannot be read is only skipped (both tests
    // yield false) rather than failing the whole listing.
    std::error_code typeError;
    const std::string name = it->path().filename().string();
    // is_directory and is_regular_file follow links, as a user expects a
    // link to a folder to open like the folder.
    if (it->is_directory(typeError)) {
      entries.push_back("[" + name + "]");
    } else if (it->is_regular_file(typeError) && IsListedSoundFile(name)) {
      entries.push_back(name);
    }
  }
  // "[..]" is sorted with the other folders rather than pinned in place.
  std::sort(entries.begin(), entries.end(), ListOrder);
  return entries;
}

}  // namespace vz
