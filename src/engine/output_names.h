// Choosing where a conversion's output goes.
#pragma once

#include <string>

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

// The folder part of a path, with its trailing '/'; empty when there is none.
std::string DirectoryPart(const std::string& path);

// The output type an output name asks for by the first letter of its
// extension (A, K, W, either case), or `fallback`.
std::int8_t TypeForOutputName(const std::string& path, std::int8_t fallback);

// The extension of a path's last component, with its dot ("" when none).
std::string ExtensionPart(const std::string& path);

// The output type a name's whole extension names: .kuv or .wav, either
// case; -1 for any other.
std::int8_t TypeForExtension(const std::string& path);

// The wanted name if no file has it, else DIR + baseName + n + extension
// for the first n from 1 to 98 that is free; -37 when all are taken.
OSErr ChooseFreeName(const std::string& wanted, const std::string& baseName,
                     const std::string& extension, std::string* chosen);

// Creates a new file that did not exist, making its folder (one level)
// when that is missing; -45 when it cannot.
OSErr CreateOutputFile(const std::string& path, SharedFile* file);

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
