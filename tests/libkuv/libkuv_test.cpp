// libkuv through its C API, against what vezazi's own conversion writes and
// reads: the same bytes, the same samples, exact seeks with and without a
// block table, damage muted and counted, and every failure a code.
#include <gtest/gtest.h>
#include <kuv.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sound/byte_order.h"
#include "support/conversion_helpers.h"
#include "support/read_stream.h"
#include "support/sound_files.h"

namespace vz {
namespace {

using test::Bytes;
using Samples = std::vector<std::int16_t>;

// Tones and a little noise, so every block codes to something different.
Samples MakeSound(int channels, long frames, int bits) {
  // Samples are interleaved: channel c of frame f sits at f * channels + c, so the vector holds
  // frames × channels values.
  Samples s(static_cast<std::size_t>(frames) * channels);
  // A fixed seed of 1 means every call with the same arguments returns the same samples, so the
  // tool's and the library's encodes start from identical sound.
  std::uint32_t noise = 1;
  for (long f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      // Each channel has its own tone, since (c + 1) scales its frequency, and all channels share
      // a slower one. The peak is 9000 + 3000 = 12000.
      const double tone = 9000 * std::sin(f * 0.031 * (c + 1)) + 3000 * std::sin(f * 0.0047);
      // noise >> 24 keeps the top 8 bits (0..255), and subtracting 128 gives -128..127. Added to a
      // tone of at most 12000 in size, this stays well inside int16.
      const int v = static_cast<int>(tone) + static_cast<int>(noise >> 24) - 128;
      // 8-bit sound keeps only the top byte.
      s[static_cast<std::size_t>(f) * channels + c] =
          static_cast<std::int16_t>(bits == 8 ? v & ~0xFF : v);
    }
  }
  return s;
}

// The same samples as a WAV file's data: 8-bit WAV is unsigned.
Bytes PcmOf(const Samples& s, int bits) {
  Bytes data;
  for (std::int16_t v : s) {
    if (bits == 8) {
      // The signed top byte is shifted into the unsigned range: v = -256 gives -1 + 128 = 127, and
      // v = 0 gives 128.
      data.push_back(static_cast<std::uint8_t>((v >> 8) + 128));
    } else {
      // For 16 bits each sample is written little-endian: the low byte first, then the high byte.
      data.push_back(static_cast<std::uint8_t>(v));
      data.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  }
  return data;
}

// Wraps the PCM in a plain WAV built by test::SimpleWav. The channels and bits are narrowed to the
// int16 fields that helper takes.
Bytes WavOf(const Samples& s, int channels, int bits, int rate) {
  return test::SimpleWav(static_cast<std::int16_t>(channels), rate, static_cast<std::int16_t>(bits),
                         PcmOf(s, bits));
}

// What vezazi's reader delivers, as the library's 16-bit values.
Samples AsLibraryGives(const test::ReadResult& r) {
  Samples s;
  // One byte per sample in a frame means 8-bit data. Each byte becomes the high byte of a 16-bit
  // value, the same form MakeSound gives 8-bit samples.
  if (r.info.BytesPerFrame == r.info.sd.numChannels) {
    for (std::uint8_t b : r.samples) s.push_back(static_cast<std::int16_t>(b << 8));
  } else {
    // Otherwise bytes are read in little-endian pairs. The i + 1 < size guard drops an odd
    // trailing byte instead of reading past the end.
    for (std::size_t i = 0; i + 1 < r.samples.size(); i += 2) {
      s.push_back(static_cast<std::int16_t>(LoadLE16(r.samples.data() + i)));
    }
  }
  return s;
}

struct Decoded {
  int err = KUV_OK;  // the open's, or the read that ended the stream
  kuv_stream_info info{};
  Samples samples;
  kuv_damage damage{};
};

// Fetches the info first, because the read buffer is sized by its channel count, then reads 1000
// frames per call. A return of 0 (end) or a negative code ends the loop, and that last return
// becomes err. Damage is fetched last, so it covers every block decoded.
Decoded DecodeAll(kuv_decoder* d) {
  Decoded out;
  kuv_decoder_info(d, &out.info);
  std::vector<std::int16_t> piece(1000 * static_cast<std::size_t>(out.info.channels));
  long got;
  while ((got = kuv_decoder_read_s16(d, piece.data(), 1000)) > 0) {
    // got counts frames, so got × channels samples are copied out of the buffer.
    out.samples.insert(out.samples.end(), piece.begin(), piece.begin() + got * out.info.channels);
  }
  out.err = static_cast<int>(got);
  kuv_decoder_damage(d, &out.damage);
  return out;
}

// Opens by path and decodes everything. When the open fails, only err is set and the info and
// samples stay empty.
Decoded DecodeFile(const std::string& path) {
  int err;
  kuv_decoder* d = kuv_decoder_open(path.c_str(), &err);
  if (!d) {
    Decoded failed;
    failed.err = err;
    return failed;
  }
  Decoded out = DecodeAll(d);
  kuv_decoder_close(d);
  return out;
}

// The default piece of 1234 frames does not divide a 4412-frame block, so writes straddle block
// boundaries. The caller's samples must hold whole frames.
int EncodeFile(const std::string& path, const kuv_encoder_settings& settings, const Samples& s,
               long piece = 1234) {
  int err;
  kuv_encoder* e = kuv_encoder_open(path.c_str(), &settings, &err);
  if (!e) return err;
  // Integer division counts only whole frames; a trailing partial frame would be ignored.
  const long frames = static_cast<long>(s.size()) / settings.channels;
  // Writing stops at the first failing write. Empty samples give 0 frames, so the loop never runs
  // and only close is called, which encodes a file with no frames.
  for (long at = 0; at < frames && err == KUV_OK; at += piece) {
    err = kuv_encoder_write_s16(e, s.data() + at * settings.channels, std::min(piece, frames - at));
  }
  // Close is always called, even after a failed write. The write's error takes precedence over the
  // close's.
  const int closed = kuv_encoder_close(e);
  return err ? err : closed;
}

// The library's efforts, and the tool's names for the same settings.
struct EffortPair {
  int effort;
  const char* toolName;
};
// ShapeCase::effortIndex indexes this array, so it must be 0..4.
constexpr EffortPair kEffortPairs[] = {{KUV_EFFORT_FASTEST, "M"},
                                       {KUV_EFFORT_FAST, "H"},
                                       {KUV_EFFORT_DEFAULT, "default"},
                                       {KUV_EFFORT_SMALL, "S"},
                                       {KUV_EFFORT_SMALLEST, "smallest"}};

// Looks the tool's name up in test::kEfforts. An unknown name records a non-fatal failure and
// returns default-constructed settings, so the case continues and its bytes comparison will show
// the mismatch.
CoderBlockSettings ToolEffort(const char* name) {
  for (const test::EffortCase& e : test::kEfforts) {
    if (std::strcmp(e.name, name) == 0) return e.coder;
  }
  ADD_FAILURE() << name;
  return {};
}

struct ShapeCase {
  int channels, bits, rate;
  long frames;
  int precision;
  bool checksums;
  int effortIndex;
};

TEST(LibKuvTest, EncodesTheBytesTheToolWritesAndDecodesWhatItReads) {
  // Frame counts sit around block edges: 3 × 4412 + 77 is three full 4412-frame blocks and a
  // 77-frame one, 1104 × 2 + 1 at 11025 Hz is one frame past two blocks, and 15 frames is less
  // than one block. Precisions 11, 6 and 5 are below the sample width, so those cases are lossy.
  const ShapeCase cases[] = {
      {2, 16, 44100, 3 * 4412 + 77, 16, true, 2},
      {1, 16, 48000, 4800, 16, false, 0},
      {1, 8, 11025, 1104 * 2 + 1, 8, true, 1},
      {6, 16, 48000, 4801, 16, true, 3},
      {2, 16, 44100, 15, 16, true, 4},
      {2, 16, 22050, 2205 * 2, 11, true, 2},
      {1, 16, 8000, 8000, 6, false, 2},
      {2, 8, 22050, 5000, 5, true, 0},
  };
  test::TempDir dir;
  for (const ShapeCase& c : cases) {
    const EffortPair effort = kEffortPairs[c.effortIndex];
    SCOPED_TRACE(std::to_string(c.channels) + " ch, " + std::to_string(c.bits) + " bits, " +
                 std::to_string(c.frames) + " frames, Q " + std::to_string(c.precision) + ", " +
                 effort.toolName);
    const Samples sound = MakeSound(c.channels, c.frames, c.bits);
    const std::string wav = dir.Write("in.wav", WavOf(sound, c.channels, c.bits, c.rate));
    const std::string byTool = dir.Path("tool.kuv");
    const std::string byLibrary = dir.Path("library.kuv");
    // Removed first so that the tool's file comes from this case's conversion and not from a file
    // left by the case before.
    std::filesystem::remove(byTool);
    // The tool's own conversion of the same WAV is the reference: the library must write these
    // exact bytes for the same precision, effort and checksum choice.
    ASSERT_EQ(test::Convert(wav, byTool, static_cast<std::int16_t>(c.precision),
                            ToolEffort(effort.toolName), false, c.checksums)
                  .err,
              kNoErr);

    kuv_encoder_settings settings;
    kuv_encoder_default_settings(&settings, c.channels, c.bits, c.rate);
    settings.effort = effort.effort;
    settings.precision_bits = c.precision;
    settings.checksums = c.checksums;
    ASSERT_EQ(EncodeFile(byLibrary, settings, sound), KUV_OK);
    EXPECT_EQ(test::ReadFileBytes(byLibrary), test::ReadFileBytes(byTool));

    const Decoded d = DecodeFile(byLibrary);
    ASSERT_EQ(d.err, KUV_OK);
    EXPECT_EQ(d.info.channels, c.channels);
    EXPECT_EQ(d.info.frames, static_cast<std::uint64_t>(c.frames));
    // Only min(precision, bits) bits are stored: Q 11 of 16 gives 11, Q 8 of 8 gives 8, and Q 5 of
    // 8 gives 5.
    EXPECT_EQ(d.info.stored_bits, std::min(c.precision, c.bits));
    EXPECT_EQ(d.info.sample_rate, c.rate);
    // At full precision the samples must come back exactly. Below it, they must equal what
    // vezazi's reader decodes from the tool's file, converted by AsLibraryGives.
    if (c.precision >= c.bits) {
      EXPECT_TRUE(d.samples == sound) << "not lossless";
    } else {
      EXPECT_TRUE(d.samples == AsLibraryGives(test::ReadStream(byTool)));
    }
    EXPECT_EQ(d.damage.damaged_blocks, 0u);
    // The block length is rate / 10 + 2, rounded down to a multiple of 4: 44100 gives 4412, 48000
    // gives 4802 → 4800, 22050 gives 2207 → 2204, and 11025 gives 1104.
    const long blockFrames = (c.rate / 10 + 2) & ~3;
    // With checksums every block is checked, so the count is frames / blockFrames rounded up:
    // 13313 frames at 4412 gives 4 blocks. Without checksums none are checked.
    EXPECT_EQ(
        d.damage.checked_blocks,
        c.checksums ? static_cast<std::uint32_t>((c.frames + blockFrames - 1) / blockFrames) : 0u);
  }

  // No frame at all (a WAV too short for the tool to take): a header that
  // says so, and a decoder at its end at once.
  kuv_encoder_settings settings;
  kuv_encoder_default_settings(&settings, 3, 16, 44100);
  const std::string empty = dir.Path("empty.kuv");
  // The empty braces make an empty Samples, so EncodeFile goes straight to close.
  ASSERT_EQ(EncodeFile(empty, settings, {}), KUV_OK);
  const Decoded d = DecodeFile(empty);
  EXPECT_EQ(d.err, KUV_OK);
  EXPECT_EQ(d.info.channels, 3);
  EXPECT_EQ(d.info.frames, 0u);
  EXPECT_TRUE(d.samples.empty());
}

// A finished stereo file of 9 blocks and a short one, and the samples it
// holds.
struct Fixture {
  // dir is declared before kuv, and members are initialised in declaration order, so dir exists
  // when kuv's path is taken from it.
  test::TempDir dir;
  // 9 × 4412 + 1000 = 40708 stereo frames. At 44100 Hz a block is 4412 frames, giving nine full
  // blocks and a final one of 1000 frames.
  Samples sound = MakeSound(2, 9 * 4412 + 1000, 16);
  std::string kuv = dir.Path("x.kuv");
  Fixture(bool checksums = true) {
    kuv_encoder_settings settings;
    kuv_encoder_default_settings(&settings, 2, 16, 44100);
    settings.checksums = checksums;
    EXPECT_EQ(EncodeFile(kuv, settings, sound), KUV_OK);
  }
};

// The offset field of the header: where the block table starts.
std::int32_t TableOffset(const Bytes& file) {
  // Reads the four bytes at 46..49 big-endian, so the buffer must hold at least 50 bytes.
  return static_cast<std::int32_t>(LoadBE32(file.data() + 46));
}

// Reads `frames` frames from wherever the decoder is.
Samples ReadSome(kuv_decoder* d, long frames) {
  // Assumes stereo, two samples per frame, as in the Fixture.
  Samples out(static_cast<std::size_t>(frames) * 2);
  long done = 0;
  while (done < frames) {
    const long got = kuv_decoder_read_s16(d, out.data() + done * 2, frames - done);
    // 0 at the end, or a negative code, stops the loop. The result then shrinks to the frames that
    // actually arrived.
    if (got <= 0) break;
    done += got;
  }
  out.resize(static_cast<std::size_t>(done) * 2);
  return out;
}

TEST(LibKuvTest, SeeksToTheFrameWithTheTableAndByWalkingWithout) {
  Fixture f;
  const Bytes whole = test::ReadFileBytes(f.kuv);
  const std::int32_t table = TableOffset(whole);
  // A table that does not decode to the blocks, and a file cut after its
  // sixth block (no table at all): both are walked.
  Bytes badTable = whole;
  // XORs every byte from one past the table's start to the end of the file with 0x5A, leaving the
  // blocks themselves intact.
  for (std::size_t i = static_cast<std::size_t>(table) + 1; i < badTable.size(); ++i)
    badTable[i] ^= 0x5A;
  // Stereo, so total frames are half the sample count: 40708.
  const long total = static_cast<long>(f.sound.size() / 2);
  struct Case {
    const char* name;
    Bytes bytes;
    long frames;  // what the file holds
  };
  // The cut case keeps table × 6 / 10 bytes. Its frames are given as -1 because only the decoder
  // knows how many whole blocks survived the cut, so the count is taken from its info.
  const std::vector<Case> cases = {
      {"with its table", whole, total},
      {"with a damaged table", badTable, total},
      {"cut short", Bytes(whole.begin(), whole.begin() + (table * 6 / 10)), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int err;
    kuv_decoder* d = kuv_decoder_open_memory(c.bytes.data(), c.bytes.size(), &err);
    ASSERT_NE(d, nullptr) << kuv_strerror(err);
    kuv_stream_info info;
    kuv_decoder_info(d, &info);
    const long frames = c.frames < 0 ? static_cast<long>(info.frames) : c.frames;
    if (c.frames < 0) {
      // More than one block must survive, and the count must be a multiple of 4412, because a
      // partial block at the cut is not counted.
      EXPECT_GT(frames, 4412);
      EXPECT_EQ(frames % 4412, 0) << "only whole blocks";
    }
    EXPECT_EQ(info.frames, static_cast<std::uint64_t>(frames));
    // The targets jump backward and forward. They cover the last frame, the start, both sides of
    // the first block boundary (4411, 4412, 4413), the middle, one block before the end, and the
    // end itself, where a read delivers nothing.
    const long targets[] = {frames - 1, 0, 4411, 4412, 4413, frames / 2, 1, frames - 4412, frames};
    for (long target : targets) {
      SCOPED_TRACE(target);
      ASSERT_EQ(kuv_decoder_seek(d, static_cast<std::uint64_t>(target)), KUV_OK);
      EXPECT_EQ(kuv_decoder_tell(d), static_cast<std::uint64_t>(target));
      const Samples got = ReadSome(d, 5000);
      // Reading stops at the end: target frames - 1 expects 1 frame, and target frames expects 0.
      const long expected = std::min(5000L, frames - target);
      ASSERT_EQ(static_cast<long>(got.size()), expected * 2);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), f.sound.begin() + target * 2));
      EXPECT_EQ(kuv_decoder_tell(d), static_cast<std::uint64_t>(target + expected));
    }
    // At the end: nothing more, and a file cut short says so.
    Samples rest(2);
    // One more read at the end returns 0 for a complete file but KUV_ERR_INCOMPLETE for the cut
    // one.
    EXPECT_EQ(kuv_decoder_read_s16(d, rest.data(), 1), c.frames < 0 ? KUV_ERR_INCOMPLETE : 0);
    // Seeking to frames itself (the end) is accepted above; one frame further is refused as an
    // argument error.
    EXPECT_EQ(kuv_decoder_seek(d, static_cast<std::uint64_t>(frames) + 1), KUV_ERR_ARGUMENT);
    // A null output pointer must be tolerated; its return is not checked.
    kuv_decoder_damage(d, nullptr);
    kuv_damage damage;
    kuv_decoder_damage(d, &damage);
    // Even with a damaged table or a cut file, walking the blocks finds none damaged.
    EXPECT_EQ(damage.damaged_blocks, 0u);
    kuv_decoder_close(d);
  }
}

