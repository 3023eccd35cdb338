// How the command-line tool shows the system's error reports: on standard
// error, after the name of the file they concern.
#pragma once

#include <string>

#include "sound/errors.h"

namespace vz::cli {

// Routes reports raised inside the library to standard error.
void InstallReportPrinter();

// "FILE: Message (error N)" on standard error.
void ReportFileError(const char* path, OSErr err);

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
