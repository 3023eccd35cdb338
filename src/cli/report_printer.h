// How the command-line tool shows the system's error reports: on standard
// error, after the name of the file they concern.
#pragma once

#include "sound/errors.h"

namespace vz::cli {

// Routes reports raised inside the library to standard error.
void InstallReportPrinter();

// "FILE: Message (error N)" on standard error.
void ReportFileError(const char* path, OSErr err);

}  // namespace vz::cli
