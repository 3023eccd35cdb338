// `kuv play` end to end through SDL's disk driver: the bytes the device was
// given are exactly the file's samples, in the device's form and at the
// precision asked for.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl_audio_output.h"
#include "support/conversion_helpers.h"
#include "support/corpus.h"
#include "support/read_stream.h"
#include "support/signals.h"
#include "support/tool_run.h"

namespace vz {
namespace {

using test::Bytes;

// The samples as the device takes them: 8-bit ones unsigned, and the bits
// beyond `precision` cleared.
Bytes DeviceForm(Bytes samples, int bits, int precision) {
  const int loss = bits - precision;
  const std::uint16_t mask = static_cast<std::uint16_t>(0xFFFF << (loss > 0 ? loss : 0));
  if (bits == 8) {
    for (auto& b : samples) b = static_cast<std::uint8_t>((b ^ 0x80) & mask);
    return samples;
  }
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    samples[i] &= static_cast<std::uint8_t>(mask);
    samples[i + 1] &= static_cast<std::uint8_t>(mask >> 8);
  }
  return samples;
}

// The disk driver, pulling as fast as the player feeds it: the capture
// stays exact because the device waits for a late buffer.
std::string DiskDriver(const test::TempDir& dir) {
  return "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE='" +
         dir.Path("heard.raw").string() + "'";
}

// Plays `file` and checks the capture: the expected bytes, then silence.
void ExpectHeardExactly(const test::TempDir& dir, const std::string& file, int precision) {
  const auto decoded = test::ReadStream(file);
  ASSERT_EQ(decoded.headerErr, 0);
  const test::ToolRun run =
      test::Kuv(dir, "play -p " + std::to_string(precision) + " '" + file + "'", DiskDriver(dir));
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes expected = DeviceForm(decoded.samples, decoded.info.sd.sampleSize, precision);
  const Bytes heard = test::ReadFileBytes(dir.Path("heard.raw"));
  const std::uint8_t silence = decoded.info.sd.sampleSize == 8 ? 0x80 : 0;
  const auto silent = [&](auto from, auto to) {
    return std::all_of(from, to, [&](std::uint8_t b) { return b == silence; });
  };
  // SDL's audio thread may write whole pulls of silence before the device
  // is started; after that, the sound exactly, then silence until closed.
  const std::size_t pullBytes = std::size_t(kSdlFramesPerPull) * decoded.info.BytesPerFrame;
  std::size_t start = 0;
  while (start + expected.size() <= heard.size() &&
         !std::equal(expected.begin(), expected.end(), heard.begin() + std::ptrdiff_t(start)) &&
         silent(heard.begin() + std::ptrdiff_t(start),
                heard.begin() + std::ptrdiff_t(start + pullBytes))) {
    start += pullBytes;
  }
  ASSERT_LE(start + expected.size(), heard.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin() + std::ptrdiff_t(start)));
  EXPECT_TRUE(silent(heard.begin() + std::ptrdiff_t(start + expected.size()), heard.end()));
  const bool kuv = file.ends_with(".kuv");
  EXPECT_NE(run.err.find(kuv                                 ? "[kuv File]"
                         : decoded.info.FileType == kTypeWAV ? "[wav File]"
                                                             : "[aif File]"),
            std::string::npos)
      << run.err;
}

TEST(KuvPlayTest, TheDeviceHearsExactlyTheFilesSamplesAtThePrecisionAskedFor) {
  test::TempDir dir;
  Bytes eightBit = test::Tones16(2500, 1, 3);
  eightBit.resize(2500);
  dir.Write("eight.wav", test::SimpleWav(1, 11025, 8, eightBit));
  dir.Write("sixteen.wav", test::SimpleWav(2, 22050, 16, test::Tones16(4000, 2)));
  ASSERT_EQ(test::Convert(dir.Path("sixteen.wav").string(), dir.Path("packed.kuv").string()).err,
            0);
  struct Case {
    const char* file;
    int precision;
  };
  for (const Case c : {Case{"eight.wav", 16}, Case{"eight.wav", 5}, Case{"sixteen.wav", 16},
                       Case{"packed.kuv", 16}, Case{"packed.kuv", 12}}) {
    SCOPED_TRACE(testing::Message() << c.file << " at " << c.precision << " bits");
    ExpectHeardExactly(dir, dir.Path(c.file).string(), c.precision);
  }
}

