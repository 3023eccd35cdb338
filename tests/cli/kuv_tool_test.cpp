// The `kuv` tool as a user runs it: output, exit status, files made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/kuv_container.h"
#include "sound/byte_order.h"
#include "sound/dispatch.h"
#include "support/conversion_helpers.h"
#include "support/corpus.h"
#include "support/read_stream.h"
#include "support/signals.h"
#include "support/tool_run.h"

namespace vz {
namespace {

using test::Bytes;

using test::Kuv;
using test::ToolRun;

namespace fs = std::filesystem;

// What follows `after` in `text`, to the end of its line.
std::string FieldAfter(const std::string& text, const std::string& after) {
  // Finds the first occurrence only, so `after` must be text that appears once in `text`, or the
  // field taken is the earliest one.
  const std::size_t at = text.find(after);
  if (at == std::string::npos) return "";
  const std::size_t from = at + after.size();
  // Keeps the newline, so pieces can be joined back into whole lines. With no newline after
  // `from`, npos + 1 wraps to 0 and the length wraps to a huge count, so substr takes the rest of
  // the text. For example, FieldAfter("a  1.0s\nb", "a  ") gives "1.0s\n".
  return text.substr(from, text.find('\n', from) + 1 - from);
}

// 9000 stereo 16-bit frames at 44100 Hz: 36000 sample bytes behind a 44-byte header, which makes
// the 36044 bytes and 0.204082 seconds that info prints. Converted, it becomes blocks of 4412,
// 4412 and 176 frames.
Bytes Song() {
  return test::SimpleWav(2, 44100, 16, test::Tones16(9000, 2));
}

// Status 0 is help or version, and 2 is a usage error. An empty onStdout is always found, since
// find("") returns 0, so those cases check only the status.
TEST(KuvToolTest, HelpVersionAndUsageErrors) {
  test::TempDir dir;
  const struct {
    const char* args;
    int status;
    const char* onStdout;  // a piece of what is printed there
  } cases[] = {
      {"--help", 0, "convert"},
      {"help", 0, "convert"},
      {"help convert", 0, "--precision"},
      {"convert --help", 0, "--no-checksum"},
      {"--version", 0, "kuv (vezazi) 1.0\n"},  // as the window's About box says
      {"", 2, "convert"},
      {"frobnicate", 2, ""},
      {"help frobnicate", 2, ""},
      {"convert -p 1 x.wav", 2, ""},
      {"convert --precision=17 x.wav", 2, ""},
      {"convert -e quickest x.wav", 2, ""},
      {"convert --bogus x.wav", 2, ""},
      {"convert", 2, ""},
      {"convert -o one.kuv a.wav b.wav", 2, ""},
  };
  for (const auto& c : cases) {
    const ToolRun run = Kuv(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_NE(run.out.find(c.onStdout), std::string::npos) << c.args;
  }
}

// "--" ends the options, so "-dash.wav" is taken as a file. "-fp12" bundles -f with -p and its
// value 12.
TEST(KuvToolTest, OptionsTakeEveryUsualSpelling) {
  test::TempDir dir;
  dir.Write("-dash.wav", Song());
  for (const char* args :
       {"convert -p12 -o a.kuv -- -dash.wav", "convert --precision=12 --output=b.kuv -- -dash.wav",
        "convert -fp12 -o c.kuv -- -dash.wav"}) {
    EXPECT_EQ(Kuv(dir, args).status, 0) << args;
  }
  const Bytes a = test::ReadFileBytes(dir.Path("a.kuv"));
  // The 16-bit big-endian field at byte 26 of the output must hold the 12 that each spelling gave.
  EXPECT_EQ(LoadBE16(&a[26]), 12);
  // Byte-identical outputs show that the spelling changes nothing else in the file.
  EXPECT_EQ(test::ReadFileBytes(dir.Path("b.kuv")), a);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("c.kuv")), a);
}

// The failing file comes first, yet the good one is still described; one failure is enough to make
// the status 1. The name printed drops only the last extension ("take.one").
TEST(KuvToolTest, InfoPrintsThePanelLinesAndGoesOnAfterAFailure) {
  test::TempDir dir;
  dir.Write("take.one.wav", Song());
  dir.Write("junk.wav", Bytes(120, 'j'));
  const ToolRun run = Kuv(dir, "info junk.wav take.one.wav");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "take.one\n16 bit 44.1 KHz Stereo\n0.20 Sec, 36.0 KB\nwav, 9000 frames\n"
            "type=wav channels=2 rate=44100 bits=16 frames=9000 seconds=0.204082 bytes=36044\n");
  EXPECT_EQ(Kuv(dir, "info --json take.one.wav").out,
            "{\"file\": \"take.one.wav\", \"type\": \"wav\", \"channels\": 2, \"rate\": 44100, "
            "\"bits\": 16, \"frames\": 9000, \"seconds\": 0.204082, \"bytes\": 36044, "
            "\"channel_mask\": null, \"tags\": []}\n");
  EXPECT_EQ(run.err, "junk.wav: Unknown file type (error 673)\n");
}