TEST(LibKuvTest, ADamagedBlockIsMutedAndCountedAsVezaziDoes) {
  Fixture f;
  Bytes bytes = test::ReadFileBytes(f.kuv);
  // A byte in the middle of the fourth block's records.
  const std::int32_t table = TableOffset(bytes);
  // Flips bit 0x10 of one byte 35% of the way from offset 54 to the table's start. With ten blocks
  // that lands in the fourth one, as the comment above says.
  bytes[static_cast<std::size_t>(54 + (table - 54) * 35 / 100)] ^= 0x10;
  const std::string damaged = f.dir.Write("damaged.kuv", bytes);

  const Decoded d = DecodeFile(damaged);
  ASSERT_EQ(d.err, KUV_OK);
  // The damaged block is muted, not dropped, so the sample count still equals the source's.
  EXPECT_EQ(d.samples.size(), f.sound.size());
  EXPECT_EQ(d.damage.damaged_blocks, 1u);
  // The fourth block starts at frame 3 × 4412 = 13236.
  EXPECT_EQ(d.damage.first_damaged_frame, 3u * 4412);
  EXPECT_EQ(d.damage.checked_blocks, 9u);
  // The library's output matches what vezazi's own reader gives for the same damaged file, muting
  // included.
  EXPECT_TRUE(d.samples == AsLibraryGives(test::ReadStream(damaged)));
  // The three blocks before the damage decode exactly.
  EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.begin() + 3 * 4412 * 2, f.sound.begin()));
}

