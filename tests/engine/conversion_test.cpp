// Converting files: exact round trips, output names, safe replacement, and
// the inputs that used to lose or corrupt data.
#include "engine/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <thread>

#include "codec/block_checksum.h"
#include "codec/block_codec.h"
#include "codec/kuv_blocks.h"
#include "codec/kuv_container.h"
#include "engine/coder_trace.h"
#include "platform/run_flags.h"
#include "platform/window_services.h"
#include "sound/byte_order.h"
#include "support/conversion_helpers.h"
#include "support/corpus.h"
#include "support/read_stream.h"
#include "support/recording_window.h"
#include "support/signals.h"

namespace vz {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

// The smallest records make files no larger than any effort's.
TEST(ConversionTest, EveryCorpusFileRoundTripsExactlyAtEveryEffortAndSmallestIsSmallest) {
  const auto manifest = test::LoadCorpusManifest();
  VZ_REQUIRE_CORPUS(manifest);
  for (const test::CorpusEntry& e : manifest) {
    const auto original = test::ReadStream(test::CorpusPath(e.file));
    // Files whose header the reader refuses have nothing to round-trip and are skipped.
    if (original.headerErr) continue;  // the refused files
    // smallest comes from the effort whose coder has smallest set; bestOfEfforts is the least size
    // among the others. Starting at INT32_MAX lets the first of them replace it.
    std::int32_t smallest = 0, bestOfEfforts = INT32_MAX;
    for (const auto& effort : test::kEfforts) {
      SCOPED_TRACE(e.file + " " + effort.name);
      test::TempDir dir;
      const auto there =
          test::Convert(test::CorpusPath(e.file), dir.Path("a.kuv"), 16, effort.coder);
      ASSERT_EQ(there.err, 0);
      if (effort.coder.smallest) {
        smallest = there.outputBytes;
      } else {
        bestOfEfforts = std::min(bestOfEfforts, there.outputBytes);
      }
      // The file goes back to WAV with default settings, so its samples can be compared with the
      // corpus file's.
      const auto back = test::Convert(dir.Path("a.kuv"), dir.Path("b.wav"));
      ASSERT_EQ(back.err, 0);
      const auto r = test::ReadStream(dir.Path("b.wav"));
      ASSERT_EQ(r.headerErr, 0);
      EXPECT_EQ(r.info.sd.numChannels, original.info.sd.numChannels);
      EXPECT_EQ(r.info.sd.sampleSize, original.info.sd.sampleSize);
      // The rates are compared as whole numbers.
      EXPECT_EQ(std::int64_t(r.info.FramesPerSecond), std::int64_t(original.info.FramesPerSecond));
      EXPECT_TRUE(r.samples == original.samples) << "samples differ";
    }
    EXPECT_LE(smallest, bestOfEfforts) << e.file;
  }
}

TEST(ConversionTest, FrameCountsAroundTheBlockSizeRoundTrip) {
  // 44100 Hz blocks hold 4412 frames; a LIST chunk keeps tiny files above
  // the WAV reader's 100-byte minimum.
  for (int channels : {1, 2, 6}) {
    // A block holds 4412 frames at 44100 Hz. These counts cover one to three frames, one frame
    // either side of a full block, exactly two blocks (8824) and one frame into a third block.
    for (int frames : {1, 2, 3, 4411, 4412, 4413, 8824, 8825}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, " << frames << " frames");
      test::TempDir dir;
      // 16-bit frames: for example, 3 frames of 6 channels are 36 bytes.
      const Bytes samples = test::Tones16(frames, channels);
      const Bytes wav = test::RiffWave(
          test::Cat({test::FmtChunk(1, std::int16_t(channels), 44100, 16),
                     test::RiffChunk("LIST", Bytes(60, 'x')), test::RiffChunk("data", samples)}));
      ASSERT_EQ(test::Convert(dir.Write("in.wav", wav), dir.Path("a.kuv")).err, 0);
      const auto r = test::ReadStream(dir.Path("a.kuv"));
      ASSERT_EQ(r.headerErr, 0);
      EXPECT_EQ(r.blockErr, 0);
      // FramesDone must count every frame read back, whatever the size of the last block.
      EXPECT_EQ(r.info.FramesDone, frames);
      EXPECT_TRUE(r.samples == samples);
    }
  }
}

TEST(ConversionTest, ExistingNamesGetNumberedNamesAndNothingIsOverwritten) {
  test::TempDir dir;
  const std::string song =
      dir.Write("song.wav", test::SimpleWav(1, 8000, 16, test::Tones16(3000, 1)));
  const Bytes before = test::ReadFileBytes(song);
  // With no output path, the name comes from the input with a .kuv extension. Each later run finds
  // the earlier outputs and takes the next number.
  for (const char* expected : {"song.kuv", "song1.kuv", "song2.kuv"}) {
    ConversionRequest request;
    request.input = song;
    const auto result = ConvertFile(request, nullptr);
    ASSERT_EQ(result.err, 0);
    EXPECT_EQ(result.outputPath, dir.Path(expected).string());
  }
  // None of the three runs touches the input.
  EXPECT_EQ(test::ReadFileBytes(song), before);
}

TEST(ConversionTest, ReplacingTakesTheOldNameOnlyOnceTheNewFileIsComplete) {
  test::TempDir dir;
  const std::string song =
      dir.Write("song.wav", test::SimpleWav(1, 8000, 16, test::Tones16(3000, 1)));
  const std::string old = dir.Write("song.kuv", Bytes(300, 'o'));

  // A conversion that fails part way leaves the old file as it was.
  Bytes cut = test::SimpleWav(1, 8000, 16, test::Tones16(3000, 1));
  // Cutting 1000 of the 6000 data bytes leaves the reader short of the frames the header promises,
  // so the conversion ends with kEndOfFile.
  cut.resize(cut.size() - 1000);
  const std::string broken = dir.Write("broken.wav", cut);
  // Replacing is allowed, yet the old file must stay because the new one never completed.
  auto failed = test::Convert(broken, old, 16, {}, true);
  EXPECT_EQ(failed.err, kEndOfFile);
  EXPECT_FALSE(failed.replaced);
  EXPECT_EQ(test::ReadFileBytes(old), Bytes(300, 'o'));

  const auto result = test::Convert(song, old, 16, {}, true);
  ASSERT_EQ(result.err, 0);
  EXPECT_TRUE(result.replaced);
  // The new file takes the very name it was asked to replace, not a numbered one.
  EXPECT_EQ(result.outputPath, old);
  EXPECT_EQ(test::ReadStream(old).headerErr, 0);
}

TEST(ConversionTest, ConvertingOntoItsOwnNameWithReplaceWorks) {
  test::TempDir dir;
  const std::string song =
      dir.Write("song.wav", test::SimpleWav(2, 8000, 16, test::Tones16(3000, 2)));
  const auto kuv = test::Convert(song, dir.Path("song.kuv"));
  ASSERT_EQ(kuv.err, 0);
  // The input is the file being replaced, so it must be read in full before the new file takes its
  // name. This time 10 bits are kept.
  const auto again = test::Convert(dir.Path("song.kuv"), dir.Path("song.kuv"), 10, {}, true);
  ASSERT_EQ(again.err, 0);
  EXPECT_TRUE(again.replaced);
  const auto r = test::ReadStream(dir.Path("song.kuv"));
  ASSERT_EQ(r.headerErr, 0);
  // Reading the replaced file back shows the new conversion, with 10-bit samples and all 3000
  // frames.
  EXPECT_EQ(r.info.sd.sampleSize, 10);
  EXPECT_EQ(r.info.FramesInSound, 3000);
}

TEST(ConversionTest, OutputFolderIsCreatedOneLevelDeep) {
  test::TempDir dir;
  const std::string song =
      dir.Write("song.wav", test::SimpleWav(1, 8000, 16, test::Tones16(900, 1)));
  EXPECT_EQ(test::Convert(song, dir.Path("out/song.kuv")).err, 0);
  EXPECT_TRUE(fs::exists(dir.Path("out/song.kuv")));
  // Only one missing folder is created. a/b needs two, so the conversion fails with
  // kCannotCreateOutput.
  EXPECT_EQ(test::Convert(song, dir.Path("a/b/song.kuv")).err, kCannotCreateOutput);
}

TEST(ConversionTest, OutputTypeFollowsTheExtensionLetter) {
  test::TempDir dir;
  const std::string song =
      dir.Write("song.wav", test::SimpleWav(1, 8000, 16, test::Tones16(900, 1)));
  // Even when 4 bits are asked for, a WAV output gets the input's bytes unchanged.
  EXPECT_EQ(test::Convert(song, dir.Path("x.wav"), 4).err, 0);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("x.wav")), test::ReadFileBytes(song));  // no bits dropped
  // The extension is checked before anything is written, so a refused type leaves no file.
  EXPECT_EQ(test::Convert(song, dir.Path("x.aif")).err, kUnsupportedFileType);
  EXPECT_FALSE(fs::exists(dir.Path("x.aif")));  // refused before it was created
  // The case of the extension's letters does not matter.
  EXPECT_EQ(test::Convert(song, dir.Path("x.Kuv")).err, 0);
  EXPECT_EQ(test::ReadStream(dir.Path("x.Kuv")).info.FileType, kTypeKUV);
}

