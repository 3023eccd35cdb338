// The report seam: the one way the library shows a message to the user.
// The window shows a modal box; the command-line tool prints; tests record.
// A report may be raised from any thread and blocks only that thread.
#pragma once

#include <functional>
#include <string>

namespace vz {

using ReportHandler = std::function<void(const std::string& title, const std::string& text)>;

// Installs the host's handler; an empty handler restores the default, which
// writes "title: text" to standard error.
void SetReportHandler(ReportHandler handler);

void ShowReport(const std::string& title, const std::string& text);

}  // namespace vz