// A header whose frame count differs from what its blocks hold: only the
// header's frames are delivered, and a seek past the blocks is refused.
TEST(LibKuvTest, AHeaderThatMiscountsItsFramesIsBelievedOnlyAsFarAsTheBlocksGo) {
  Fixture f;
  const Bytes whole = test::ReadFileBytes(f.kuv);
  const long total = static_cast<long>(f.sound.size() / 2);
  // Two miscounts: 100 frames fewer than the blocks hold, and two blocks (8824 frames) more.
  for (const long counted : {total - 100, total + 2 * 4412}) {
    SCOPED_TRACE(counted);
    Bytes bytes = whole;
    // Overwrites the header's frame count, stored big-endian at byte 22, without touching the
    // blocks.
    StoreBE32(bytes.data() + 22, static_cast<std::uint32_t>(counted));
    int err;
    kuv_decoder* d = kuv_decoder_open_memory(bytes.data(), bytes.size(), &err);
    ASSERT_NE(d, nullptr) << kuv_strerror(err);
    // held is what can actually be delivered. For total 40708, a count of 40608 gives 40608, and a
    // count of 49532 gives 40708.
    const long held = std::min(counted, total);
    // Seeks 5000 frames before held and asks for 10000: exactly 5000 must arrive, because reading
    // stops at held.
    ASSERT_EQ(kuv_decoder_seek(d, static_cast<std::uint64_t>(held - 5000)), KUV_OK);
    const Samples tail = ReadSome(d, 10000);
    ASSERT_EQ(tail.size(), 5000u * 2);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), f.sound.begin() + (held - 5000) * 2));
    if (counted > total) {
      // total + 10 is within the header's count but beyond the blocks, so it is refused with
      // KUV_ERR_SEEK rather than KUV_ERR_ARGUMENT.
      EXPECT_EQ(kuv_decoder_seek(d, static_cast<std::uint64_t>(total + 10)), KUV_ERR_SEEK);
      // And the decoder is where it was.
      EXPECT_EQ(kuv_decoder_tell(d), static_cast<std::uint64_t>(total));
    }
    kuv_decoder_close(d);
    // A fresh decoder, so the whole stream is decoded from frame 0 without the seeks above.
    const Decoded all = [&] {
      kuv_decoder* again = kuv_decoder_open_memory(bytes.data(), bytes.size(), &err);
      Decoded out = DecodeAll(again);
      kuv_decoder_close(again);
      return out;
    }();
    EXPECT_EQ(all.samples.size(), static_cast<std::size_t>(held) * 2);
    EXPECT_TRUE(std::equal(all.samples.begin(), all.samples.end(), f.sound.begin()));
    if (counted < total) {
      EXPECT_EQ(all.err, KUV_OK);
      EXPECT_EQ(all.damage.damaged_blocks, 1u) << "the last block overruns the count";
    } else {
      // With a count larger than the blocks hold, decoding ends with a negative code once the
      // blocks run out.
      EXPECT_LT(all.err, 0) << "the blocks end before the count";
    }
  }
}

