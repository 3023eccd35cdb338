// Error reports as lines on standard error.
#include "cli/report_printer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/report.h"

namespace vz::cli {
namespace {}  // namespace

void InstallReportPrinter() {
  SetReportHandler([](const std::string&, const std::string& text) {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "kuv: %s\n", line.c_str());
  });
}

void ReportFileError(const char* path, OSErr err) {
  // The message first, the code after it, so a report can be matched with
  // the window's.
  std::fprintf(stderr, "%s: %s (error %d)\n", path, ErrorMessage(err), err);
}

}  // namespace vz::cli
