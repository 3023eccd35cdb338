// Error reports as lines on standard error.
#include "cli/report_printer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/report.h"

namespace vz::cli {
namespace {

thread_local std::string* tCollected = nullptr;

}  // namespace

void InstallReportPrinter() {
  SetReportHandler([](const std::string&, const std::string& text) {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    PrintLine("kuv: %s\n", line.c_str());
  });
}

void ReportFileError(const char* path, OSErr err) {
  // The message first, the code after it, so a report can be matched with
  // the window's.
  PrintLine("%s: %s (error %d)\n", path, ErrorMessage(err), err);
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
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    const std::size_t at = tCollected->size();
    tCollected->resize(at + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(tCollected->data() + at, static_cast<std::size_t>(length) + 1, format, again);
    tCollected->pop_back();  // the terminating zero
  }
  va_end(again);
}

CollectReports::CollectReports(std::string* lines) : previous_(tCollected) {
  tCollected = lines;
}

CollectReports::~CollectReports() {
  tCollected = previous_;
}

}  // namespace vz::cli