// A caller's stream over a byte vector, failing where told.
struct CallerFile {
  Bytes bytes;
  // at is the current byte position, shared by all three callbacks.
  std::int64_t at = 0;
  // Any read that starts at or beyond this offset fails; INT64_MAX means reads never fail.
  std::int64_t failReadsFrom = INT64_MAX;
  // Any write that would end beyond this offset fails as a whole, and nothing of it is stored.
  std::int64_t failWritesFrom = INT64_MAX;
  bool failSeeks = false;

  static long Read(void* user, void* into, long n) {
    auto* c = static_cast<CallerFile*>(user);
    if (c->at >= c->failReadsFrom) return -1;
    // Clamps to the bytes left, and gives 0 at or past the end. For example, 100 bytes at position
    // 90 with n = 64 gives 10.
    const long got = static_cast<long>(std::max<std::int64_t>(
        0, std::min<std::int64_t>(n, static_cast<std::int64_t>(c->bytes.size()) - c->at)));
    std::memcpy(into, c->bytes.data() + c->at, static_cast<std::size_t>(got));
    c->at += got;
    return got;
  }
  static long Write(void* user, const void* from, long n) {
    auto* c = static_cast<CallerFile*>(user);
    if (c->at + n > c->failWritesFrom) return -1;
    // A write past the end grows the vector. After a seek beyond the end, resize fills the gap
    // with zeros.
    if (c->bytes.size() < static_cast<std::size_t>(c->at + n))
      c->bytes.resize(static_cast<std::size_t>(c->at + n));
    std::memcpy(c->bytes.data() + c->at, from, static_cast<std::size_t>(n));
    c->at += n;
    return n;
  }
  static std::int64_t Seek(void* user, std::int64_t offset, int whence) {
    auto* c = static_cast<CallerFile*>(user);
    if (c->failSeeks) return -1;
    // whence 0 counts from the start, 1 from the current position, and any other value from the
    // end.
    const std::int64_t from = whence == 0   ? 0
                              : whence == 1 ? c->at
                                            : static_cast<std::int64_t>(c->bytes.size());
    // A position before 0 is refused and leaves at unchanged. Otherwise the new position is stored
    // and returned.
    if (from + offset < 0) return -1;
    return c->at = from + offset;
  }
};
// The callbacks are listed in the order read, write, seek.
constexpr kuv_io kCallerIo = {CallerFile::Read, CallerFile::Write, CallerFile::Seek};