TEST(ConversionTest, PrecisionKeepsAtLeastTwoBits) {
  const struct {
    int precision, sampleSize, loss;
  } cases[] = {{16, 16, 0}, {12, 16, 4}, {2, 16, 14}, {2, 8, 6}, {12, 8, 0}, {1, 8, 6}};
  for (const auto& c : cases) {
    // Loss is sampleSize minus precision, so 16 - 12 = 4. A precision above the sample size gives
    // 0. A precision under 2 counts as 2, so 1 bit on 8-bit sound loses 6, the same as 2 bits.
    EXPECT_EQ(LossForPrecision(std::int16_t(c.precision), std::int16_t(c.sampleSize)), c.loss);
  }
}

// Raises the cancel flag once the second block is written, as the window's
// Abort Conversion would.
class AbortAfterTwoBlocks : public ConversionObserver {
 public:
  // The pointer is only stored; the flag itself belongs to the test.
  explicit AbortAfterTwoBlocks(std::atomic<int>* cancel) : cancel_(cancel) {}
  void BlockWritten(const SoundInfo&, const SoundInfo&) override {
    // Every block written is counted, but the flag is raised only on the second; later blocks just
    // keep counting.
    if (++blocks_ == 2) cancel_->store(1);
  }

 private:
  std::atomic<int>* cancel_;
  int blocks_ = 0;
};