// The replaced file held 10 junk bytes, so equality with `first` shows that -f writes the same
// output whatever it replaces.
TEST(KuvToolTest, ConvertNeverOverwritesUnlessForcedAndNamesTheFileAtFault) {
  test::TempDir dir;
  dir.Write("song.wav", Song());
  EXPECT_EQ(Kuv(dir, "convert song.wav").status, 0);
  const Bytes first = test::ReadFileBytes(dir.Path("song.kuv"));
  const ToolRun again = Kuv(dir, "convert song.wav");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "song.kuv: exists; -f replaces it\n");
  dir.Write("song.kuv", Bytes(10, 'x'));
  EXPECT_EQ(Kuv(dir, "convert -f song.wav").status, 0);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("song.kuv")), first);

  const ToolRun flac = Kuv(dir, "convert -o song.flac song.wav");
  EXPECT_EQ(flac.status, 1);
  EXPECT_EQ(flac.err, "song.flac: vezazi writes .kuv and .wav files (error 672)\n");
  const ToolRun missing = Kuv(dir, "convert -o x.kuv nothing.wav");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "nothing.wav: No such file or directory (error -43)\n");
  // Even with -f, a folder in the output's place is refused and is left standing.
  std::filesystem::create_directory(dir.Path("folder.kuv"));
  const ToolRun folder = Kuv(dir, "convert -f -o folder.kuv song.wav");
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err,
            "folder.kuv: Output name is taken by something that is not a file (error 680)\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("folder.kuv")));
}

TEST(KuvToolTest, AFailedWriteLeavesNothingBehind) {
  test::TempDir dir;
  dir.Write("song.wav", Song());
  // Files may grow to 8 KiB only: the write fails as on a full disk.
  const ToolRun full = Kuv(dir, "convert song.wav", "ulimit -f 8; trap '' XFSZ;");
  EXPECT_EQ(full.status, 1);
  // The system's words for a file that may grow no further.
  EXPECT_EQ(full.err, "song.kuv: File too large (error -36)\n");
  // Only the input and stderr.txt, which the run leaves in the folder, may remain: no partial
  // song.kuv and no temporary file.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path(""))) {
    left.push_back(e.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"song.wav", "stderr.txt"}));
}