TEST(LibKuvTest, CallersStreamsReadAndWriteAsFilesDo) {
  Fixture f;
  CallerFile in;
  in.bytes = test::ReadFileBytes(f.kuv);
  int err;
  kuv_decoder* d = kuv_decoder_open_io(&kCallerIo, &in, &err);
  ASSERT_NE(d, nullptr) << kuv_strerror(err);
  // Decoding through the callbacks gives the Fixture's source samples exactly.
  EXPECT_TRUE(DecodeAll(d).samples == f.sound);
  kuv_decoder_close(d);

  CallerFile out;
  kuv_encoder_settings settings;
  kuv_encoder_default_settings(&settings, 2, 16, 44100);
  // Same settings as the Fixture, but the whole sound goes in with one write instead of 1234-frame
  // pieces. Equal bytes show that how the samples are split does not change the file.
  kuv_encoder* e = kuv_encoder_open_io(&kCallerIo, &out, &settings, &err);
  ASSERT_NE(e, nullptr) << kuv_strerror(err);
  ASSERT_EQ(kuv_encoder_write_s16(e, f.sound.data(), static_cast<long>(f.sound.size() / 2)),
            KUV_OK);
  ASSERT_EQ(kuv_encoder_close(e), KUV_OK);
  EXPECT_TRUE(out.bytes == in.bytes);
}

