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

// The wanted name if no file has it, else DIR + baseName + n + extension
// for the first n from 1 to 98 that is free; -37 when all are taken.
OSErr ChooseFreeName(const std::string& wanted, const std::string& baseName,
                     const std::string& extension, std::string* chosen);

// Creates a new file that did not exist, making its folder (one level)
// when that is missing; -45 when it cannot.
OSErr CreateOutputFile(const std::string& path, SharedFile* file);

}  // namespace vz
