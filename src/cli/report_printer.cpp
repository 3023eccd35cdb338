// Error reports as lines on standard error.
#include "cli/report_printer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/report.h"

namespace vz::cli {
namespace {

thread_local const char* tCurrentFile = nullptr;

}  // namespace

void InstallReportPrinter() {
  SetReportHandler([](const std::string&, const std::string& text) {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (tCurrentFile) {
      std::fprintf(stderr, "%s: %s\n", tCurrentFile, line.c_str());
    } else {
      std::fprintf(stderr, "kuv: %s\n", line.c_str());
    }
  });
}

void ReportFileError(const char* path, OSErr err) {
  tCurrentFile = path;
  error(err);
  tCurrentFile = nullptr;
}

}  // namespace vz::cli
