// Choosing where a conversion's output goes.
#pragma once

#include <string>

#include "sound/aside_file.h"
#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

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

}  // namespace vz
