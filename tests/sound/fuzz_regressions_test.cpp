// Replays every input that ever broke a reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/read_stream.h"

namespace vz {
namespace {

TEST(FuzzRegressionsTest, ReadersSurviveEveryKeptInput) {
  int replayed = 0;
  // Every regular file except README.md is read. The header code is not checked, only that reading
  // ends.
  for (const auto& entry : std::filesystem::directory_iterator(VEZAZI_FUZZ_REGRESSIONS_DIR)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const auto r = test::ReadStream(entry.path().string());
    // A count of 2^20 blocks or more is taken to mean the block loop never ended.
    EXPECT_LT(r.blocks, 1 << 20) << "block loop did not end";
    ++replayed;
  }
  // The number of inputs replayed is recorded with the test result.
  RecordProperty("replayed", replayed);
}

}  // namespace
}  // namespace vz
