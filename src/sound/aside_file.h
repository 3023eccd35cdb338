// Writing an output aside: the file is invisible until it is complete and
// only then takes its name, so a failure or a crash never leaves a partial
// file under the name, nor destroys the file that had it.
#pragma once

#include <string>

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

// The folder part of a path, with its trailing '/'; empty when there is none.
std::string DirectoryPart(const std::string& path);

// Whether anything (a file, a folder, a dangling link) has this name.
bool NameTaken(const std::string& path);

// Whether `path` may receive a finished output: 0 when nothing has the
// name, or when a regular file has it and may be replaced; 679 when it
// exists and may not; 680 when it is anything but a regular file (a
// folder, a device, a link), which is never replaced.
OSErr CheckOutputName(const std::string& path, bool replace);

// An output written aside: invisible until it is committed whole. Where
// the file system allows, it is an unnamed file (O_TMPFILE) that gets its
// name only then, so nothing is left even if the process is killed; elsewhere
// it has a hidden name, which Drop removes.
struct AsideOutput {
  SharedFile file;
  std::string hiddenPath;  // empty while the file has no name
};

// Creates the output aside, in the output's folder or, when up to
// `newFolders` folders at the end of its path are missing, in the nearest
// one that exists; nothing is made until the commit.
OSErr CreateAsideFile(const std::string& finalPath, int newFolders, AsideOutput* aside);

// Gives a finished, flushed output its final name, making the missing
// folders first: over an existing regular file only when `replace` (then
// by a rename, so the old file stays whole until the new one replaces it),
// never over anything else. The file's data reaches the disk before its
// name does. The file stays open.
OSErr CommitAsideFile(const AsideOutput& aside, const std::string& finalPath, bool replace);

// Forgets an output that will not be committed: closes it and removes its
// hidden name, if it has one.
void DropAsideFile(AsideOutput* aside);

}  // namespace vz
