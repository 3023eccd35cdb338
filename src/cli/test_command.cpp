// Decoding without writing: a file passes when every block decodes cleanly
// and the frames add up to the header's count.
#include "cli/test_command.h"

#include <cstdio>

#include "cli/report_printer.h"
#include "sound/dispatch.h"

namespace vz::cli {
namespace {

bool TestOne(const char* path) {
  SoundInfo s;
  s.FilePath = path;
  OSErr err = ReadHeader(&s);
  if (!err && s.FileType != kTypeKUV) {
    std::fprintf(stderr, "%s: not a KUV file\n", path);
    return false;
  }
  const std::int32_t announced = s.FramesInSound;
  while (!err && s.FramesRemaining != 0) err = ReadBlock(&s);
  if (err) {
    ReportFileError(path, err);
    return false;
  }
  if (s.DamagedBlocks > 0) {
    std::printf("%s: DAMAGED, %d blocks could not be decoded\n", path, s.DamagedBlocks);
    return false;
  }
  if (s.FramesDone != announced) {
    std::printf("%s: DAMAGED, %d frames decoded of %d announced\n", path, s.FramesDone, announced);
    return false;
  }
  std::printf("%s: ok, %d frames\n", path, s.FramesDone);
  return true;
}

}  // namespace

int RunTest(int argc, char** argv) {
  if (argc == 0) {
    std::fprintf(stderr, "kuv test: no file given (try 'kuv --help')\n");
    return 2;
  }
  int failed = 0;
  for (int i = 0; i < argc; ++i) failed += TestOne(argv[i]) ? 0 : 1;
  return failed ? 1 : 0;
}

}  // namespace vz::cli
