// Decoding without writing: a file passes when every block decodes cleanly
// and matches its checksum, the frames add up to the header's count, and the
// block table points at the blocks that were read.
#include "cli/test_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/report_printer.h"
#include "codec/kuv_container.h"
#include "platform/helper_thread.h"
#include "sound/dispatch.h"
#include "sound/stream_text.h"

namespace vz::cli {
namespace {

std::string TimeAt(const SoundInfo& s, std::int32_t frame) {
  return TimeToHMS(static_cast<float>(frame / s.FramesPerSecond));
}

// Each damaged block by the time it starts; false when any was found.
bool TestOne(const char* path) {
  SoundInfo s;
  s.FilePath = path;
  OSErr err = ReadHeader(&s);
  if (!err && s.FileType != kTypeKUV) {
    std::fprintf(stderr, "%s: not a KUV file\n", path);
    return false;
  }
  if (err) {
    ReportFileError(path, err);
    return false;
  }
  const std::int32_t announced = s.AnnouncedFrames;
  std::vector<std::int32_t> ends = {s.FilePos};
  // Decoding is all the work: blocks are read ahead and decoded on a second
  // core as well.
  s.Coder.threads = CoderThreadsForOneStream();
  while (s.FramesRemaining != 0) {
    const std::int32_t start = s.FramesDone;
    const std::int32_t damagedBefore = s.DamagedBlocks;
    err = ReadBlock(&s);
    if (err) {
      std::fprintf(stderr, "%s: block at %s cannot be read; the rest is lost\n", path,
                   TimeAt(s, start).c_str());
      ReportFileError(path, err);
      return false;
    }
    if (s.DamagedBlocks > damagedBefore) {
      std::fprintf(stderr, "%s: damaged block at %s\n", path, TimeAt(s, start).c_str());
    }
    ends.push_back(s.FilePos);
  }
  bool ok = s.DamagedBlocks == 0;
  const auto blocks = static_cast<std::int32_t>(ends.size()) - 1;
  if (s.Incomplete) {
    ReportIncomplete(path, s);
    if (s.DamagedBlocks > 0) {
      std::fprintf(stderr, "%s: DAMAGED, %d of %d blocks\n", path, s.DamagedBlocks, blocks);
    }
    return false;
  }
  if (s.FramesDone != announced) {
    std::fprintf(stderr, "%s: %d frames decoded of %d announced\n", path, s.FramesDone, announced);
    ok = false;
  }
  std::vector<std::int32_t> table;
  // A file without blocks has no table either.
  if (blocks > 0 && (ReadKUVBlockTable(&s, blocks + 1, &table) != kNoErr || table != ends)) {
    std::fprintf(stderr, "%s: the block table does not match the blocks\n", path);
    ok = false;
  }
  if (!ok) {
    std::fprintf(stderr, "%s: DAMAGED, %d of %d blocks\n", path, s.DamagedBlocks, blocks);
  } else if (s.CheckedBlocks == blocks) {
    std::fprintf(stderr, "%s: ok, %d frames, every block's checksum matches\n", path, s.FramesDone);
  } else {
    std::fprintf(stderr, "%s: ok, %d frames, decoded (%d of %d blocks carry a checksum)\n", path,
                 s.FramesDone, s.CheckedBlocks, blocks);
  }
  return ok;
}

}  // namespace

Command AddTestCommand(CLI::App* tool) {
  auto files = std::make_shared<std::vector<std::string>>();
  CLI::App* cmd = tool->add_subcommand(
      "test", "decode every block of KUV files, check their checksums, report damage");
  cmd->add_option("FILE", *files, "KUV files")->required();
  return {cmd, [files] {
            int failed = 0;
            for (const std::string& file : *files) failed += TestOne(file.c_str()) ? 0 : 1;
            return failed ? kExitFailed : 0;
          }};
}

}  // namespace vz::cli