TEST(KuvPlayTest, EveryReadableCorpusFilePlaysExactly) {
  const auto manifest = test::LoadCorpusManifest();
  VZ_REQUIRE_CORPUS(manifest);
  for (const test::CorpusEntry& e : manifest) {
    if (test::ReadStream(test::CorpusPath(e.file)).headerErr) continue;  // the refused ones
    SCOPED_TRACE(e.file);
    test::TempDir dir;
    ExpectHeardExactly(dir, test::CorpusPath(e.file), 16);
  }
}

TEST(KuvPlayTest, AFileThatCannotBePlayedIsNamedAndTheOthersStillPlay) {
  test::TempDir dir;
  dir.Write("song.wav", test::SimpleWav(1, 8000, 16, test::Tones16(800, 1)));
  const test::ToolRun run = test::Kuv(dir, "play missing.wav song.wav", DiskDriver(dir));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("missing.wav: No such file or directory (error -43)\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("song"), std::string::npos);
  EXPECT_GE(test::ReadFileBytes(dir.Path("heard.raw")).size(), 1600u);
}

// Runs `kuv play` in the background with its standard error on a pipe, so
// the test can wait for what it says before pressing Ctrl-C.
class BackgroundPlayer {
 public:
  BackgroundPlayer(const test::TempDir& dir, const std::vector<std::string>& files) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      if (chdir(dir.Path("").c_str()) != 0) _exit(99);
      std::vector<char*> argv = {const_cast<char*>(VEZAZI_KUV_TOOL), const_cast<char*>("play")};
      for (const std::string& f : files) argv.push_back(const_cast<char*>(f.c_str()));
      argv.push_back(nullptr);
      execv(VEZAZI_KUV_TOOL, argv.data());
      _exit(98);
    }
    close(fds[1]);
    err_ = fds[0];
  }
  ~BackgroundPlayer() { close(err_); }

  // Reads standard error until `text` has appeared; false if it ended first.
  bool WaitFor(const std::string& text) {
    char buffer[512];
    while (said_.find(text) == std::string::npos) {
      const ssize_t n = read(err_, buffer, sizeof buffer);
      if (n <= 0) return false;
      said_.append(buffer, std::size_t(n));
    }
    return true;
  }
  // Presses Ctrl-C and returns once the signal has been taken, so two
  // presses in a row are never merged into one.
  void Interrupt() {
    kill(pid_, SIGINT);
    while (SigIntPending()) std::this_thread::yield();
  }
  int ExitStatus() {
    WaitFor("\x01");  // everything it says, to the end
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Said() const { return said_; }

 private:
  bool SigIntPending() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    const std::uint64_t bit = std::uint64_t(1) << (SIGINT - 1);
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
        if (std::stoull(line.substr(7), nullptr, 16) & bit) return true;
      }
    }
    return false;
  }

  pid_t pid_;
  int err_;
  std::string said_;
};

TEST(KuvPlayTest, CtrlCPlaysTheNextFileAndTwiceInASecondQuits) {
  test::TempDir dir;
  for (const char* name : {"first.wav", "second.wav", "third.wav"}) {
    dir.Write(name, test::SimpleWav(1, 8000, 16, test::Tones16(80000, 1)));
  }
  BackgroundPlayer player(dir, {"first.wav", "second.wav", "third.wav"});
  ASSERT_TRUE(player.WaitFor("first")) << player.Said();
  player.Interrupt();
  ASSERT_TRUE(player.WaitFor("second")) << player.Said();
  player.Interrupt();
  player.Interrupt();
  EXPECT_EQ(player.ExitStatus(), 0) << player.Said();
  EXPECT_EQ(player.Said().find("third"), std::string::npos) << player.Said();
}

TEST(KuvPlayTest, WithoutASoundDeviceItSaysSoAndFails) {
  test::TempDir dir;
  dir.Write("song.wav", test::SimpleWav(1, 8000, 16, test::Tones16(800, 1)));
  const test::ToolRun run = test::Kuv(dir, "play song.wav", "SDL_AUDIODRIVER=no-such-driver");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no sound output device"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vz