// In these cases a path failing as an input carries error -43 and one failing as an output carries
// -45, even for the same "Not a directory" words.
TEST(KuvToolTest, FailuresAreSaidInPlainWordsNamingTheFile) {
  test::TempDir dir;
  dir.Write("song.wav", Song());
  dir.Write("empty.wav", {});
  std::filesystem::create_directory(dir.Path("folder.wav"));
  const struct {
    const char* args;
    const char* err;
  } cases[] = {
      {"info folder.wav", "folder.wav: is a folder (error -43)\n"},
      {"info empty.wav", "empty.wav: empty file (error -39)\n"},
      {"info song.wav/x.wav", "song.wav/x.wav: Not a directory (error -43)\n"},
      {"convert -o song.wav/x.kuv song.wav", "song.wav/x.kuv: Not a directory (error -45)\n"},
      {"convert -o none/deeper/x.kuv song.wav",
       "none/deeper/x.kuv: No such file or directory (error -45)\n"},
      {"test folder.wav", "folder.wav: is a folder (error -43)\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Kuv(dir, c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
}

TEST(KuvToolTest, ConvertCutsTheSamePieceFromAKuvAsFromItsWav) {
  test::TempDir dir;
  // Two seconds: blocks of 4412 frames.
  const Bytes samples = test::Tones16(88200, 2);
  const std::string wav = dir.Write("song.wav", test::SimpleWav(2, 44100, 16, samples));
  ASSERT_EQ(Kuv(dir, "convert song.wav").status, 0);
  // The first block damaged: a piece after it never reads it.
  Bytes kuv = test::ReadFileBytes(dir.Path("song.kuv"));
  kuv[80] ^= 0x21;
  dir.Write("damaged.kuv", kuv);
  ASSERT_NE(Kuv(dir, "convert -o whole.wav damaged.kuv").err.find("(error 676)"),
            std::string::npos);
  const struct {
    const char* options;
    std::size_t start, end;  // frames
  } cases[] = {
      {"--start 0.5 --end 1.25", 22050, 55125},
      {"-s 0:00.1", 4410, 88200},
      {"--start 0.10004 --end 0:0.2", 4411, 8820},
      {"--start 1.5 --end 9:00", 66150, 88200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string options = std::string("convert -f ") + c.options;
    // -f lets each case overwrite the previous case's outputs.
    ASSERT_EQ(Kuv(dir, options + " -o from-wav.wav song.wav").status, 0);
    ASSERT_EQ(Kuv(dir, options + " -o from-kuv.wav song.kuv").status, 0);
    ASSERT_EQ(Kuv(dir, options + " -o from-kuv.kuv song.kuv").status, 0);
    // Four bytes per stereo 16-bit frame, so the piece of case one is bytes 88200 to 220500 of the
    // samples.
    const Bytes piece(samples.begin() + std::ptrdiff_t(c.start * 4),
                      samples.begin() + std::ptrdiff_t(c.end * 4));
    EXPECT_TRUE(test::ReadStream(dir.Path("from-wav.wav")).samples == piece);
    // A KUV decoded to WAV must match the WAV-to-WAV cut byte for byte, header included.
    EXPECT_TRUE(test::ReadFileBytes(dir.Path("from-kuv.wav")) ==
                test::ReadFileBytes(dir.Path("from-wav.wav")));
    EXPECT_TRUE(test::ReadStream(dir.Path("from-kuv.kuv")).samples == piece);
    // Only pieces starting at or after frame 4412, the second block, are tried on damaged.kuv.
    // Cases one and four qualify; starts of 4410 and 4411 still need the damaged first block.
    if (c.start >= 4412) {
      const ToolRun run = Kuv(dir, options + " -o from-damaged.wav damaged.kuv");
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(test::ReadStream(dir.Path("from-damaged.wav")).samples == piece);
    }
  }
  // A start equal to the end (2.00) is refused like one after it. "1:60" fails because its seconds
  // reach 60, and a negative end is not a time.
  const struct {
    const char* options;
    const char* err;
  } refused[] = {
      {"--start 2", "the piece asked for starts at 2.00, after the sound ends at 2.00"},
      {"--start 1 --end 0:00.5", "the piece asked for ends at 0.50, before it starts at 1.00"},
      {"--start 1:60", "--start: '1:60' is not a time"},
      {"--end -1", "--end: '-1' is not a time"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.options);
    const ToolRun run = Kuv(dir, std::string("convert -f ") + r.options + " -o x.wav song.kuv");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(r.err), std::string::npos) << run.err;
    // A refused piece leaves no output behind.
    EXPECT_FALSE(fs::exists(dir.Path("x.wav")));
  }
}

TEST(KuvToolTest, RefusedInputsAreDescribedByWhatTheyAre) {
  const auto manifest = test::LoadCorpusManifest();
  VZ_REQUIRE_CORPUS(manifest);
  test::TempDir dir;
  const struct {
    const char* file;
    const char* what;
    int code;
  } cases[] = {
      {"refuse_extensible_s24_6ch_48000.wav", "24-bit extensible WAV (6 channels)", 672},
      {"refuse_float_1ch_48000.wav", "32-bit floating-point WAV", 672},
      {"refuse_s24_1ch_48000.wav", "24-bit PCM WAV", 672},
      {"speech_s16_1ch_48000.aifc", "uncompressed AIFC", 682},
  };
  for (const auto& c : cases) {
    const std::string path = test::CorpusPath(c.file);
    // The message has three parts: the path, what the file was found to be, then the formats that
    // are read with the error code. The AIFC case carries 682 where the WAV cases carry 672.
    const std::string said = path + ": " + c.what +
                             ": vezazi reads 8- and 16-bit PCM WAV, 1-16 bit AIFF and KUV (error " +
                             std::to_string(c.code) + ")\n";
    // Both info and convert must refuse in exactly the same words, and convert must create no
    // output.
    for (const std::string command : {"info ", "convert -o out.kuv "}) {
      const ToolRun run = Kuv(dir, command + path);
      EXPECT_EQ(run.status, 1) << command << c.file;
      EXPECT_EQ(run.err, said) << command;
      EXPECT_FALSE(std::filesystem::exists(dir.Path("out.kuv"))) << command << c.file;
    }
  }
}

// The tool's default effort must produce the same bytes as the library's Convert called with its
// defaults.
TEST(KuvToolTest, DefaultEffortMatchesAFreshlyStartedWindow) {
  test::TempDir dir;
  const std::string song = dir.Write("song.wav", Song());
  ASSERT_EQ(Kuv(dir, "convert -o tool.kuv song.wav").status, 0);
  ASSERT_EQ(test::Convert(song, dir.Path("library.kuv")).err, 0);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("tool.kuv")),
            test::ReadFileBytes(dir.Path("library.kuv")));
}

