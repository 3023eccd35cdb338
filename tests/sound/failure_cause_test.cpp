/*
 * Checks the failure cause kept for each thread. A noted system error or a refusal text explains
 * only the codes it applies to; other codes fall back to their plain message. ForgetFailureCause
 * clears what was noted.
 */
#include "sound/failure_cause.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace vz {
namespace {

TEST(FailureCauseTest, ACauseIsSaidOnlyForTheCodesItExplains) {
  ForgetFailureCause();
  EXPECT_EQ(FailureCause(kIOError), "I/O Error");
  NoteSystemError(ENOSPC);
  NoteSystemError(EBADF);  // a consequence of the first: not the cause
  Refuse(kUnsupportedFileType, "24-bit PCM WAV");
  // The ENOSPC text explains I/O, short-write and create failures. Memory, corruption and
  // record-coding codes keep their own messages. The refusal text applies only to
  // kUnsupportedFileType.
  const struct {
    OSErr code;
    const char* cause;
  } cases[] = {
      {kIOError, "No space left on device"},
      {kRecordWriteShort, "No space left on device"},
      {kCannotCreateOutput, "No space left on device"},
      {kOutOfMemory, "Out of memory"},  // never errno's
      {kUnsupportedFileType, "24-bit PCM WAV"},
      {kAIFCRefused, "No text available"},
      {kDataCorrupted, "Data File is corrupted"},
      {kBadCompressedRecord, "Compressed record improperly coded"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureCause(c.code), c.cause) << c.code;

  // Each thread keeps its own.
  std::string elsewhere;
  // A new thread has noted nothing, so it gets the plain message even while this thread holds a
  // cause.
  std::thread([&] { elsewhere = FailureCause(kIOError); }).join();
  EXPECT_EQ(elsewhere, "I/O Error");

  ForgetFailureCause();
  EXPECT_EQ(FailureCause(kIOError), "I/O Error");
  EXPECT_EQ(FailureCause(kUnsupportedFileType), "Unsupported file type");
}

TEST(FailureCauseTest, ARefusalSaysWhatIsReadInstead) {
  // RefuseInput returns its code, and the cause becomes the given text followed by the list of
  // readable inputs.
  EXPECT_EQ(RefuseInput(kUnsupportedFileType, "24-bit PCM WAV"), kUnsupportedFileType);
  EXPECT_EQ(FailureCause(kUnsupportedFileType),
            "24-bit PCM WAV: vezazi reads 8- and 16-bit PCM WAV, 1-16 bit AIFF and KUV");
  // Clears the cause so that later tests on this thread start with none.
  ForgetFailureCause();
}

}  // namespace
}  // namespace vz