TEST(ConversionTest, AnAbortedOutputHasAHeaderForTheFramesWritten) {
  test::TempDir dir;
  const std::string song =
      dir.Write("song.wav", test::SimpleWav(2, 44100, 16, test::Tones16(20000, 2)));
  std::atomic<int> cancel{0};
  AbortAfterTwoBlocks observer(&cancel);
  ConversionRequest request;
  request.input = song;
  request.cancel = &cancel;
  // 20000 frames at 44100 Hz make five blocks of 4412 frames (the last holds 2352). Stopping after
  // the second block leaves 8824 frames.
  const auto result = ConvertFile(request, &observer);
  // An abort is not an error: err stays 0, and aborted reports the stop.
  EXPECT_EQ(result.err, 0);
  EXPECT_TRUE(result.aborted);
  const auto r = test::ReadStream(dir.Path("song.kuv"));
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_EQ(r.blockErr, 0);
  EXPECT_EQ(r.info.FramesInSound, 2 * 4412);
  // The frames kept are the first 8824 frames of the input.
  EXPECT_TRUE(r.samples == Bytes(test::Tones16(2 * 4412, 2)));
}

// What an aborted conversion wrote never takes the place of the file the
// user asked to replace, whether the output went to a numbered name (the
// window) or aside (the tool).
TEST(ConversionTest, AnAbortedReplacementKeepsTheOldFileByteForByte) {
  // false sends the output to a numbered name, as the window does; true writes it aside, as the
  // tool does. In neither case may the output take the old file's place.
  for (const bool writeAside : {false, true}) {
    SCOPED_TRACE(writeAside ? "written aside" : "numbered name");
    test::TempDir dir;
    const std::string song =
        dir.Write("song.wav", test::SimpleWav(2, 44100, 16, test::Tones16(20000, 2)));
    const std::string old = dir.Write("song.kuv", Bytes(300, 'o'));
    std::atomic<int> cancel{0};
    AbortAfterTwoBlocks observer(&cancel);
    ConversionRequest request;
    request.input = song;
    request.output = old;
    request.replaceExisting = true;
    request.writeAside = writeAside;
    request.cancel = &cancel;
    const auto result = ConvertFile(request, &observer);
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.replaced);
    // The old file's 300 'o' bytes must still be there.
    EXPECT_EQ(test::ReadFileBytes(old), Bytes(300, 'o'));
  }
}

TEST(ConversionTest, CodingChannelsOnTwoThreadsGivesTheSameBytes) {
  // Three channels split unevenly between two threads, which the counts 1, 2 and 6 would not show.
  for (const int channels : {1, 2, 3, 6}) {
    test::TempDir dir;
    const std::string song =
        dir.Write("song.wav", test::SimpleWav(channels, 44100, 16, test::Tones16(20000, channels)));
    for (const auto& effort : test::kEfforts) {
      for (const int precision : {16, 6}) {
        SCOPED_TRACE(testing::Message()
                     << channels << " channels, " << effort.name << ", " << precision << " bits");
        std::vector<Bytes> outputs;
        for (const int threads : {1, 2}) {
          ConversionRequest request;
          request.input = song;
          request.output = dir.Path("out" + std::to_string(threads) + ".kuv");
          // The same two output names are reused for every effort and precision, so replacing
          // keeps them from turning into numbered names.
          request.replaceExisting = true;
          request.precisionBits = std::int16_t(precision);
          request.coder = effort.coder;
          request.threads = threads;
          ASSERT_EQ(ConvertFile(request, nullptr).err, 0);
          outputs.push_back(test::ReadFileBytes(request.output));
        }
        // The output bytes must not depend on the thread count.
        EXPECT_TRUE(outputs[1] == outputs[0]);
      }
    }
  }
}

// Channel 1's record of the first block relabelled as channel 0. The reader,
// still waiting for channel 1, reads on into the next block's records, so
// this block holds channel 0 three times: a second thread must not change
// which record wins.
Bytes WithChannelZeroTwice(Bytes kuv) {
  // This follows the layout of a default conversion, with an integrity record after the header.
  // The first channel record's big-endian length sits 2 bytes into it; skipping its 4-byte head
  // and its body reaches channel 1's record.
  const std::size_t channel0 = kKuvHeaderBytes + kIntegrityRecordBytes;
  const std::size_t channel1 = channel0 + 4 + LoadBE16(&kuv[channel0 + 2]);
  // A record's first byte is its channel number.
  kuv[channel1] = 0;
  return kuv;
}

