// How the command-line tool says what failed: one line on standard error,
// the file at fault first, then the cause in words and the system's code,
// so a report can be matched with the window's.
#pragma once

#include <string>

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz::cli {

// Routes reports raised inside the library to standard error.
void InstallReportPrinter();

// "FILE: cause (error N)" on standard error, with the cause this thread
// noted for `err`, or the one given.
void ReportFileError(const std::string& path, OSErr err);
void ReportFileError(const std::string& path, OSErr err, const std::string& cause);

// "FILE: incomplete (still being written, or cut short): F frames in
// whole blocks (T Sec)", and " of A announced" when the header counts any.
void ReportIncomplete(const std::string& path, const SoundInfo& s);

// A report of the library's ("Sorry, error # N occurred.\nMessage") as
// "cause (error N)", said on the thread that raised it; any other text on
// one line.
std::string ReportLine(const std::string& text);

// A line on standard error, printf-style, or into the lines being
// collected on this thread.
[[gnu::format(printf, 1, 2)]] void PrintLine(const char* format, ...);

// While alive, the lines and reports of this thread are added to `lines`
// instead of being printed, so a file converted beside others can show them
// in turn.
class CollectReports {
 public:
  explicit CollectReports(std::string* lines);
  ~CollectReports();
  CollectReports(const CollectReports&) = delete;
  CollectReports& operator=(const CollectReports&) = delete;

 private:
  std::string* previous_;
};

}  // namespace vz::cli