TEST(LibKuvTest, ANamedOutputReplacesTheOldFileOnlyWhenComplete) {
  Fixture f;
  // Puts a three-byte file in place of the output first.
  const std::string path = f.dir.Write("song.kuv", Bytes{'o', 'l', 'd'});
  kuv_encoder_settings settings;
  kuv_encoder_default_settings(&settings, 2, 16, 44100);
  int err;
  kuv_encoder* e = kuv_encoder_open(path.c_str(), &settings, &err);
  ASSERT_NE(e, nullptr) << kuv_strerror(err);
  ASSERT_EQ(kuv_encoder_write_s16(e, f.sound.data(), static_cast<long>(f.sound.size() / 2)),
            KUV_OK);
  // Every frame has been written but close has not been called, so the old file is still
  // untouched.
  EXPECT_EQ(test::ReadFileBytes(path), (Bytes{'o', 'l', 'd'}));
  // Nothing else shows in the folder while it is written.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.Path("")),
                          std::filesystem::directory_iterator()),
            2);
  ASSERT_EQ(kuv_encoder_close(e), KUV_OK);
  // After close, the file equals the Fixture's, which was encoded from the same samples.
  EXPECT_TRUE(test::ReadFileBytes(path) == test::ReadFileBytes(f.kuv));

  // A sink that fails says so, at the write or at the close.
  CallerFile failing;
  // Any write ending past 20000 bytes fails. The test accepts the failure at either the write or
  // the close.
  failing.failWritesFrom = 20000;
  e = kuv_encoder_open_io(&kCallerIo, &failing, &settings, &err);
  ASSERT_NE(e, nullptr);
  const int wrote = kuv_encoder_write_s16(e, f.sound.data(), static_cast<long>(f.sound.size() / 2));
  const int closed = kuv_encoder_close(e);
  EXPECT_EQ(wrote != KUV_OK ? wrote : closed, KUV_ERR_WRITE);
}

TEST(LibKuvTest, TagsGoInAndComeBack) {
  Fixture f;
  const std::vector<std::pair<std::string, std::string>> wanted = {
      {"INAM", "Un été à Paris"}, {"IART", "Les Quatre"}, {"ICMT", std::string(3000, 'x')}};
  kuv_encoder_settings settings;
  kuv_encoder_default_settings(&settings, 2, 16, 44100);
  int err;
  const std::string path = f.dir.Path("tagged.kuv");
  kuv_encoder* e = kuv_encoder_open(path.c_str(), &settings, &err);
  ASSERT_NE(e, nullptr);
  for (const auto& [id, text] : wanted) {
    EXPECT_EQ(kuv_encoder_add_tag(e, id.c_str(), text.c_str()), KUV_OK) << id;
  }
  // Ids must be four characters without a line break, and text must not be empty; those give
  // KUV_ERR_ARGUMENT. 70000 bytes gives KUV_ERR_TOO_LARGE.
  const struct {
    const char* id;
    std::string text;
    int expected;
  } refused[] = {
      {"NAM", "three letters", KUV_ERR_ARGUMENT},
      {"IN\nM", "a line break", KUV_ERR_ARGUMENT},
      {"INAM", "", KUV_ERR_ARGUMENT},
      {"ICMT", std::string(70000, 'y'), KUV_ERR_TOO_LARGE},
  };
  for (const auto& r : refused) EXPECT_EQ(kuv_encoder_add_tag(e, r.id, r.text.c_str()), r.expected);
  EXPECT_EQ(kuv_encoder_add_tag(e, "INAM", nullptr), KUV_ERR_ARGUMENT);
  // Once frames are written, tags are refused.
  ASSERT_EQ(kuv_encoder_write_s16(e, f.sound.data(), 100), KUV_OK);
  EXPECT_EQ(kuv_encoder_add_tag(e, "IGNR", "too late"), KUV_ERR_ARGUMENT);
  ASSERT_EQ(kuv_encoder_close(e), KUV_OK);

  kuv_decoder* d = kuv_decoder_open(path.c_str(), &err);
  ASSERT_NE(d, nullptr);
  const kuv_tag* tags = nullptr;
  // Tags come back in the order they were added, with their count as the return value.
  ASSERT_EQ(kuv_decoder_tags(d, &tags), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    EXPECT_EQ(tags[i].id, wanted[i].first);
    EXPECT_EQ(tags[i].text, wanted[i].second);
  }
  // Reads into the Fixture's sample buffer, which is not used afterwards. Getting 100 frames shows
  // the tag data is not delivered as samples.
  EXPECT_EQ(kuv_decoder_read_s16(d, f.sound.data(), 100), 100) << "the tags are not samples";
  kuv_decoder_close(d);

  // Without tags: none, and a null array.
  d = kuv_decoder_open(f.kuv.c_str(), &err);
  // A file without tags gives 0 and sets the array pointer to null.
  EXPECT_EQ(kuv_decoder_tags(d, &tags), 0u);
  EXPECT_EQ(tags, nullptr);
  kuv_decoder_close(d);
  // A null decoder gives 0 tags rather than failing.
  EXPECT_EQ(kuv_decoder_tags(nullptr, &tags), 0u);
}

