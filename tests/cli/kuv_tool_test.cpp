// The `kuv` tool as a user runs it: output, exit status, files made.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/conversion_helpers.h"
#include "support/signals.h"

namespace vz {
namespace {

using test::Bytes;

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun Kuv(const test::TempDir& dir, const std::string& args) {
  const std::string errPath = dir.Path("stderr.txt").string();
  const std::string command =
      "cd '" + dir.Path("").string() + "' && " VEZAZI_KUV_TOOL " " + args + " 2>'" + errPath + "'";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, n);
  run.status = WEXITSTATUS(pclose(pipe));
  const Bytes err = test::ReadFileBytes(errPath);
  run.err.assign(err.begin(), err.end());
  return run;
}

Bytes Song() {
  return test::SimpleWav(2, 44100, 16, test::Tones16(9000, 2));
}

TEST(KuvToolTest, HelpAndVersion) {
  test::TempDir dir;
  const ToolRun help = Kuv(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("convert FILE"), std::string::npos);
  EXPECT_EQ(Kuv(dir, "--version").status, 0);
  EXPECT_EQ(Kuv(dir, "frobnicate").status, 2);
  EXPECT_EQ(Kuv(dir, "convert -p 1 x.wav").status, 2);
}

TEST(KuvToolTest, InfoPrintsThePanelLinesAndGoesOnAfterAFailure) {
  test::TempDir dir;
  dir.Write("take.one.wav", Song());
  dir.Write("junk.wav", Bytes(120, 'j'));
  const ToolRun run = Kuv(dir, "info junk.wav take.one.wav");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "take.one\n16 bit 44.1 KHz Stereo\n0.20 Sec, 36.0 KB\nwav, 9000 frames\n");
  EXPECT_EQ(run.err, "junk.wav: Sorry, error # 673 occurred. Unknown file type\n");
}

TEST(KuvToolTest, ConvertNeverOverwritesUnlessForced) {
  test::TempDir dir;
  dir.Write("song.wav", Song());
  EXPECT_EQ(Kuv(dir, "convert song.wav").status, 0);
  const ToolRun again = Kuv(dir, "convert song.wav");
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.err.find("song.kuv exists; wrote song1.kuv"), std::string::npos);
  dir.Write("song.kuv", Bytes(10, 'x'));
  EXPECT_EQ(Kuv(dir, "convert -f song.wav").status, 0);
  EXPECT_GT(std::filesystem::file_size(dir.Path("song.kuv")), 10u);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("song2.kuv")));
}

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
  EXPECT_EQ(Kuv(dir, "convert -e best song.wav").status, 2);
  EXPECT_EQ(Kuv(dir, "test tool.kuv").status, 0);  // the smallest records read as any others
}

TEST(KuvToolTest, SeveralFilesEndWithASummaryAndTestFindsDamage) {
  test::TempDir dir;
  dir.Write("a.wav", Song());
  dir.Write("b.wav", Bytes(150, 'b'));
  const ToolRun run = Kuv(dir, "convert a.wav b.wav");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("converted 1, failed 1"), std::string::npos);

  EXPECT_EQ(Kuv(dir, "test a.kuv").status, 0);
  EXPECT_EQ(Kuv(dir, "convert -o back.wav a.kuv").status, 0);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("back.wav")), Song());

  Bytes kuv = test::ReadFileBytes(dir.Path("a.kuv"));
  kuv.resize(kuv.size() / 2);
  dir.Write("cut.kuv", kuv);
  const ToolRun cut = Kuv(dir, "test cut.kuv");
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("End of File"), std::string::npos);
}

}  // namespace
}  // namespace vz