// Read on two threads, blocks are read ahead in rounds of up to 16 and
// decoded on both; each must come out as it does alone, also where a round
// ends early at damage or at the file's end.
TEST(ConversionTest, DecodingOnTwoThreadsGivesWhatOneThreadGives) {
  test::TempDir dir;
  std::vector<std::string> inputs;
  // Eight files: 1, 2, 3 and 6 channels, each at 16 and at 6 bits.
  for (const int channels : {1, 2, 3, 6}) {
    const std::string song =
        dir.Write("song" + std::to_string(channels) + ".wav",
                  test::SimpleWav(channels, 44100, 16, test::Tones16(30000, channels)));
    for (const int precision : {16, 6}) {
      inputs.push_back(
          dir.Path(std::to_string(channels) + "x" + std::to_string(precision) + ".kuv"));
      ASSERT_EQ(test::Convert(song, inputs.back(), std::int16_t(precision)).err, 0);
    }
  }
  Bytes stereo = test::ReadFileBytes(dir.Path("2x16.kuv"));
  inputs.push_back(dir.Write("twice.kuv", WithChannelZeroTwice(stereo)));
  // The file is cut to two thirds of its size.
  stereo.resize(stereo.size() * 2 / 3);
  inputs.push_back(dir.Write("cut.kuv", stereo));
  // 46 blocks, three rounds: one byte of the 28th block's code changed (its
  // checksum fails), and the file cut short in the third round.
  const std::string longSong =
      dir.Write("long.wav", test::SimpleWav(2, 44100, 16, test::Tones16(200000, 2)));
  ASSERT_EQ(test::Convert(longSong, dir.Path("long.kuv")).err, 0);
  Bytes longKuv = test::ReadFileBytes(dir.Path("long.kuv"));
  inputs.push_back(dir.Path("long.kuv"));
  // A point 60 percent into the file lands in the second round of 16 blocks.
  longKuv[longKuv.size() * 6 / 10] ^= 0x5a;
  inputs.push_back(dir.Write("long_damaged.kuv", longKuv));
  // Nine tenths of 46 blocks falls past block 41, inside the third round (blocks 33 to 46).
  longKuv.resize(longKuv.size() * 9 / 10);
  inputs.push_back(dir.Write("long_damaged_cut.kuv", longKuv));

  // One flag serves every run. It is cleared before each run because an earlier aborted run left
  // it raised.
  std::atomic<int> cancel{0};
  for (const std::string& input : inputs) {
    for (const bool abort : {false, true}) {
      SCOPED_TRACE(testing::Message() << input << (abort ? ", aborted" : ""));
      std::vector<ConversionResult> results;
      std::vector<Bytes> outputs;
      for (const int threads : {1, 2}) {
        cancel = 0;
        AbortAfterTwoBlocks aborter(&cancel);
        ConversionRequest request;
        request.input = input;
        request.output = dir.Path("out" + std::to_string(threads) + ".wav");
        request.cancel = &cancel;
        request.threads = threads;
        // With abort, the run stops after its second block; without it, the whole file is read.
        results.push_back(ConvertFile(request, abort ? &aborter : nullptr));
        outputs.push_back(test::ReadFileBytes(request.output));
      }
      EXPECT_EQ(results[1].err, results[0].err);
      EXPECT_EQ(results[1].damagedBlocks, results[0].damagedBlocks);
      EXPECT_EQ(results[1].aborted, results[0].aborted);
      EXPECT_EQ(results[1].frames, results[0].frames);
      // The first damage must be reported at the same time on one thread and on two.
      EXPECT_EQ(results[1].firstDamageSeconds, results[0].firstDamageSeconds);
      EXPECT_TRUE(outputs[1] == outputs[0]);
      // Neither request replaces. A leftover output would send the next run to a numbered name,
      // and ReadFileBytes would then read the stale file.
      fs::remove(dir.Path("out1.wav"));
      fs::remove(dir.Path("out2.wav"));
    }
  }
}

TEST(ConversionTest, ATruncatedInputKeepsTheFramesThatWereThere) {
  test::TempDir dir;
  Bytes wav = test::SimpleWav(2, 44100, 16, test::Tones16(10000, 2));
  // At 4 bytes a frame, 4000 bytes are 1000 frames.
  wav.resize(wav.size() - 4 * 1000);  // 9000 frames left
  const auto result = test::Convert(dir.Write("cut.wav", wav), dir.Path("cut.kuv"));
  // The error is reported, yet the output keeps the 9000 frames that were read, with a header that
  // says so.
  EXPECT_EQ(result.err, kEndOfFile);
  const auto r = test::ReadStream(dir.Path("cut.kuv"));
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_EQ(r.info.FramesInSound, 9000);
  EXPECT_EQ(r.samples.size(), 9000u * 4);
}