// A mask set through the library is the mask of an extensible WAV: the
// tool's bytes, with the mask given back, or no mask where the WAV's says
// only what a plain WAV says.
TEST(LibKuvTest, AChannelMaskIsWrittenAsTheToolTakesItFromAnExtensibleWav) {
  // kept tells whether the decoder reports the mask back. The cases where it is false are the ones
  // the comment above describes.
  const struct {
    int channels;
    std::uint32_t mask;
    bool kept;
  } cases[] = {
      {6, 0x3F, true}, {6, 0x60F, true}, {4, 0x3, true},   {2, 0x0, true},
      {2, 0x3, false}, {1, 0x4, false},  {1, 0x100, true}, {3, 0x80000007, true},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " ch, mask " + std::to_string(c.mask));
    const Samples sound = MakeSound(c.channels, 5000, 16);
    // The WAV's fmt chunk is extensible and carries the case's mask.
    const std::string wav = dir.Write(
        "in.wav",
        test::RiffWave(test::Cat(
            {test::ExtensibleFmtChunk(static_cast<std::int16_t>(c.channels), 44100, 16, 16, c.mask),
             test::RiffChunk("data", PcmOf(sound, 16))})));
    const std::string byTool = dir.Path("tool.kuv");
    std::filesystem::remove(byTool);
    // The tool converts with its default settings, which the library's defaults below must match
    // byte for byte.
    ASSERT_EQ(test::Convert(wav, byTool).err, kNoErr);

    kuv_encoder_settings settings;
    kuv_encoder_default_settings(&settings, c.channels, 16, 44100);
    int err;
    const std::string byLibrary = dir.Path("library.kuv");
    kuv_encoder* e = kuv_encoder_open(byLibrary.c_str(), &settings, &err);
    ASSERT_NE(e, nullptr);
    // The mask must be set before any frame; setting it afterwards is refused.
    EXPECT_EQ(kuv_encoder_set_channel_mask(e, c.mask), KUV_OK);
    EXPECT_EQ(kuv_encoder_write_s16(e, sound.data(), 5000), KUV_OK);
    EXPECT_EQ(kuv_encoder_set_channel_mask(e, c.mask), KUV_ERR_ARGUMENT) << "after a frame";
    ASSERT_EQ(kuv_encoder_close(e), KUV_OK);
    EXPECT_EQ(test::ReadFileBytes(byLibrary), test::ReadFileBytes(byTool));

    kuv_decoder* d = kuv_decoder_open(byLibrary.c_str(), &err);
    ASSERT_NE(d, nullptr);
    // 12345 is preset so that a decoder reporting no mask is seen to write 0.
    std::uint32_t mask = 12345;
    EXPECT_EQ(kuv_decoder_channel_mask(d, &mask), c.kept ? 1 : 0);
    EXPECT_EQ(mask, c.kept ? c.mask : 0u);
    kuv_decoder_close(d);
  }
  // Null handles are refused, or report no mask.
  EXPECT_EQ(kuv_encoder_set_channel_mask(nullptr, 0x3), KUV_ERR_ARGUMENT);
  EXPECT_EQ(kuv_decoder_channel_mask(nullptr, nullptr), 0);
}

