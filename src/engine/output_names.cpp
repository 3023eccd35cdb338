// Output names: numbered alternatives, type by extension, creation.
#include "engine/output_names.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "sound/failure_cause.h"
#include "sound/file_io.h"

namespace vz {
namespace {

// The highest number ChooseFreeName appends before it gives up with kNoFreeName.
constexpr int kMaxNumberedNames = 98;

}  // namespace

std::int8_t TypeForOutputName(const std::string& path, std::int8_t fallback) {
  // The last component starts here, so a dot inside a folder name is not an extension: in "a.b/c"
  // the dot lies before the component, and the fallback is returned.
  const std::size_t start = DirectoryPart(path).size();
  const std::size_t dot = path.rfind('.');
  // A dot that opens the name (a hidden file) or ends it chooses nothing.
  if (dot == std::string::npos || dot <= start || dot + 1 >= path.size()) return fallback;
  // Only the letter after the dot counts: "out.aiff" and "out.au" both give kTypeAIFF.
  switch (std::toupper(static_cast<unsigned char>(path[dot + 1]))) {
    case 'A':
      return kTypeAIFF;
    case 'K':
      return kTypeKUV;
    case 'W':
      return kTypeWAV;
    default:
      return fallback;
  }
}

std::string ExtensionPart(const std::string& path) {
  const std::size_t start = DirectoryPart(path).size();
  const std::size_t dot = path.rfind('.');
  // Unlike TypeForOutputName, a trailing dot is kept: "x." gives ".".
  if (dot == std::string::npos || dot <= start) return std::string();
  return path.substr(dot);
}

std::int8_t TypeForExtension(const std::string& path) {
  std::string extension = ExtensionPart(path);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".kuv") return kTypeKUV;
  if (extension == ".wav") return kTypeWAV;
  return kTypeUnknown;
}

OSErr ChooseFreeName(const std::string& wanted, const std::string& baseName,
                     const std::string& extension, std::string* chosen) {
  // Numbered names go into wanted's folder but are built from baseName: with "d/x.kuv" taken,
  // baseName "x" and extension ".kuv" give "d/x1.kuv" first.
  if (!NameTaken(wanted)) {
    *chosen = wanted;
    return kNoErr;
  }
  const std::string dir = DirectoryPart(wanted);
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::string candidate = dir + baseName + std::to_string(n) + extension;
    if (!NameTaken(candidate)) {
      *chosen = candidate;
      return kNoErr;
    }
  }
  return kNoFreeName;
}

OSErr CreateOutputFile(const std::string& path, SharedFile* file) {
  // "x": never open a file that appeared after its name was chosen.
  *file = OpenFile(path, "wbx");
  const std::string dir = DirectoryPart(path);
  // The second try happens only when create_directory reports it made the folder; a folder that
  // already exists, or a missing parent, leaves the first failure.
  if (!*file && !dir.empty()) {
    std::error_code made;
    if (std::filesystem::create_directory(dir, made)) {
      ForgetFailureCause();  // the missing folder is there now
      *file = OpenFile(path, "wbx");
    }
  }
  return *file ? kNoErr : kCannotCreateOutput;
}

}  // namespace vz
