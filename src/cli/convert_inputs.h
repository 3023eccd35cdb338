// What `kuv convert` works on: the files named, and with -r the sound files
// under the folders named, each with the place its output mirrors; inputs
// that would become one output are refused before any work starts.
#pragma once

#include <string>
#include <vector>

#include "engine/conversion.h"

namespace vz::cli {

struct ConvertInput {
  std::string path;
  // With -d: the folder under the output folder that mirrors where the
  // input lies under the folder named ("" or "live/2019/").
  std::string mirror;
};

struct ConvertInputs {
  std::vector<ConvertInput> files;
  int failed = 0;   // said already: a folder without -r, one that cannot be read
  int skipped = 0;  // files under a folder that are not WAV, AIFF or KUV
};

// The files of the arguments in order, each folder's in name order; the
// output folder, when it lies under a folder named, is not walked. Says
// what it cannot take.
ConvertInputs GatherInputs(const std::vector<std::string>& args, bool recursive,
                           const std::string& outputDir);

// The request for one input, as `base` says for all.
ConversionRequest RequestFor(const ConversionRequest& base, const ConvertInput& input);

// Says, for every input whose output another input would also become,
// that it is refused, removes them and returns how many.
int RefuseSharedOutputs(const ConversionRequest& base, std::vector<ConvertInput>* files);

}  // namespace vz::cli