TEST(LibKuvTest, EveryFailureIsACodeWithWords) {
  Fixture f;
  // A real WAV file, used for the not-a-KUV case.
  const std::string wav = f.dir.Write("a.wav", WavOf(MakeSound(1, 100, 16), 1, 16, 8000));
  const Bytes kuv = test::ReadFileBytes(f.kuv);
  // Aggregate initialisation sets only bytes; the failure fields keep their defaults.
  CallerFile unreadable{kuv};
  // Every read fails, even the first.
  unreadable.failReadsFrom = 0;
  CallerFile unseekable{kuv};
  unseekable.failSeeks = true;
  // Only a read callback is given; write and seek are null.
  const kuv_io noSeek = {CallerFile::Read, nullptr, nullptr};
  const std::string missing = f.dir.Path("none.kuv");
  struct Open {
    const char* name;
    std::function<kuv_decoder*(int*)> open;
    int expected;
  };
  const Open opens[] = {
      {"missing file", [&](int* e) { return kuv_decoder_open(missing.c_str(), e); },
       KUV_ERR_NOT_FOUND},
      {"a WAV", [&](int* e) { return kuv_decoder_open(wav.c_str(), e); }, KUV_ERR_NOT_KUV},
      {"no name", [&](int* e) { return kuv_decoder_open(nullptr, e); }, KUV_ERR_ARGUMENT},
      {"empty memory", [&](int* e) { return kuv_decoder_open_memory("", 0, e); },
       KUV_ERR_END_OF_FILE},
      {"a header cut short", [&](int* e) { return kuv_decoder_open_memory(kuv.data(), 30, e); },
       KUV_ERR_END_OF_FILE},
      {"no callbacks", [&](int* e) { return kuv_decoder_open_io(nullptr, nullptr, e); },
       KUV_ERR_ARGUMENT},
      {"no seek callback", [&](int* e) { return kuv_decoder_open_io(&noSeek, &unreadable, e); },
       KUV_ERR_ARGUMENT},
      {"reads fail", [&](int* e) { return kuv_decoder_open_io(&kCallerIo, &unreadable, e); },
       KUV_ERR_END_OF_FILE},
      {"seeks fail", [&](int* e) { return kuv_decoder_open_io(&kCallerIo, &unseekable, e); },
       KUV_ERR_IO},
  };
  for (const Open& o : opens) {
    SCOPED_TRACE(o.name);
    // err is preset so that an opener that fails without setting the code is caught.
    int err = 12345;
    EXPECT_EQ(o.open(&err), nullptr);
    EXPECT_EQ(err, o.expected);
    // Each opener runs a second time with a null error pointer, which must not be written through.
    EXPECT_EQ(o.open(nullptr), nullptr) << "the error pointer may be null";
  }

  int err;
  kuv_decoder* d = kuv_decoder_open(f.kuv.c_str(), &err);
  ASSERT_NE(d, nullptr);
  std::int16_t frame[2];
  // A negative frame count, a null buffer and a null decoder are each refused as argument errors.
  EXPECT_EQ(kuv_decoder_read_s16(d, frame, -1), KUV_ERR_ARGUMENT);
  EXPECT_EQ(kuv_decoder_read_s16(d, nullptr, 1), KUV_ERR_ARGUMENT);
  EXPECT_EQ(kuv_decoder_read_s16(nullptr, frame, 1), KUV_ERR_ARGUMENT);
  EXPECT_EQ(kuv_decoder_info(d, nullptr), KUV_ERR_ARGUMENT);
  EXPECT_EQ(kuv_decoder_damage(nullptr, nullptr), KUV_ERR_ARGUMENT);
  EXPECT_EQ(kuv_decoder_seek(nullptr, 0), KUV_ERR_ARGUMENT);
  kuv_decoder_close(d);
  // Closing a null decoder must be a no-op.
  kuv_decoder_close(nullptr);

  struct Setting {
    const char* name;
    std::function<void(kuv_encoder_settings*)> change;
    int expected;
  };
  // Each case changes one field of valid 2-channel, 16-bit, 44100 Hz defaults. Bad values give
  // KUV_ERR_ARGUMENT; 128 channels and 700 kHz give KUV_ERR_UNSUPPORTED.
  const Setting settings[] = {
      {"no channel", [](kuv_encoder_settings* s) { s->channels = 0; }, KUV_ERR_ARGUMENT},
      {"128 channels", [](kuv_encoder_settings* s) { s->channels = 128; }, KUV_ERR_UNSUPPORTED},
      {"12 bits", [](kuv_encoder_settings* s) { s->bits_per_sample = 12; }, KUV_ERR_ARGUMENT},
      {"10 Hz", [](kuv_encoder_settings* s) { s->sample_rate = 10; }, KUV_ERR_ARGUMENT},
      {"no rate", [](kuv_encoder_settings* s) { s->sample_rate = std::nan(""); }, KUV_ERR_ARGUMENT},
      {"700 kHz", [](kuv_encoder_settings* s) { s->sample_rate = 700000; }, KUV_ERR_UNSUPPORTED},
      {"effort 5", [](kuv_encoder_settings* s) { s->effort = 5; }, KUV_ERR_ARGUMENT},
      {"1 bit kept", [](kuv_encoder_settings* s) { s->precision_bits = 1; }, KUV_ERR_ARGUMENT},
      {"17 bits kept", [](kuv_encoder_settings* s) { s->precision_bits = 17; }, KUV_ERR_ARGUMENT},
  };
  const std::string out = f.dir.Path("out.kuv");
  for (const Setting& c : settings) {
    SCOPED_TRACE(c.name);
    kuv_encoder_settings s;
    kuv_encoder_default_settings(&s, 2, 16, 44100);
    c.change(&s);
    // Reset for each case, so a stale code from the case before cannot pass.
    err = 12345;
    EXPECT_EQ(kuv_encoder_open(out.c_str(), &s, &err), nullptr);
    EXPECT_EQ(err, c.expected);
    // A refused open must leave no file behind at the path.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  kuv_encoder_settings s;
  kuv_encoder_default_settings(&s, 2, 16, 44100);
  // The parent folder does not exist, so the output cannot be created.
  EXPECT_EQ(kuv_encoder_open(f.dir.Path("no/such/folder.kuv").c_str(), &s, &err), nullptr);
  EXPECT_EQ(err, KUV_ERR_CREATE);
  EXPECT_EQ(kuv_encoder_open(nullptr, &s, &err), nullptr);
  EXPECT_EQ(err, KUV_ERR_ARGUMENT);
  EXPECT_EQ(kuv_encoder_open(out.c_str(), nullptr, &err), nullptr);
  EXPECT_EQ(err, KUV_ERR_ARGUMENT);
  // Closing a null encoder reports success.
  EXPECT_EQ(kuv_encoder_close(nullptr), KUV_OK);

  // Every code the header names has words of its own.
  const int codes[] = {KUV_OK,
                       KUV_ERR_NO_MEMORY,
                       KUV_ERR_ARGUMENT,
                       KUV_ERR_CREATE,
                       KUV_ERR_NOT_FOUND,
                       KUV_ERR_SEEK,
                       KUV_ERR_END_OF_FILE,
                       KUV_ERR_IO,
                       KUV_ERR_WRITE,
                       KUV_ERR_BUG,
                       KUV_ERR_UNSUPPORTED,
                       KUV_ERR_NOT_KUV,
                       KUV_ERR_CORRUPT,
                       KUV_ERR_DAMAGED,
                       KUV_ERR_TOO_LARGE,
                       KUV_ERR_DISK_FULL,
                       KUV_ERR_INCOMPLETE};
  // Every listed code, KUV_OK included, must have its own message rather than the fallback text.
  for (int code : codes) {
    SCOPED_TRACE(code);
    EXPECT_STRNE(kuv_strerror(code), "Unknown error");
  }
  // Values outside the listed codes, large or small in either sign, get the fallback text.
  EXPECT_STREQ(kuv_strerror(-12345), "Unknown error");
  EXPECT_STREQ(kuv_strerror(40000), "Unknown error");
  EXPECT_STREQ(kuv_strerror(INT32_MIN), "Unknown error");
  // The library reports the version string the build defines as VEZAZI_LIBRARY_VERSION.
  EXPECT_STREQ(kuv_version(), VEZAZI_LIBRARY_VERSION);
}

}  // namespace
}  // namespace vz