TEST(ConversionTest, AnOutputWithNoBlockHasTrueSizes) {
  test::TempDir dir;
  // A WAV with no frames, padded past the 100-byte minimum before its data.
  const Bytes empty = test::RiffWave(
      test::Cat({test::FmtChunk(1, 2, 44100, 16), test::RiffChunk("LIST", Bytes(80, 'x')),
                 test::RiffChunk("data", {})}));
  const std::string in = dir.Write("empty.wav", empty);
  ASSERT_EQ(test::Convert(in, dir.Path("e.kuv")).err, 0);
  const Bytes kuv = test::ReadFileBytes(dir.Path("e.kuv"));
  // With no block at all, the whole file is 54 bytes.
  ASSERT_EQ(kuv.size(), 54u);
  // Byte 4 holds 46, the file's 54 bytes less 8.
  EXPECT_EQ(LoadBE32(&kuv[4]), 46u);
  EXPECT_EQ(LoadBE32(&kuv[22]), 0u);
  EXPECT_EQ(LoadBE32(&kuv[42]), 8u);
  ASSERT_EQ(test::Convert(dir.Path("e.kuv"), dir.Path("e.wav")).err, 0);
  const Bytes wav = test::ReadFileBytes(dir.Path("e.wav"));
  // This is the 44-byte WAV header with no data: a RIFF size of 36 (44 less 8) and a data chunk
  // size of 0 at byte 40.
  ASSERT_EQ(wav.size(), 44u);
  EXPECT_EQ(LoadLE32(&wav[4]), 36u);
  EXPECT_EQ(LoadLE32(&wav[40]), 0u);
}

TEST(ConversionTest, AFactChunkAnnouncingFewerFramesBoundsWhatIsRead) {
  test::TempDir dir;
  // The fact chunk announces 100 frames; the data holds 30 blocks' worth.
  const Bytes tones = test::Tones16(24000, 1);
  const Bytes wav = test::RiffWave(
      test::Cat({test::FmtChunk(1, 1, 8000, 16), test::RiffChunk("fact", test::LE32(100)),
                 test::RiffChunk("data", tones)}));
  const std::string in = dir.Write("long.wav", wav);
  // 100 frames of mono 16-bit sound are 200 bytes. The reader stops there, with FramesRemaining at
  // 0.
  const auto read = test::ReadStream(in);
  EXPECT_EQ(read.info.FramesRemaining, 0);
  EXPECT_EQ(read.samples, Bytes(tones.begin(), tones.begin() + 200));
  ASSERT_EQ(test::Convert(in, dir.Path("long.kuv")).err, 0);
  // The KUV file holds the same 100 frames, not the 24000 in the data chunk.
  EXPECT_EQ(test::ReadStream(dir.Path("long.kuv")).samples, read.samples);
}

TEST(ConversionTest, ChannelCountsBeyondEightAreCoded) {
  test::TempDir dir;
  // 5000 frames of 10 channels.
  const Bytes tones = test::Tones16(5000, 10);
  ASSERT_EQ(
      test::Convert(dir.Write("ten.wav", test::SimpleWav(10, 8000, 16, tones)), dir.Path("ten.kuv"))
          .err,
      0);
  EXPECT_EQ(test::ReadStream(dir.Path("ten.kuv")).samples, tones);
  // 2560 bytes across 128 16-bit channels make 10 frames. The channel count alone is enough to
  // refuse the file.
  const ConversionResult many = test::Convert(
      dir.Write("many.wav", test::SimpleWav(128, 8000, 16, Bytes(2560, 1))), dir.Path("many.kuv"));
  EXPECT_EQ(many.err, kUnsupportedFileType);
  EXPECT_EQ(many.cause, "128 channels: a KUV file holds at most 127");
}

TEST(ConversionTest, ARecordTooLongForItsLengthFieldFailsTheFile) {
  // At 400 kHz a block holds 40000 frames; noise needs 80000 bytes a channel.
  test::TempDir dir;
  const std::string in =
      dir.Write("hi.wav", test::SimpleWav(1, 400000, 16, test::Noise16(40000, 1)));
  // At 16 bits, noise codes to about 2 bytes a frame, so 40000 frames need about 80000 bytes, more
  // than a 16-bit length field can hold. The rate is refused up front, so no output is created.
  const ConversionResult hi = test::Convert(in, dir.Path("hi.kuv"));
  EXPECT_EQ(hi.err, kUnsupportedFileType);
  EXPECT_EQ(hi.cause, "400000 Hz: KUV stores 16-bit sound up to about 327 KHz");
  EXPECT_FALSE(fs::exists(dir.Path("hi.kuv")));
}

