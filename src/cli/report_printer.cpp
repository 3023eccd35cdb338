// Error reports as lines on standard error.
#include "cli/report_printer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/report.h"
#include "sound/failure_cause.h"
#include "sound/stream_text.h"

namespace vz::cli {
namespace {

// Where this thread's lines go while a CollectReports lives; null prints them to standard error.
// It is per thread, so lines collected for different files never mix.
thread_local std::string* tCollected = nullptr;

std::string CauseAndCode(const std::string& cause, OSErr err) {
  return cause + " (error " + std::to_string(err) + ")";
}

}  // namespace

void InstallReportPrinter() {
  SetReportHandler([](const std::string&, const std::string& text) {
    PrintLine("kuv: %s\n", ReportLine(text).c_str());
  });
}

void ReportFileError(const std::string& path, OSErr err) {
  ReportFileError(path, err, FailureCause(err));
}

void ReportFileError(const std::string& path, OSErr err, const std::string& cause) {
  PrintLine("%s: %s\n", path.c_str(), CauseAndCode(cause, err).c_str());
}

void ReportIncomplete(const std::string& path, const SoundInfo& s) {
  const std::string announced =
      s.AnnouncedFrames > 0 ? " of " + std::to_string(s.AnnouncedFrames) + " announced" : "";
  PrintLine("%s: incomplete (still being written, or cut short): %d frames in whole blocks (%s "
            "Sec)%s\n",
            path.c_str(), s.FramesInSound, TimeToHMS(static_cast<float>(s.SecsInSound)).c_str(),
            announced.c_str());
}

std::string ReportLine(const std::string& text) {
  OSErr err = kNoErr;
  // A report of a library code becomes the cause this thread noted; any other text is flattened to
  // one line.
  if (ReportedCode(text, &err)) return CauseAndCode(FailureCause(err), err);
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

void PrintLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (!tCollected) {
    std::vfprintf(stderr, format, args);
    va_end(args);
    return;
  }
  va_list again;
  // The sizing call below consumes `args`, so the writing call needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A zero length, or a negative one from an encoding error, adds nothing.
  if (length > 0) {
    const std::size_t at = tCollected->size();
    // One byte more for the zero vsnprintf writes, removed after: 12 characters at size 5 resize
    // to 18, then pop back to 17.
    tCollected->resize(at + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(tCollected->data() + at, static_cast<std::size_t>(length) + 1, format, again);
    tCollected->pop_back();  // the terminating zero
  }
  va_end(again);
}

// Keeps the previous target, so nested collectors on one thread restore it when destroyed,
// innermost first.
CollectReports::CollectReports(std::string* lines) : previous_(tCollected) {
  tCollected = lines;
}

CollectReports::~CollectReports() {
  tCollected = previous_;
}

}  // namespace vz::cli
