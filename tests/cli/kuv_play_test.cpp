// `kuv play` end to end through SDL's disk driver: the bytes the device was
// given are exactly the file's samples, in the device's form and at the
// precision asked for.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <string>
#include <vector>

#include "background_tool.h"
#include "platform/sdl_audio_output.h"
#include "support/conversion_helpers.h"
#include "support/corpus.h"
#include "support/read_stream.h"
#include "support/signals.h"
#include "support/sleeping_threads.h"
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

// Plays `file` (from `startTime`, as --start takes it, when given) and checks
// the capture: the expected bytes, then silence. Returns what the tool said.
std::string ExpectHeardExactly(const test::TempDir& dir, const std::string& file, int precision,
                               int status = 0, const std::string& startTime = "",
                               std::size_t startFrame = 0) {
  const auto decoded = test::ReadStream(file);
  EXPECT_EQ(decoded.headerErr, 0);
  const std::string from = startTime.empty() ? "" : " --start " + startTime;
  const test::ToolRun run = test::Kuv(
      dir, "play -p " + std::to_string(precision) + from + " '" + file + "'", DiskDriver(dir));
  EXPECT_EQ(run.status, status) << run.err;
  const std::size_t skipped =
      std::min(startFrame * decoded.info.BytesPerFrame, decoded.samples.size());
  const Bytes expected =
      DeviceForm(Bytes(decoded.samples.begin() + std::ptrdiff_t(skipped), decoded.samples.end()),
                 decoded.info.sd.sampleSize, precision);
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
  EXPECT_LE(start + expected.size(), heard.size());
  if (start + expected.size() > heard.size()) return run.err;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin() + std::ptrdiff_t(start)));
  EXPECT_TRUE(silent(heard.begin() + std::ptrdiff_t(start + expected.size()), heard.end()));
  const bool kuv = file.ends_with(".kuv");
  EXPECT_NE(run.err.find(kuv                                 ? "[kuv File]"
                         : decoded.info.FileType == kTypeWAV ? "[wav File]"
                                                             : "[aif File]"),
            std::string::npos)
      << run.err;
  return run.err;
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

TEST(KuvPlayTest, StartPlaysFromTheFrameAskedFor) {
  test::TempDir dir;
  Bytes eightBit = test::Tones16(2500, 1, 3);
  eightBit.resize(2500);
  dir.Write("eight.wav", test::SimpleWav(1, 11025, 8, eightBit));
  dir.Write("sixteen.wav", test::SimpleWav(2, 22050, 16, test::Tones16(9000, 2)));
  ASSERT_EQ(test::Convert(dir.Path("sixteen.wav").string(), dir.Path("packed.kuv").string()).err,
            0);
  struct Case {
    const char* file;
    const char* start;
    std::size_t frame;  // the start, truncated to a frame
  };
  // Blocks of 2204 frames at 22050 Hz: inside the third block, on the
  // second block's first frame, and the same times in minutes.
  for (const Case c : {Case{"packed.kuv", "0.25", 5512}, Case{"packed.kuv", "0:00.09995", 2203},
                       Case{"sixteen.wav", "0.3", 6615}, Case{"eight.wav", "0:0.1", 1102}}) {
    SCOPED_TRACE(testing::Message() << c.file << " from " << c.start);
    ExpectHeardExactly(dir, dir.Path(c.file).string(), 16, 0, c.start, c.frame);
  }
  // A start after the end is said, naming the file, and nothing is heard.
  const std::string kuv = dir.Path("packed.kuv").string();
  const test::ToolRun run = test::Kuv(dir, "play --start 1:00 '" + kuv + "'", DiskDriver(dir));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(kuv + ": the piece asked for starts at 1:00.00, after the sound ends at"),
            std::string::npos)
      << run.err;
}