TEST(ConversionTest, ANumberedNameKeepsTheChosenExtension) {
  test::TempDir dir;
  const std::string song =
      dir.Write("song.wav", test::SimpleWav(1, 8000, 16, test::Tones16(900, 1)));
  dir.Write("x.wav", Bytes(10, 'x'));
  // x.wav already exists and replacing is off, so the number goes in front of the extension the
  // caller chose.
  const auto result = test::Convert(song, dir.Path("x.wav"));
  ASSERT_EQ(result.err, 0);
  EXPECT_EQ(result.outputPath, dir.Path("x1.wav").string());
  // A WAV to WAV copy of 16-bit sound is the input byte for byte.
  EXPECT_EQ(test::ReadFileBytes(dir.Path("x1.wav")), test::ReadFileBytes(song));
}

// The tool's way: written aside, renamed into place whole, never over what
// it may not replace, nothing left behind on failure.
TEST(ConversionTest, AnOutputWrittenAsideTakesItsNameOnlyWhenWholeAndAllowed) {
  struct Case {
    const char* name;
    std::function<void(const test::TempDir&)> prepare;
    const char* output;
    bool replace;
    OSErr err;
    bool converted;  // the output holds the conversion afterwards
  };
  // The prepare step sets up the output path before the run: nothing, a file, a folder or a link.
  const Case cases[] = {
      {"free name", [](const test::TempDir&) {}, "out.kuv", false, 0, true},
      {"any case", [](const test::TempDir&) {}, "out.KUV", false, 0, true},
      {"into a new folder", [](const test::TempDir&) {}, "new/out.kuv", false, 0, true},
      {"unknown extension", [](const test::TempDir&) {}, "out.flac", false, kUnsupportedFileType,
       false},
      {"a first letter is not enough", [](const test::TempDir&) {}, "out.kuvx", false,
       kUnsupportedFileType, false},
      {"existing file", [](const test::TempDir& d) { d.Write("out.kuv", Bytes(10, 'x')); },
       "out.kuv", false, kOutputExists, false},
      {"existing file replaced", [](const test::TempDir& d) { d.Write("out.kuv", Bytes(10, 'x')); },
       "out.kuv", true, 0, true},
      {"a folder", [](const test::TempDir& d) { fs::create_directory(d.Path("out.kuv")); },
       "out.kuv", true, kOutputNotRegular, false},
      {"a link", [](const test::TempDir& d) { fs::create_symlink("/dev/null", d.Path("out.kuv")); },
       "out.kuv", true, kOutputNotRegular, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string song =
        dir.Write("song.wav", test::SimpleWav(1, 8000, 16, test::Tones16(900, 1)));
    c.prepare(dir);
    ConversionRequest request;
    request.input = song;
    request.output = dir.Path(c.output).string();
    request.replaceExisting = c.replace;
    request.writeAside = true;
    const auto result = ConvertFile(request, nullptr);
    EXPECT_EQ(result.err, c.err);
    // Every failing case here is blamed on the output path.
    EXPECT_EQ(result.outputAtFault, c.err != 0);
    if (c.converted) {
      EXPECT_EQ(test::ReadStream(request.output).samples, test::Tones16(900, 1));
    }
    // The aside file, named with .kuv-partial, must be gone in every case, including inside new/.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path(""))) {
      EXPECT_EQ(entry.path().filename().string().find(".kuv-partial"), std::string::npos)
          << entry.path();
    }
  }
}

TEST(ConversionTest, AnOutputWrittenAsideIsRemovedWhenTheConversionFails) {
  test::TempDir dir;
  Bytes wav = test::SimpleWav(2, 44100, 16, test::Tones16(10000, 2));
  wav.resize(wav.size() - 4 * 1000);
  ConversionRequest request;
  request.input = dir.Write("cut.wav", wav);
  request.output = dir.Path("cut.kuv").string();
  request.writeAside = true;
  const auto result = ConvertFile(request, nullptr);
  // The fault lies in the input's missing bytes, not in the output.
  EXPECT_EQ(result.err, kEndOfFile);
  EXPECT_FALSE(result.outputAtFault);
  // Only cut.wav remains: the aside file was removed and no output was made.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path("")), fs::directory_iterator()), 1);
}

TEST(ConversionTest, ACodedRecordThatDoesNotVerifyFailsTheFileButKeepsIt) {
  test::TempDir dir;
  const std::string in = dir.Write("in.wav", test::SimpleWav(1, 8000, 16, test::Tones16(2000, 1)));
  // The hook is global, so it is reset right after the call and no other test sees FaultyCoder.
  gCodedRecordHook.store(test::FaultyCoder);
  const auto result = test::Convert(in, dir.Path("out.kuv"));
  gCodedRecordHook.store(nullptr);
  EXPECT_EQ(result.err, kBadCompressedRecord);
  // 2000 frames at 8000 Hz make three blocks (800, 800 and 400 frames). All three fail, the first
  // at 0 s.
  EXPECT_EQ(result.damagedBlocks, 3);
  EXPECT_EQ(result.firstDamageSeconds, 0.0);
  EXPECT_EQ(result.frames, 2000);
  // The output stays on disk even though the file failed.
  EXPECT_TRUE(fs::exists(dir.Path("out.kuv")));
}

