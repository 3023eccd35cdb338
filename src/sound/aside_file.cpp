// Outputs written aside and named only when whole.
#include "sound/aside_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "sound/failure_cause.h"
#include "sound/file_io.h"

namespace vz {
namespace {

// A name no file of the folder has, hidden from a listing.
std::string HiddenName(const std::string& dir) {
  static std::atomic<unsigned> counter{0};
  return dir + ".kuv-partial-" + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

// Tries hidden names until `make` creates one; -1 with errno as it failed.
template <class Make>
int WithHiddenName(const std::string& dir, std::string* path, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = HiddenName(dir);
    const int result = make(*path);
    if (result >= 0 || errno != EEXIST) return result;
  }
  return -1;
}

// Where an output's folder is missing, the nearest folder above it that
// exists, at most `newFolders` levels up. An existing name that is not a
// folder is taken as it is, so creating the output fails there at once
// instead of after the conversion.
bool NearestFolder(std::string dir, int newFolders, std::string* folder) {
  for (int level = 0;; ++level) {
    std::string name = dir;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    if (dir.empty() || NameTaken(name)) {
      *folder = dir;
      return true;
    }
    if (level == newFolders) return false;
    dir = DirectoryPart(name);
  }
}

// linkat names an unnamed file through its /proc link without privileges;
// without /proc mounted it could never be named, so it is not made.
int OpenUnnamed(const std::string& folder) {
  static const bool linkable = access("/proc/self/fd", X_OK) == 0;
  if (!linkable) return -1;
  return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

std::string ProcPath(const AsideOutput& aside) {
  return "/proc/self/fd/" + std::to_string(fileno(aside.file.get()));
}

// Gives the output a second name, which must be new; errno says why not.
bool LinkTo(const AsideOutput& aside, const std::string& path) {
  if (aside.hiddenPath.empty()) {
    return linkat(AT_FDCWD, ProcPath(aside).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) ==
           0;
  }
  return link(aside.hiddenPath.c_str(), path.c_str()) == 0;
}

OSErr Failed(int errnum, OSErr code) {
  NoteSystemError(errnum);
  return code;
}

// Moves the output over an existing file in one step, from a hidden name
// in the same folder.
OSErr ReplaceWith(const AsideOutput& aside, const std::string& finalPath) {
  std::string from = aside.hiddenPath;
  if (from.empty() && WithHiddenName(DirectoryPart(finalPath), &from, [&](const std::string& p) {
                        return LinkTo(aside, p) ? 0 : -1;
                      }) < 0) {
    return Failed(errno, kOperationFailed);
  }
  if (std::rename(from.c_str(), finalPath.c_str()) == 0) return kNoErr;
  const int why = errno;
  if (aside.hiddenPath.empty()) unlink(from.c_str());
  return Failed(why, kOperationFailed);
}

}  // namespace

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool NameTaken(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

OSErr CheckOutputName(const std::string& path, bool replace) {
  std::error_code err;
  const auto status = std::filesystem::symlink_status(path, err);
  if (!std::filesystem::exists(status)) return kNoErr;
  if (!std::filesystem::is_regular_file(status)) return kOutputNotRegular;
  return replace ? kNoErr : kOutputExists;
}

OSErr CreateAsideFile(const std::string& finalPath, int newFolders, AsideOutput* aside) {
  std::string folder;
  if (!NearestFolder(DirectoryPart(finalPath), newFolders, &folder)) {
    return Failed(ENOENT, kCannotCreateOutput);
  }
  aside->hiddenPath.clear();
  int fd = OpenUnnamed(folder);
  if (fd < 0) {
    // O_EXCL with the usual 0666: the file gets the permissions any new
    // file of the user's would (mkstemp would make it private).
    fd = WithHiddenName(folder, &aside->hiddenPath, [](const std::string& p) {
      return open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
    if (fd < 0) {
      aside->hiddenPath.clear();
      return Failed(errno, kCannotCreateOutput);
    }
  }
  aside->file = OpenStream(fd, "wb");
  if (!aside->file) {
    close(fd);
    DropAsideFile(aside);
    return kCannotCreateOutput;
  }
  return kNoErr;
}

OSErr CommitAsideFile(const AsideOutput& aside, const std::string& finalPath, bool replace) {
  const OSErr err = CheckOutputName(finalPath, replace);
  if (err) return err;
  // A power cut after the rename must not leave a name without its data.
  if (fdatasync(fileno(aside.file.get())) != 0) return Failed(errno, kIOError);
  const std::string dir = DirectoryPart(finalPath);
  std::error_code made;
  if (!dir.empty()) std::filesystem::create_directories(dir, made);
  if (made) return Failed(made.value(), kCannotCreateOutput);
  // A new name by link, which refuses a name that appeared meanwhile where
  // a rename would silently replace it.
  if (LinkTo(aside, finalPath)) {
    if (!aside.hiddenPath.empty()) unlink(aside.hiddenPath.c_str());
    return kNoErr;
  }
  if (errno != EEXIST) return Failed(errno, kOperationFailed);
  return replace ? ReplaceWith(aside, finalPath) : kOutputExists;
}

void DropAsideFile(AsideOutput* aside) {
  aside->file.reset();
  if (!aside->hiddenPath.empty()) unlink(aside->hiddenPath.c_str());
  aside->hiddenPath.clear();
}

}  // namespace vz