TEST(KuvToolTest, EffortNamesGiveTheirSettings) {
  test::TempDir dir;
  const std::string song = dir.Write("song.wav", Song());
  const struct {
    const char* name;
    // Each name is paired with the coder settings that the library conversion must be given to
    // produce the identical file. M, H and S stand for the same settings as fastest, fast and
    // small.
    CoderBlockSettings coder;
  } cases[] = {
      {"fastest", {EffortForSPosition(2)}}, {"M", {EffortForSPosition(2)}},
      {"fast", {EffortForSPosition(1)}},    {"H", {EffortForSPosition(1)}},
      {"default", {kStartingEffort}},       {"small", {EffortForSPosition(3)}},
      {"S", {EffortForSPosition(3)}},       {"smallest", {kStartingEffort, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Kuv(dir, std::string("convert -f -o tool.kuv -e ") + c.name + " song.wav").status, 0);
    ASSERT_EQ(test::Convert(song, dir.Path("library.kuv"), 16, c.coder, true).err, 0);
    EXPECT_EQ(test::ReadFileBytes(dir.Path("tool.kuv")),
              test::ReadFileBytes(dir.Path("library.kuv")));
  }
  // An unknown effort name is a usage error (status 2), not a failed file.
  EXPECT_EQ(Kuv(dir, "convert -e best song.wav").status, 2);
  // tool.kuv here is the last one written, the "smallest" case, which comes last in the array.
  EXPECT_EQ(Kuv(dir, "test tool.kuv").status, 0);  // the smallest records read as any others
}

TEST(KuvToolTest, SeveralAtOnceGiveWhatOneAtATimeGives) {
  // The same base name from different folders would become one output:
  // each of them is refused by name before any work starts, -f or not.
  std::string args = " a.wav";
  for (int i = 0; i < 6; ++i) args += " in" + std::to_string(i) + "/song.wav";
  args += " junk.wav";
  for (const char* force : {"", "-f "}) {
    SCOPED_TRACE(force);
    std::vector<ToolRun> runs;
    std::vector<std::vector<Bytes>> outputs;
    // Each job count runs in a fresh folder, so the two runs can be compared byte for byte.
    for (const char* jobs : {"1", "4"}) {
      test::TempDir dir;
      dir.Write("a.wav", Song());
      for (int i = 0; i < 6; ++i) {
        std::filesystem::create_directory(dir.Path("in" + std::to_string(i)));
        dir.Write("in" + std::to_string(i) + "/song.wav",
                  test::SimpleWav(2, 44100, 16, test::Tones16(5000 + 3000 * i, 2)));
      }
      dir.Write("junk.wav", Bytes(150, 'j'));
      std::filesystem::create_directory(dir.Path("out"));
      runs.push_back(Kuv(dir, std::string("convert ") + force + "-j " + jobs + " -d out" + args));
      outputs.push_back({test::ReadFileBytes(dir.Path("out/a.kuv")),
                         test::ReadFileBytes(dir.Path("out/song.kuv"))});
    }
    EXPECT_EQ(runs[0].status, 1);
    EXPECT_NE(runs[0].err.find("converted 1, failed 7"), std::string::npos) << runs[0].err;
    // Each colliding input is refused naming another of them; the line for in5 names in0.
    EXPECT_NE(runs[0].err.find("in5/song.wav: refused: it and in0/song.wav would both become "
                               "out/song.kuv\n"),
              std::string::npos)
        << runs[0].err;
    EXPECT_TRUE(outputs[0][1].empty());  // no out/song.kuv
    // Four jobs must match one job in status, both output streams and the files made, so the order
    // of what is said does not depend on scheduling.
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_EQ(runs[1].err, runs[0].err);
    EXPECT_TRUE(outputs[1] == outputs[0]);
  }
  // -j 0 is a usage error, refused before any input is looked at.
  EXPECT_EQ(Kuv(test::TempDir(), "convert -j 0 x.wav").status, 2);
}

TEST(KuvToolTest, SeveralFilesEndWithASummaryAndTestFindsDamage) {
  test::TempDir dir;
  dir.Write("a.wav", Song());
  dir.Write("b.wav", Bytes(150, 'b'));
  const ToolRun run = Kuv(dir, "convert a.wav b.wav");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("converted 1, failed 1"), std::string::npos);
  EXPECT_EQ(run.out, "");  // per-file lines go with the errors, as flac's do

  EXPECT_EQ(Kuv(dir, "test a.kuv").status, 0);
  EXPECT_EQ(Kuv(dir, "convert -o back.wav a.kuv").status, 0);
  // The round trip through KUV must give back the original WAV byte for byte, its 44-byte header
  // included.
  EXPECT_EQ(test::ReadFileBytes(dir.Path("back.wav")), Song());

  Bytes kuv = test::ReadFileBytes(dir.Path("a.kuv"));
  // One flipped bit in the middle of the file lands in one of the three blocks (4412 + 4412 + 176
  // frames), and test names that count.
  kuv[kuv.size() / 2] ^= 0x01;
  dir.Write("bad.kuv", kuv);
  const ToolRun bad = Kuv(dir, "test bad.kuv");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.kuv: DAMAGED, 1 of 3 blocks"), std::string::npos) << bad.err;
}