// Sharing the coding with a helper, the writer codes blocks some blocks
// after it is given them, the last ones only when the output is finished:
// a block that does not verify is still reported, with its own time.
TEST(ConversionTest, ABlockCodedLaterIsReportedWithItsOwnTime) {
  test::TempDir dir;
  // 20 blocks of 800 frames; only the 18th holds one steady value, and its
  // channels alone code to a few bytes.
  Bytes samples = test::Tones16(16000, 2);
  // Block 18 starts at byte 17 × 800 × 4 = 54400. Setting every byte in it to 1 gives a single
  // value throughout the block.
  std::fill(samples.begin() + 17 * 800 * 4, samples.begin() + 18 * 800 * 4, 1);
  const std::string in = dir.Write("in.wav", test::SimpleWav(2, 8000, 16, samples));
  gCodedRecordHook.store([](std::uint8_t* coded, std::int32_t bytes) {
    // The hook flips a bit only in records coded to fewer than 16 bytes, which only block 18
    // produces.
    if (bytes > 0 && bytes < 16) coded[0] ^= 0x10;
  });
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    ConversionRequest request;
    request.input = in;
    request.output = dir.Path("out" + std::to_string(threads) + ".kuv").string();
    request.threads = threads;
    const auto result = ConvertFile(request, nullptr);
    EXPECT_EQ(result.err, kBadCompressedRecord);
    EXPECT_EQ(result.damagedBlocks, 1);
    // 17 blocks of 800 frames come before it, so at 8000 Hz it starts at 13600 / 8000 = 1.7 s.
    EXPECT_DOUBLE_EQ(result.firstDamageSeconds, 1.7);
    EXPECT_EQ(result.frames, 16000);
  }
  gCodedRecordHook.store(nullptr);
  // Both files hold the same damaged block, so they must match.
  EXPECT_EQ(test::ReadFileBytes(dir.Path("out1.kuv")), test::ReadFileBytes(dir.Path("out2.kuv")));
}

// Stopped part way while the writer holds blocks it has not coded yet, the
// output still holds every block given to it, as its header says.
TEST(ConversionTest, AnAbortedOutputHoldsEveryBlockItWasGiven) {
  // Raises the flag on the fifth block written.
  struct StopAfterFive : ConversionObserver {
    std::atomic<int>* cancel;
    int blocks = 0;
    void BlockWritten(const SoundInfo&, const SoundInfo&) override {
      if (++blocks == 5) cancel->store(1);
    }
  };
  test::TempDir dir;
  const Bytes samples = test::Tones16(16000, 2);
  const std::string in = dir.Write("in.wav", test::SimpleWav(2, 8000, 16, samples));
  std::atomic<int> cancel{0};
  StopAfterFive observer;
  observer.cancel = &cancel;
  ConversionRequest request;
  request.input = in;
  request.output = dir.Path("out.kuv").string();
  // With two threads, the writer can still hold blocks it has not coded when the flag is raised.
  request.threads = 2;
  request.cancel = &cancel;
  const auto result = ConvertFile(request, &observer);
  EXPECT_TRUE(result.aborted);
  // 5 blocks of 800 frames make 4000 frames.
  EXPECT_EQ(result.frames, 5 * 800);
  ASSERT_TRUE(fs::exists(dir.Path("out.kuv")));
  const auto back = test::ReadStream(dir.Path("out.kuv"));
  EXPECT_EQ(back.blockErr, 0);
  EXPECT_EQ(back.info.DamagedBlocks, 0);
  ASSERT_EQ(back.samples.size(), 5u * 800 * 4);
  // The samples kept are the input's first 4000 frames, its first 16000 bytes.
  EXPECT_TRUE(std::equal(back.samples.begin(), back.samples.end(), samples.begin()));
}

