// One table from code to message; codes not in it have no text.
#include "sound/errors.h"

#include <cstdio>

#include "platform/report.h"

namespace vz {
namespace {

struct CodeMessage {
  OSErr code;
  const char* message;
};

// Searched in order, so with a repeated code the first entry wins; codes with no entry, such as
// kAIFCRefused, get kNoText.
constexpr CodeMessage kMessages[] = {
    {kOutOfMemory, "Out of memory"},
    {kFileNotFound, "File not Found"},
    {kEndOfFile, "End of File"},
    {kIOError, "I/O Error"},
    {kSoundOutputBusy, "Sound output busy"},
    {kBadSystemParameter, "Bad System parameter"},
    {kProgramBug, "A program bug was encountered"},
    {kCantRunHere, "Can't run on this machine"},
    {kNotImplemented, "Function not implemented"},
    {kUnsupportedFileType, "Unsupported file type"},
    {kUnknownFileType, "Unknown file type"},
    {kDataCorrupted, "Data File is corrupted"},
    {kTypeMismatchesExtension, "File type does not match Extension"},
    {kBadCompressedRecord, "Compressed record improperly coded"},
    {kOutputTooLarge, "Output would pass 2 GiB, the most a file can hold"},
    {kOutOfDiskSpace, "Out of disk space"},
    {kOutputExists, "Output file exists"},
    {kOutputNotRegular, "Output name is taken by something that is not a file"},
    {kIncompleteFile, "Incomplete: still being written, or cut short"},
};

constexpr const char* kNoText = "No text available";

}  // namespace

const char* ErrorMessage(OSErr num) {
  for (const CodeMessage& entry : kMessages) {
    if (entry.code == num) return entry.message;
  }
  return kNoText;
}

// Compares pointers, so it depends on ErrorMessage returning kNoText itself; an entry whose text
// merely equals it still counts as a message.
bool HasMessage(OSErr num) {
  return ErrorMessage(num) != kNoText;
}

// Anything past 255 characters is cut off by snprintf.
std::string ErrorReportText(OSErr num) {
  char text[256];
  std::snprintf(text, sizeof text, "Sorry, error # %d occurred.\n%s", num, ErrorMessage(num));
  return text;
}

// %n is stored only if the scan gets past the prefix, so end stays 0 for other text; values
// outside the 16-bit range are refused. "Sorry, error # 679 occurred.\nOutput file exists" gives
// 679.
bool ReportedCode(const std::string& report, OSErr* num) {
  int code = 0;
  int end = 0;
  if (std::sscanf(report.c_str(), "Sorry, error # %d occurred.\n%n", &code, &end) != 1 ||
      end == 0 || code < INT16_MIN || code > INT16_MAX) {
    return false;
  }
  *num = static_cast<OSErr>(code);
  return true;
}

std::string FileErrorReportText(OSErr num, const std::string& file, const std::string& cause) {
  return ErrorReportText(num) + "\n" + file + ": " + cause;
}

void error(OSErr num) {
  ShowReport("Oops", ErrorReportText(num));
}

void error(OSErr num, const std::string& file, const std::string& cause) {
  ShowReport("Oops", FileErrorReportText(num, file, cause));
}

}  // namespace vz
