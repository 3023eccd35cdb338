// Prints, per file, the three panel lines, the type with its frame count, and
// one line of exact values.
#include "cli/info_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/report_printer.h"
#include "sound/dispatch.h"
#include "sound/stream_text.h"

namespace vz::cli {
namespace {

std::string JsonEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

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

// The exact values, for scripts: one line after the panel's, or JSON.
void PrintValues(const SoundInfo& s, bool json) {
  if (json) std::printf("{\"file\": \"%s\", ", JsonEscaped(s.FilePath).c_str());
  const char* format = json ? "\"type\": \"%s\", \"channels\": %d, \"rate\": %.10g, "
                              "\"bits\": %d, \"frames\": %d, \"seconds\": %.6f, \"bytes\": %d}\n"
                            : "type=%s channels=%d rate=%.10g bits=%d frames=%d seconds=%.6f "
                              "bytes=%d\n";
  std::printf(format, TypeName(s.FileType), s.sd.numChannels, s.FramesPerSecond, s.sd.sampleSize,
              s.FramesInSound, s.SecsInSound, s.FileSize);
}

bool PrintInfo(const std::string& path, bool json, bool* printedBefore) {
  SoundInfo s;
  s.FilePath = path;
  ParseFilePath(&s);
  const OSErr err = ReadHeader(&s);
  if (err) {
    ReportFileError(path, err);
    return false;
  }
  GetSInfoStr(&s);
  if (!json) {
    if (*printedBefore) std::printf("\n");  // a blank line between files
    std::printf("%s\n%s\n%s\n%s, %d frames\n", s.fname.c_str(), s.sinfo.c_str(), s.ssize.c_str(),
                TypeName(s.FileType), s.FramesInSound);
  }
  *printedBefore = true;
  PrintValues(s, json);
  // What is there is shown; the file still counts as not read whole.
  if (s.Incomplete) ReportIncomplete(path, s);
  return !s.Incomplete;
}

}  // namespace

Command AddInfoCommand(CLI::App* tool) {
  struct Options {
    bool json = false;
    std::vector<std::string> files;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = tool->add_subcommand(
      "info", "show name, characteristics, duration, size, type and frames of sound files");
  cmd->add_flag("--json", o->json, "print only the exact values, one JSON object a line");
  cmd->add_option("FILE", o->files, "sound files")->required();
  return {cmd, [o] {
            bool allRead = true;
            bool printed = false;
            for (const std::string& file : o->files) {
              allRead = PrintInfo(file, o->json, &printed) && allRead;
            }
            return allRead ? 0 : kExitFailed;
          }};
}

}  // namespace vz::cli
