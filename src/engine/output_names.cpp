// Output names: numbered alternatives, type by extension, creation.
#include "engine/output_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "sound/failure_cause.h"
#include "sound/file_io.h"

namespace vz {
namespace {

constexpr int kMaxNumberedNames = 98;

bool NameTaken(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::int8_t TypeForOutputName(const std::string& path, std::int8_t fallback) {
  const std::size_t start = DirectoryPart(path).size();
  const std::size_t dot = path.rfind('.');
  // A dot that opens the name (a hidden file) or ends it chooses nothing.
  if (dot == std::string::npos || dot <= start || dot + 1 >= path.size()) return fallback;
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
  if (!*file && !dir.empty()) {
    std::error_code made;
    if (std::filesystem::create_directory(dir, made)) {
      ForgetFailureCause();  // the missing folder is there now
      *file = OpenFile(path, "wbx");
    }
  }
  return *file ? kNoErr : kCannotCreateOutput;
}

OSErr CheckOutputName(const std::string& path, bool replace) {
  std::error_code err;
  const auto status = std::filesystem::symlink_status(path, err);
  if (!std::filesystem::exists(status)) return kNoErr;
  if (!std::filesystem::is_regular_file(status)) return kOutputNotRegular;
  return replace ? kNoErr : kOutputExists;
}

// O_EXCL with the usual 0666: the file gets the permissions any new file
// of the user's would (mkstemp would make it private), and a name that
// exists is never opened.
int CreateUnique(const std::string& dir, std::string* path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = dir + ".kuv-partial-" + std::to_string(getpid()) + "-" +
            std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

OSErr CreateAsideFile(const std::string& finalPath, std::string* asidePath, SharedFile* file) {
  const std::string dir = DirectoryPart(finalPath);
  int fd = CreateUnique(dir, asidePath);
  int why = errno;
  if (fd < 0 && why == ENOENT && !dir.empty()) {
    std::error_code made;
    if (std::filesystem::create_directory(dir, made)) {
      fd = CreateUnique(dir, asidePath);
      why = errno;
    }
  }
  if (fd < 0) {
    NoteSystemError(why);
    return kCannotCreateOutput;
  }
  *file = OpenStream(fd, "wb");
  if (!*file) {
    close(fd);
    std::remove(asidePath->c_str());
    return kCannotCreateOutput;
  }
  return kNoErr;
}

OSErr CommitAsideFile(const std::string& asidePath, const std::string& finalPath, bool replace) {
  OSErr err = CheckOutputName(finalPath, replace);
  if (!err && !replace) {
    // link() refuses a name that appeared meanwhile, where rename would
    // silently replace it.
    if (link(asidePath.c_str(), finalPath.c_str()) == 0) {
      unlink(asidePath.c_str());
    } else if (errno == EEXIST) {
      err = kOutputExists;
    } else {
      NoteSystemError(errno);
      err = kOperationFailed;
    }
  } else if (!err && std::rename(asidePath.c_str(), finalPath.c_str()) != 0) {
    NoteSystemError(errno);
    err = kOperationFailed;
  }
  return err;
}

}  // namespace vz
