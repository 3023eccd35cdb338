// `kuv convert` ended from outside while it writes: whatever the signal,
// nothing unfinished is left in the output's folder, an existing file it
// was to replace is kept as it was, and the exit status says which signal
// ended it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "background_tool.h"
#include "support/corpus.h"
#include "support/signals.h"

namespace vz {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// An output being written where nobody sees it: a file the tool holds open
// in `folder` that has no name there (O_TMPFILE).
bool HoldsUnnamedFile(pid_t pid, const fs::path& folder) {
  std::error_code ignored;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    const std::string target = fs::read_symlink(fd.path(), ignored).string();
    if (target.starts_with(folder.string() + "/#") && target.ends_with(" (deleted)")) return true;
  }
  return false;
}

bool HasHiddenFile(const fs::path& folder) {
  const auto names = Names(folder);
  return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; });
}

bool UnnamedFilesWorkIn(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// Five seconds of stereo: fifty blocks, of which the tool writes one before
// the stopped terminal holds it.
Bytes Song() {
  return test::SimpleWav(2, 44100, 16, test::Tones16(5 * 44100, 2));
}

// Starts `kuv convert -j 1 ARGS`, held after its first block.
test::BackgroundTool HeldConversion(const test::TempDir& dir, const std::string& args,
                                    bool unnamed) {
  std::vector<std::string> argv = {"convert", "-j", "1"};
  for (std::size_t at = 0, space; at < args.size(); at = space + 1) {
    space = std::min(args.find(' ', at), args.size());
    argv.push_back(args.substr(at, space - at));
  }
  return test::BackgroundTool(
      dir, argv, {.terminal = true, .terminalStopped = true, .noUnnamedFiles = !unnamed});
}

// Waits until the tool's output is under way in the test's folder.
bool UnderWay(const test::BackgroundTool& tool, const test::TempDir& dir, bool unnamed) {
  const fs::path folder = dir.Path("").parent_path();
  return test::WaitUntil([&] {
           return !tool.Running() ||
                  (unnamed ? HoldsUnnamedFile(tool.Pid(), folder) : HasHiddenFile(folder));
         }) &&
         tool.Running();
}

TEST(KuvInterruptTest, EachStopSignalLeavesNothingBehindAndEndsWith128PlusItsNumber) {
  const struct {
    int signal;
    int status;
  } signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}};
  for (const bool unnamed : {true, false}) {
    for (const bool replacing : {false, true}) {
      for (const auto& s : signals) {
        SCOPED_TRACE(testing::Message() << strsignal(s.signal) << (unnamed ? ", unnamed" : ", named")
                                        << (replacing ? ", replacing" : ""));
        test::TempDir dir;
        dir.Write("song.wav", Song());
        std::vector<std::string> expected = {"song.wav"};
        if (replacing) {
          dir.Write("song.kuv", Bytes(3000, 'o'));
          expected.insert(expected.begin(), "song.kuv");
        }
        auto tool = HeldConversion(dir, replacing ? "-f song.wav" : "song.wav", unnamed);
        ASSERT_TRUE(UnderWay(tool, dir, unnamed));
        tool.Signal(s.signal);
        tool.ResumeTerminal();
        EXPECT_EQ(tool.ExitStatus(), s.status) << tool.Said();
        EXPECT_NE(tool.Said().find("song.wav: interrupted; nothing written"), std::string::npos)
            << tool.Said();
        EXPECT_EQ(Names(dir.Path("")), expected);
        if (replacing) {
          EXPECT_EQ(test::ReadFileBytes(dir.Path("song.kuv")), Bytes(3000, 'o'));
        }
      }
    }
  }
}

TEST(KuvInterruptTest, KilledOutrightItLeavesNothingWhereUnnamedFilesCanBeMade) {
  if (!UnnamedFilesWorkIn(fs::temp_directory_path())) {
    const std::string why = "the temporary folder's file system makes no unnamed files (O_TMPFILE)";
    if (test::FixturesRequired()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  // A new output, one replacing a file, one in a folder not made yet.
  for (const char* args : {"-o new.kuv song.wav", "-f song.wav", "-d new song.wav"}) {
    SCOPED_TRACE(args);
    test::TempDir dir;
    dir.Write("song.wav", Song());
    dir.Write("song.kuv", Bytes(3000, 'o'));
    auto tool = HeldConversion(dir, args, true);
    ASSERT_TRUE(UnderWay(tool, dir, true));
    kill(tool.Pid(), SIGKILL);
    EXPECT_EQ(tool.ExitStatus(), 128 + SIGKILL);
    EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"song.kuv", "song.wav"}));
    EXPECT_EQ(test::ReadFileBytes(dir.Path("song.kuv")), Bytes(3000, 'o'));
  }
}

}  // namespace
}  // namespace vz
