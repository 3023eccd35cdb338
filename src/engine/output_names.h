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

// Creates a new, uniquely named hidden file in the folder of `finalPath`
// (made one level deep when missing), for an output written aside.
OSErr CreateAsideFile(const std::string& finalPath, std::string* asidePath, SharedFile* file);

// Moves a finished output from its aside name to its final one: over an
// existing regular file only when `replace`, never over anything else.
OSErr CommitAsideFile(const std::string& asidePath, const std::string& finalPath, bool replace);

}  // namespace vz
