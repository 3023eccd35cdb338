// The report seam's installed handler, guarded so hosts may swap it while
// workers report.
#include "platform/report.h"

#include <cstdio>
#include <mutex>

namespace vz {
namespace {

std::mutex gHandlerMutex;
ReportHandler gHandler;

void PrintReport(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

}  // namespace

void SetReportHandler(ReportHandler handler) {
  std::lock_guard lock(gHandlerMutex);
  gHandler = std::move(handler);
}

void ShowReport(const std::string& title, const std::string& text) {
  ReportHandler handler;
  {
    std::lock_guard lock(gHandlerMutex);
    handler = gHandler;
  }
  // Called outside the lock: a modal box may take as long as the user likes.
  if (handler) {
    handler(title, text);
  } else {
    PrintReport(title, text);
  }
}

}  // namespace vz