// Big-endian 16-bit samples, as AIFF stores them.
Bytes BigEndian(Bytes samples) {
  // Swapping each byte pair turns a little-endian 0x1234, stored 34 12, into 12 34. A trailing odd
  // byte is left as it is.
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) std::swap(samples[i], samples[i + 1]);
  return samples;
}

TEST(KuvToolTest, AFolderIsConvertedWithRAndItsTreeMirroredUnderTheOutputFolder) {
  const Bytes tones = test::Tones16(3000, 2);
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    test::TempDir dir;
    fs::create_directories(dir.Path("music/live/2019"));
    fs::create_directories(dir.Path("music/empty"));
    dir.Write("music/a.wav", test::SimpleWav(2, 44100, 16, tones));
    dir.Write("music/live/b.aif",
              test::IffForm("AIFF", test::Cat({test::CommChunk(2, 3000, 16, 44100),
                                               test::SsndChunk(0, BigEndian(tones))})));
    dir.Write("c.wav", test::SimpleWav(2, 44100, 16, tones));
    // Making c.kuv first puts a KUV inside the tree, which the walk converts to a .wav in the
    // mirror.
    ASSERT_EQ(Kuv(dir, "convert -o music/live/2019/c.kuv c.wav").status, 0);
    // The two files that are not sound files are the "skipped 2" of the summary.
    dir.Write("music/live/notes.txt", Bytes(300, 'n'));
    dir.Write("music/live/2019/cover.jpg", Bytes(300, 'j'));

    const ToolRun plain = Kuv(dir, "convert music");
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "music: is a folder; -r converts the sound files in it\n");

    const ToolRun run = Kuv(dir, std::string("convert -r -j ") + jobs + " -d out music");
    EXPECT_EQ(run.status, 0) << run.err;
    // The per-file lines come in path order for both job counts: "music/a.wav", then
    // "music/live/2019/c.kuv" ('2' sorts before 'b'), then "music/live/b.aif". FieldAfter copies
    // each line's varying tail from the output itself.
    EXPECT_EQ(run.err, "music/a.wav -> out/a.kuv  " + FieldAfter(run.err, "out/a.kuv  ") +
                           "music/live/2019/c.kuv -> out/live/2019/c.wav  " +
                           FieldAfter(run.err, "out/live/2019/c.wav  ") +
                           "music/live/b.aif -> out/live/b.kuv  " +
                           FieldAfter(run.err, "out/live/b.kuv  ") +
                           "converted 3, failed 0, skipped 2 (not WAV, AIFF or KUV)\n");
    for (const char* out : {"out/a.kuv", "out/live/b.kuv", "out/live/2019/c.wav"}) {
      EXPECT_EQ(test::ReadStream(dir.Path(out)).samples, tones) << out;
    }
    // A source folder with no sound files gets no folder in the mirror.
    EXPECT_FALSE(fs::exists(dir.Path("out/empty")));

    // An output folder inside the folder converted is not walked.
    fs::create_directory(dir.Path("music/done"));
    dir.Write("music/done/earlier.wav", test::SimpleWav(2, 44100, 16, tones));
    const ToolRun inside = Kuv(dir, std::string("convert -r -j ") + jobs + " -d music/done music");
    // "converted 3" shows that music/done/earlier.wav was not walked. Had it been, a fourth file
    // would have been converted, into music/done/done.
    EXPECT_NE(inside.err.find("converted 3, failed 0"), std::string::npos) << inside.err;
    EXPECT_FALSE(fs::exists(dir.Path("music/done/done/earlier.kuv")));
    // Removed, so the next step walks the same tree as before.
    fs::remove_all(dir.Path("music/done"));

    // Two files that would become one output are both refused by name; the
    // others are converted.
    dir.Write("music/live/b.wav", test::SimpleWav(2, 44100, 16, tones));
    const ToolRun twice = Kuv(dir, std::string("convert -r -j ") + jobs + " -d again music");
    EXPECT_EQ(twice.status, 1);
    // Position 0 puts both refusals before any per-file line: they are found before any work
    // starts.
    EXPECT_EQ(twice.err.find("music/live/b.aif: refused: it and music/live/b.wav would both "
                             "become again/live/b.kuv\nmusic/live/b.wav: refused: it and "
                             "music/live/b.aif would both become again/live/b.kuv\n"),
              0u)
        << twice.err;
    // a.wav and c.kuv are still converted, the colliding pair fails, and the two other files are
    // skipped.
    EXPECT_NE(twice.err.find("converted 2, failed 2, skipped 2"), std::string::npos) << twice.err;
    EXPECT_FALSE(fs::exists(dir.Path("again/live/b.kuv")));
  }
}

