// Prints, per file, the three panel lines and the type with its frame count.
#include "cli/info_command.h"

#include <cstdio>

#include "cli/report_printer.h"
#include "sound/dispatch.h"
#include "sound/stream_text.h"

namespace vz::cli {
namespace {

const char* TypeName(std::int8_t type) {
  switch (type) {
    case kTypeAIFF:
      return "aiff";
    case kTypeAIFC:
      return "aifc";
    case kTypeKUV:
      return "kuv";
    case kTypeWAV:
      return "wav";
    default:
      return "unknown";
  }
}

bool PrintInfo(const char* path, bool* printedBefore) {
  SoundInfo s;
  s.FilePath = path;
  ParseFilePath(&s);
  const OSErr err = ReadHeader(&s);
  if (err) {
    ReportFileError(path, err);
    return false;
  }
  GetSInfoStr(&s);
  if (*printedBefore) std::printf("\n");  // a blank line between files
  *printedBefore = true;
  std::printf("%s\n%s\n%s\n%s, %d frames\n", s.fname.c_str(), s.sinfo.c_str(), s.ssize.c_str(),
              TypeName(s.FileType), s.FramesInSound);
  return true;
}

}  // namespace

int RunInfo(int argc, char** argv) {
  if (argc == 0) {
    std::fprintf(stderr, "kuv info: no file given (try 'kuv --help')\n");
    return 2;
  }
  bool allRead = true;
  bool printed = false;
  for (int i = 0; i < argc; ++i) allRead = PrintInfo(argv[i], &printed) && allRead;
  return allRead ? 0 : 1;
}

}  // namespace vz::cli
