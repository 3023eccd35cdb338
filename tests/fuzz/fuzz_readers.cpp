// libFuzzer harness: arbitrary bytes through the header and block readers of
// every format (WAV, AIFF, KUV), from the header to the last block, as the
// drivers read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "codec/kuv_format.h"
#include "sound/dispatch.h"

namespace {

std::string ScratchPath() {
  return "/tmp/vezazi-fuzz-readers-" + std::to_string(getpid());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    vz::InstallKUVFormat();
    return ScratchPath();
  }();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  vz::SoundInfo s;
  s.FilePath = path;
  if (vz::ReadHeader(&s) == 0) {
    while (s.FramesRemaining != 0 && vz::ReadBlock(&s) == 0) {
    }
  }
  return 0;
}