// A.kuv holds blocks of 4412, 4412 and 176 frames. Cut short after its
// first block, or caught while written after its second, it shows what it
// holds and fails; converted, what it holds is kept and it fails.
TEST(KuvToolTest, IncompleteKuvFilesAreCalledIncomplete) {
  test::TempDir dir;
  dir.Write("a.wav", Song());
  ASSERT_EQ(Kuv(dir, "convert a.wav").status, 0);
  const Bytes kuv = test::ReadFileBytes(dir.Path("a.kuv"));
  SoundInfo finished;
  finished.FilePath = dir.Path("a.kuv").string();
  std::vector<std::int32_t> starts;  // of each block, and the table's
  ASSERT_EQ(ReadHeader(&finished), 0);
  // `starts` holds each block's starting offset and then the table's, so starts[b + 1] is where
  // block b ends.
  ASSERT_EQ(ReadKUVBlockTable(&finished, 4, &starts), 0);
  const auto blockEnd = [&](int block) { return std::size_t(starts[std::size_t(block) + 1]); };
  // The whole first block plus 30 bytes of the second.
  Bytes cut(kuv.begin(), kuv.begin() + std::ptrdiff_t(blockEnd(0) + 30));
  dir.Write("cut.kuv", cut);
  // Two whole blocks plus 7 bytes of the third.
  Bytes writing(kuv.begin(), kuv.begin() + std::ptrdiff_t(blockEnd(1) + 7));
  StoreBE32(&writing[4], 46);  // the header as the writer starts it
  StoreBE32(&writing[22], 0);
  StoreBE32(&writing[42], 8);
  StoreBE32(&writing[46], 0);
  dir.Write("writing.kuv", writing);

  // cut.kuv keeps the finished header, so its message adds "of 9000 announced". writing.kuv's
  // rewritten header brings no such total.
  const struct {
    const char* file;
    int frames;
    const char* said;
  } cases[] = {
      {"cut", 4412,
       "cut.kuv: incomplete (still being written, or cut short): 4412 frames in "
       "whole blocks (0.10 Sec) of 9000 announced\n"},
      {"writing", 8824,
       "writing.kuv: incomplete (still being written, or cut short): 8824 "
       "frames in whole blocks (0.20 Sec)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string kuvName = std::string(c.file) + ".kuv";
    const ToolRun test = Kuv(dir, "test " + kuvName);
    EXPECT_EQ(test.status, 1);
    EXPECT_EQ(test.err, c.said);
    const ToolRun info = Kuv(dir, "info " + kuvName);
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.out.find("kuv, " + std::to_string(c.frames) + " frames"), std::string::npos)
        << info.out;
    EXPECT_EQ(info.err, c.said);
    const ToolRun convert = Kuv(dir, "convert " + kuvName);
    EXPECT_EQ(convert.status, 1);
    // After reporting, convert still writes the whole blocks to a .wav named after the input's
    // base name, and fails.
    EXPECT_EQ(convert.err, kuvName +
                               ": Incomplete: still being written, or cut short (error "
                               "681)\n" +
                               kuvName + ": its whole blocks, " +
                               (c.frames == 4412 ? "0.10" : "0.20") + " Sec, kept in " + c.file +
                               ".wav\n");
    const Bytes wav = test::ReadFileBytes(dir.Path(std::string(c.file) + ".wav"));
    const Bytes song = Song();
    // A 44-byte header plus 4 bytes per frame: 4412 frames make 17692 bytes.
    ASSERT_EQ(wav.size(), 44u + 4u * c.frames);
    // The kept samples must equal the song's opening frames, the bytes after its 44-byte header.
    EXPECT_TRUE(std::equal(wav.begin() + 44, wav.end(), song.begin() + 44));
  }
}