TEST(KuvPlayTest, AnIncompleteKuvPlaysItsWholeBlocksThenIsReportedOnce) {
  test::TempDir dir;
  dir.Write("song.wav", test::SimpleWav(2, 22050, 16, test::Tones16(9000, 2)));
  ASSERT_EQ(test::Convert(dir.Path("song.wav").string(), dir.Path("song.kuv").string()).err, 0);
  Bytes kuv = test::ReadFileBytes(dir.Path("song.kuv"));
  kuv.resize(kuv.size() * 2 / 3);  // blocks of 2204 frames: two whole ones and a part
  const std::string cut = dir.Write("cut.kuv", kuv);
  ASSERT_EQ(test::ReadStream(cut).samples.size(), 2u * 2204 * 4);
  const std::string said = ExpectHeardExactly(dir, cut, 16, 1);
  const std::string report = cut + ": Incomplete: still being written, or cut short (error 681)";
  EXPECT_NE(said.find(report), std::string::npos) << said;
  EXPECT_EQ(said.find(report), said.rfind(report)) << said;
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

test::BackgroundTool Player(const test::TempDir& dir, const std::vector<std::string>& files) {
  std::vector<std::string> args = {"play"};
  args.insert(args.end(), files.begin(), files.end());
  return test::BackgroundTool(dir, args, {.environment = {"SDL_AUDIODRIVER=dummy"}});
}

// Stopped by the user, the run ends as interrupted: 128 + the signal.
TEST(KuvPlayTest, CtrlCPlaysTheNextFileAndTwiceInASecondQuits) {
  test::TempDir dir;
  for (const char* name : {"first.wav", "second.wav", "third.wav"}) {
    dir.Write(name, test::SimpleWav(1, 8000, 16, test::Tones16(80000, 1)));
  }
  auto player = Player(dir, {"first.wav", "second.wav", "third.wav"});
  ASSERT_TRUE(player.WaitFor("first")) << player.Said();
  player.Signal(SIGINT);
  ASSERT_TRUE(player.WaitFor("second")) << player.Said();
  player.Signal(SIGINT);
  player.Signal(SIGINT);
  EXPECT_EQ(player.ExitStatus(), 130) << player.Said();
  EXPECT_EQ(player.Said().find("third"), std::string::npos) << player.Said();
}

TEST(KuvPlayTest, TheOtherStopSignalsQuitAtOnce) {
  const struct {
    int signal;
    int status;
  } cases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    test::TempDir dir;
    for (const char* name : {"first.wav", "second.wav"}) {
      dir.Write(name, test::SimpleWav(1, 8000, 16, test::Tones16(80000, 1)));
    }
    auto player = Player(dir, {"first.wav", "second.wav"});
    ASSERT_TRUE(player.WaitFor("first")) << player.Said();
    player.Signal(c.signal);
    EXPECT_EQ(player.ExitStatus(), c.status) << player.Said();
    EXPECT_EQ(player.Said().find("second"), std::string::npos) << player.Said();
  }
}

// Ctrl-C and the other stop signals reach a file that waits for the device
// at once, though the device hands nothing back meanwhile.
TEST(KuvPlayTest, StopSignalsEndAFileWaitingForTheDevice) {
  test::TempDir dir;
  for (const char* name : {"first.wav", "second.wav"}) {
    dir.Write(name, test::SimpleWav(1, 8000, 16, test::Tones16(80000, 1)));
  }
  test::BackgroundTool player(
      dir, {"play", "first.wav", "second.wav"},
      {.environment = {"VEZAZI_TEST_FAULT=held-device"}, .withFaults = true});
  ASSERT_TRUE(player.WaitFor("first")) << player.Said();
  ASSERT_TRUE(test::ProcessSleeps(player.Pid()));  // the fourth block waits for a buffer
  player.Signal(SIGINT);
  ASSERT_TRUE(player.WaitFor("second")) << player.Said();
  ASSERT_TRUE(test::ProcessSleeps(player.Pid()));
  player.Signal(SIGTERM);
  EXPECT_EQ(player.ExitStatus(), 130) << player.Said();  // the first signal's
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