TEST(ConversionTest, ADamagedInputIsWrittenWholeAndFailsWithTheTimeOfTheDamage) {
  test::TempDir dir;
  const Bytes tones = test::Tones16(2000, 1);
  const std::string in = dir.Write("in.wav", test::SimpleWav(1, 8000, 16, tones));
  ASSERT_EQ(test::Convert(in, dir.Path("a.kuv")).err, 0);
  Bytes kuv = test::ReadFileBytes(dir.Path("a.kuv"));
  // A bit of the second block's channel record (blocks of 800 frames).
  const std::size_t second = 54 + 20 + 4 + LoadBE16(&kuv[54 + 22]);
  // It then goes past the second block's first 20 + 4 bytes to the fourth byte of its record's
  // body.
  kuv[second + 20 + 4 + 3] ^= 0x01;
  dir.Write("bad.kuv", kuv);
  const auto result = test::Convert(dir.Path("bad.kuv"), dir.Path("bad.wav"));
  EXPECT_EQ(result.err, kBadCompressedRecord);
  EXPECT_EQ(result.damagedBlocks, 1);
  // 800 frames come before the second block, so at 8000 Hz it starts at 0.1 s.
  EXPECT_DOUBLE_EQ(result.firstDamageSeconds, 0.1);
  const auto back = test::ReadStream(dir.Path("bad.wav"));
  ASSERT_EQ(back.samples.size(), tones.size());
  // The whole file is still written at the input's size, and the first block's 800 frames (1600
  // bytes) come back intact.
  EXPECT_TRUE(std::equal(tones.begin(), tones.begin() + 1600, back.samples.begin()));
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

TEST(ConversionTest, CoderTraceIsDrawnUnderThePanelWhileNothingPlays) {
  test::TempDir dir;
  const std::string song =
      dir.Write("song.wav", test::SimpleWav(2, 8000, 16, test::Tones16(1600, 2)));
  // The recording window keeps each line drawn, so the lines can be compared afterwards.
  auto window = std::make_shared<test::RecordingWindow>();
  InstallWindowServices(window);
  const auto convert = [&](const char* name) {
    ConversionRequest request;
    request.input = song;
    request.output = dir.Path(name);
    request.trace = TraceCoding;
    return ConvertFile(request, nullptr).err;
  };
  // Nothing returns before the window and the flag are put back.
  EXPECT_EQ(convert("a.kuv"), 0);
  // While sound is playing, nothing may be drawn.
  gPlayingNow = 1;
  EXPECT_EQ(convert("b.kuv"), 0);
  gPlayingNow = 0;
  const std::vector<std::string> written = window->Drawn();
  // The list is cleared so that reading a.kuv back must draw the same four lines anew.
  window->ClearDrawn();
  EXPECT_EQ(test::ReadStream(dir.Path("a.kuv"), TraceCoding).headerErr, 0);
  // The window services are removed before any assertion below can return.
  InstallWindowServices(nullptr);
  // Two blocks of two channels, drawn during the first conversion only, and
  // the same pairs again when the file is read.
  ASSERT_EQ(written.size(), 4u);
  // 1600 frames at 8000 Hz make two blocks of two channels, so four lines are drawn.
  EXPECT_EQ(written[0].substr(0, 6), "70,43:");
  EXPECT_EQ(written[1].substr(0, 7), "110,43:");
  EXPECT_EQ(written[0].size(), 6u + 7u);  // "%3d %2d "
  EXPECT_EQ(window->Drawn(), written);
}

// Moves the S slider to " S " before every block, as a user might.
class SlowestEffortEveryBlock : public ConversionObserver {
 public:
  void BeforeBlock(CoderBlockSettings* settings) override {
    // Position 3 is applied before each of the three blocks (10000 frames at 44100 Hz), overriding
    // position 1 from the request.
    settings->effort = EffortForSPosition(3);
    ++blocks;
  }
  int blocks = 0;
};

TEST(ConversionTest, SettingsChangedBeforeABlockTakeEffectAtThatBlock) {
  test::TempDir dir;
  const std::string song =
      dir.Write("song.wav", test::SimpleWav(2, 44100, 16, test::Tones16(10000, 2)));
  ASSERT_EQ(test::Convert(song, dir.Path("best.kuv"), 16, {EffortForSPosition(3)}).err, 0);
  SlowestEffortEveryBlock observer;
  ConversionRequest request;
  request.input = song;
  request.output = dir.Path("moved.kuv");
  request.coder.effort = EffortForSPosition(1);
  ASSERT_EQ(ConvertFile(request, &observer).err, 0);
  EXPECT_EQ(observer.blocks, 3);
  // The file must therefore equal one converted at position 3 from the start.
  EXPECT_EQ(test::ReadFileBytes(dir.Path("moved.kuv")), test::ReadFileBytes(dir.Path("best.kuv")));
}

TEST(ConversionTest, ConversionsOnTwoThreadsShareNoSettings) {
  test::TempDir dir;
  const std::string song =
      dir.Write("song.wav", test::SimpleWav(2, 44100, 16, test::Tones16(30000, 2)));
  const struct {
    const char* name;
    std::int16_t precision;
    Effort effort;
  } cases[] = {{"a.kuv", 16, EffortForSPosition(1)}, {"b.kuv", 9, EffortForSPosition(3)}};
  std::vector<test::Bytes> alone;
  for (const auto& c : cases) {
    ASSERT_EQ(test::Convert(song, dir.Path(c.name), c.precision, {c.effort}).err, 0);
    alone.push_back(test::ReadFileBytes(dir.Path(c.name)));
  }
  // Each round runs two conversions at once, each with its own precision and effort. Any shared
  // setting would show up as a difference from the file made alone.
  for (int round = 0; round < 4; ++round) {
    std::vector<std::thread> threads;
    for (const auto& c : cases) {
      // c is captured by copy, so each thread keeps its own case.
      threads.emplace_back([&, c] {
        test::Convert(song, dir.Path(std::string("t") + c.name), c.precision, {c.effort});
      });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(test::ReadFileBytes(dir.Path(std::string("t") + cases[i].name)), alone[i]);
      // The output is removed so the next round can reuse the name; Convert without replacing
      // would otherwise pick a numbered one.
      std::filesystem::remove(dir.Path(std::string("t") + cases[i].name));
    }
  }
}

}  // namespace
}  // namespace vz