// Ctrl-C ends the file converting after its block; the files after it do
// not start, even those that several jobs would have started.
TEST(KuvToolTest, ConvertStartsNoNewFileAfterCtrlC) {
  test::TempDir dir;
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) dir.Write(name, Song());
  // The "interrupt" fault of the tool built with faults stands in for Ctrl-C during the first
  // file.
  const ToolRun run = test::KuvWithFault(dir, "interrupt", "convert -j 1 a.wav b.wav c.wav");
  // 130 is 128 + SIGINT (2).
  EXPECT_EQ(run.status, 130);
  EXPECT_NE(run.err.find("a.wav"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("b.wav"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("c.wav"), std::string::npos) << run.err;
  // Even a.kuv, the file interrupted part way, must not exist.
  for (const char* name : {"a.kuv", "b.kuv", "c.kuv"}) {
    EXPECT_FALSE(std::filesystem::exists(dir.Path(name))) << name;
  }
}

// Each block is decoded again as it is written, so a coder fault is found
// and said; --no-verify skips that decode and trusts the coder.
TEST(KuvToolTest, NoVerifyWritesWithoutTheVerifyingDecode) {
  // Under the "coder" fault, the default run decodes each block again, finds it wrong and fails.
  // --no-verify writes the same bytes and succeeds.
  const struct {
    const char* options;
    int status;
    bool damageSaid;
  } cases[] = {{"", 1, true}, {"--no-verify ", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    test::TempDir dir;
    dir.Write("a.wav", Song());
    const ToolRun run =
        test::KuvWithFault(dir, "coder", std::string("convert ") + c.options + "a.wav");
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.find("damaged") != std::string::npos, c.damageSaid) << run.err;
    // Either way the file holds the coder's output, which reading finds wrong.
    EXPECT_EQ(Kuv(dir, "test a.kuv").status, 1);
  }
}

// A song whose header carries tags, one of them longer than a KUV file's
// tags can take.
Bytes TaggedSong(const std::string& comment) {
  const auto info = [](const char* id, const std::string& text) {
    // Each tag's text is stored followed by a NUL byte.
    return test::RiffChunk(id, test::Cat({Bytes(text.begin(), text.end()), Bytes{0}}));
  };
  return test::RiffWave(test::Cat(
      {test::FmtChunk(1, 2, 44100, 16),
       test::InfoList(test::Cat({info("INAM", "Caf\xe9 \"live\""), info("ICMT", comment),
                                 info("IXYZ", "a\x1b[2Jb")})),
       test::RiffChunk("data", test::Tones16(9000, 2))}));
}

TEST(KuvToolTest, InfoShowsTheTagsAndTheChannelMask) {
  test::TempDir dir;
  dir.Write("tagged.wav", TaggedSong("two\nlines"));
  const std::uint32_t mask = 0x3F;
  // 900 frames of six 16-bit channels, 12 bytes each. With the extensible format's 68-byte header
  // this gives the 10868 bytes printed.
  dir.Write("six.wav", test::RiffWave(test::Cat({test::ExtensibleFmtChunk(6, 8000, 16, 16, mask),
                                                 test::RiffChunk("data", Bytes(12 * 900, 0))})));
  const ToolRun run = Kuv(dir, "info tagged.wav six.wav");
  EXPECT_EQ(run.status, 0);
  // Control characters of a hostile file are not sent to the terminal.
  EXPECT_NE(run.out.find("bytes=36110\ntitle (INAM): Caf\xe9 \"live\"\ncomment (ICMT): two?lines\n"
                         "IXYZ: a?[2Jb\n\nsix\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("bytes=10868\nchannel mask 0x0000003F\n"), std::string::npos) << run.out;
  // JSON takes UTF-8 as it is and any other byte as Latin-1.
  const ToolRun json = Kuv(dir, "info --json tagged.wav six.wav");
  EXPECT_NE(json.out.find("\"bytes\": 36110, \"channel_mask\": null, \"tags\": [{\"id\": \"INAM\", "
                          "\"text\": \"Caf\\u00e9 \\\"live\\\"\"}, {\"id\": \"ICMT\", \"text\": "
                          "\"two\\u000alines\"}, {\"id\": \"IXYZ\", \"text\": \"a\\u001b[2Jb\"}]}\n"),
            std::string::npos)
      << json.out;
  // 63 is the 0x3F mask as a JSON number.
  EXPECT_NE(json.out.find("\"channel_mask\": 63, \"tags\": []}\n"), std::string::npos) << json.out;
}

TEST(KuvToolTest, NoTagsAndNoChecksumGiveThePlainFormatAndALongTagIsSaid) {
  test::TempDir dir;
  dir.Write("tagged.wav", TaggedSong(std::string(70000, 'c')));
  const std::string plain = dir.Write("plain.wav", Song());
  // The plain-format conversion of an untagged song with the same samples is the reference.
  ASSERT_EQ(test::ConvertPlain(plain, dir.Path("plain.kuv")).err, 0);
  const ToolRun bare = Kuv(dir, "convert --no-tags --no-checksum -o bare.kuv tagged.wav");
  EXPECT_EQ(bare.status, 0);
  // With --no-tags nothing is reported as left out, not even the oversized tag.
  EXPECT_EQ(bare.err.find("left out"), std::string::npos) << bare.err;
  // Dropping the tags and the checksum must leave exactly the plain-format file.
  EXPECT_EQ(test::ReadFileBytes(dir.Path("bare.kuv")), test::ReadFileBytes(dir.Path("plain.kuv")));

  const ToolRun kept = Kuv(dir, "convert -o kept.kuv tagged.wav");
  EXPECT_EQ(kept.status, 0);
  // The first line is the warning about the dropped tag; the rest of the output must begin with
  // the usual per-file line.
  const std::string said = kept.err.substr(0, kept.err.find('\n') + 1);
  EXPECT_EQ(said,
            "tagged.wav: tag ICMT of 70000 bytes left out: a KUV file's tags take at most 65535 "
            "bytes in all\n");
  // rfind(x, 0) == 0 is a starts-with test.
  EXPECT_EQ(kept.err.substr(said.size()).rfind("tagged.wav -> kept.kuv ", 0), 0u) << kept.err;
  const auto r = test::ReadStream(dir.Path("kept.kuv"));
  // Only the oversized ICMT is dropped, and the other two tags keep their order.
  ASSERT_EQ(r.info.Tags.size(), 2u);
  EXPECT_EQ(r.info.Tags[0].id, "INAM");
  EXPECT_EQ(r.info.Tags[1].id, "IXYZ");
}

}  // namespace
}  // namespace vz
