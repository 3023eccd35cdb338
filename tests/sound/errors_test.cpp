/*
 * Checks that each error code has its user text, that a formatted report parses back to its code,
 * and that error() passes its report to the handler installed with SetReportHandler under the
 * title "Oops". The kEveryCode table drives the first two tests.
 */
#include "sound/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report.h"

namespace vz {
namespace {

struct CodeText {
  OSErr code;
  const char* message;
};

// Every code the system raises, with the text the user is shown.
const CodeText kEveryCode[] = {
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
    {kOperationFailed, "No text available"},
    {kPositionError, "No text available"},
    {kRecordWriteShort, "No text available"},
    {kNoFreeName, "No text available"},
    {kCannotCreateOutput, "No text available"},
    {kAIFCRefused, "No text available"},
    {12345, "No text available"},
};

// Codes without a text of their own, including the unassigned 12345, must all give "No text
// available".
TEST(ErrorsTest, EveryCodeHasItsMessage) {
  for (const CodeText& c : kEveryCode) {
    EXPECT_STREQ(ErrorMessage(c.code), c.message) << "code " << c.code;
  }
}

TEST(ErrorsTest, AReportGivesBackItsCode) {
  for (const CodeText& c : kEveryCode) {
    OSErr read = kNoErr;
    // ErrorReportText produces the text that error() shows, "Sorry, error # N occurred." followed
    // by the message. ReportedCode must recover N from that text.
    EXPECT_TRUE(ReportedCode(ErrorReportText(c.code), &read)) << c.code;
    EXPECT_EQ(read, c.code);
  }
  OSErr untouched = kNoErr;
  // An empty text, a report with no message line, a message of another form and a report whose
  // code is not in the table all return false, and none of them writes to the output.
  for (const char* other : {"", "Sorry, error # 70000 occurred.\nNo text available",
                            "Sorry, error # 12", "kuv play: no sound output device"}) {
    EXPECT_FALSE(ReportedCode(other, &untouched)) << other;
  }
  EXPECT_EQ(untouched, kNoErr);
}

TEST(ErrorsTest, ReportGoesThroughTheSeamTitledOops) {
  std::vector<std::string> seen;
  // The handler records title and text joined by "|". It is reset to nullptr after the calls, so
  // no later report writes into seen once it is out of scope.
  SetReportHandler([&](const std::string& title, const std::string& text) {
    seen.push_back(title + "|" + text);
  });
  error(672);
  error(682);
  SetReportHandler(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  // Code 672 is a code whose message is "Unsupported file type", and 682 falls back to "No text
  // available".
  EXPECT_EQ(seen[0], "Oops|Sorry, error # 672 occurred.\nUnsupported file type");
  EXPECT_EQ(seen[1], "Oops|Sorry, error # 682 occurred.\nNo text available");
}

}  // namespace
}  // namespace vz
