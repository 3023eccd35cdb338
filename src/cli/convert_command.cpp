// Option parsing, progress and the summary of `kuv convert`.
#include "cli/convert_command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/convert_inputs.h"
#include "cli/in_order.h"
#include "cli/report_printer.h"
#include "cli/stop_signals.h"
#include "cli/time_option.h"
#include "codec/named_efforts.h"
#include "engine/conversion.h"
#include "platform/run_flags.h"
#include "sound/stream_text.h"

namespace vz::cli {
namespace {

struct Options {
  std::string output, dir;
  bool replace = false;
  bool checksums = true;
  bool tags = true;
  std::int16_t precision = 16;
  std::string effort = "default";
  bool noVerify = false;
  bool recursive = false;
  double startSeconds = 0;
  double endSeconds = -1;
  int jobs = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
  std::vector<std::string> files;
};

// Each conversion holds a few hundred kilobytes; this many at once stay
// well inside the tool's memory budget.
constexpr int kMaxJobs = 16;

CoderBlockSettings EffortSettings(const std::string& name) {
  for (const NamedEffort& e : NamedEfforts()) {
    if (name == e.name) return e.coder;
  }
  return {};
}

// Percent done and speed as a multiple of real time, on a terminal and
// while one file converts at a time. Output names are claimed in the order
// of the files, as they would be one at a time.
class FileObserver : public ConversionObserver {
 public:
  FileObserver(const std::string& name, bool showProgress, NameClaims* names, std::size_t index)
      : name_(name), shown_(showProgress && isatty(STDERR_FILENO)), names_(names), index_(index) {}
  ~FileObserver() override {
    if (drawn_) std::fprintf(stderr, "\r\033[K");
  }
  OSErr ConfirmOutput(std::string* path, bool*) override {
    names_->Claim(index_, *path);
    return kNoErr;
  }
  void BlockWritten(const SoundInfo& in, const SoundInfo&) override {
    if (!shown_ || in.FramesInSound <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double sound = in.FramesDone / in.FramesPerSecond;
    std::fprintf(stderr, "\r\033[K%s: %3d%%  %.0fx real time", name_.c_str(),
                 static_cast<int>(100.0 * in.FramesDone / in.FramesInSound),
                 elapsed > 0 ? sound / elapsed : 0.0);
    drawn_ = true;
  }

 private:
  std::string name_;
  bool shown_;
  NameClaims* names_;
  std::size_t index_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_;
};

// A stop signal ends each conversion after its current block, as Abort
// Conversion does in the window, and no file starts after it; the
// unfinished outputs are dropped.
void StopConverting(int) {
  RaiseFlag(gCancelComp);
}

enum class Outcome { kConverted, kFailed, kInterrupted };

// How one file is converted beside the others.
struct FileTurn {
  std::size_t index;
  int threads;        // for its conversion alone
  bool showProgress;  // it is the only one running
  NameClaims* names;
};

// What one file's conversion shows: its lines, printed in turn.
struct FileReport {
  Outcome outcome = Outcome::kFailed;
  std::string lines;
};

// What every file's conversion is asked for.
ConversionRequest BaseRequest(const Options& o) {
  ConversionRequest request;
  request.output = o.output;
  request.outputDir = o.dir;
  request.replaceExisting = o.replace;
  request.precisionBits = o.precision;
  request.blockChecksums = o.checksums;
  request.tags = o.tags;
  request.cancel = &gCancelComp;
  request.writeAside = true;
  request.coder = EffortSettings(o.effort);
  request.startSeconds = o.startSeconds;
  request.endSeconds = o.endSeconds;
  request.coder.verify = !o.noVerify;
  return request;
}

Outcome ConvertOne(const ConversionRequest& base, const ConvertInput& input, const FileTurn& turn) {
  const std::string& file = input.path;
  ConversionRequest request = RequestFor(base, input);
  request.threads = turn.threads;
  ConversionResult result;
  {
    FileObserver observer(file, turn.showProgress, turn.names, turn.index);
    result = ConvertFile(request, &observer);
    turn.names->Finish(turn.index);
  }
  if (result.aborted) {
    PrintLine("%s: interrupted; nothing written\n", file.c_str());
    return Outcome::kInterrupted;
  }
  for (const SoundTag& tag : result.tagsLeftOut) {
    PrintLine("%s: %s\n", file.c_str(), TagLeftOutText(tag).c_str());
  }
  if (result.err) {
    const std::string& at = result.FileAtFault(file);
    if (result.err == kOutputExists) {
      PrintLine("%s: exists; -f replaces it\n", at.c_str());
    } else {
      ReportFileError(at, result.err, result.cause);
    }
    if (result.err == kIncompleteFile && !result.outputPath.empty()) {
      PrintLine("%s: its whole blocks, %s Sec, kept in %s\n", file.c_str(),
                TimeToHMS(static_cast<float>(result.seconds)).c_str(), result.outputPath.c_str());
    }
    if (result.damagedBlocks > 0) {
      PrintLine("%s: %s; %s kept\n", file.c_str(),
                DamageText(result.damagedBlocks, result.firstDamageSeconds).c_str(),
                result.outputPath.c_str());
    }
    return Outcome::kFailed;
  }
  const double ratio = result.inputBytes > 0 ? 100.0 * result.outputBytes / result.inputBytes : 0;
  PrintLine("%s -> %s  %.1f%%\n", file.c_str(), result.outputPath.c_str(), ratio);
  return Outcome::kConverted;
}

// The counts of the summary line.
struct Tally {
  int converted = 0, failed = 0, skipped = 0;
  bool interrupted = false;
};

// Several files convert at once, but the user sees them as if one at a
// time: their lines in order, and none started after an interruption. A
// file that finished beside an interrupted one is still reported.
void ConvertInTurn(const Options& options, const std::vector<ConvertInput>& files, Tally* tally) {
  const std::size_t count = files.size();
  // Fewer files than jobs: each file's conversion may use the spare ones.
  const int jobs = std::min(options.jobs, kMaxJobs);
  const int jobsAtOnce = static_cast<int>(std::min<std::size_t>(jobs, count));
  const int threadsPerFile = jobs / std::max(jobsAtOnce, 1);
  const ConversionRequest base = BaseRequest(options);
  std::vector<FileReport> reports(count);
  NameClaims names(count);
  RunInOrder(
      count, jobsAtOnce,
      [&](std::size_t i) {
        FileReport& report = reports[i];
        if (gCancelComp.load(std::memory_order_relaxed)) {
          report.outcome = Outcome::kInterrupted;
          names.Finish(i);
          return;
        }
        const CollectReports collect(&report.lines);
        report.outcome = ConvertOne(base, files[i], {i, threadsPerFile, jobsAtOnce == 1, &names});
      },
      [&](std::size_t i) {
        std::fputs(reports[i].lines.c_str(), stderr);
        if (reports[i].outcome == Outcome::kInterrupted) tally->interrupted = true;
        if (reports[i].outcome == Outcome::kConverted) ++tally->converted;
        if (reports[i].outcome == Outcome::kFailed) ++tally->failed;
      });
}

int RunConvert(const Options& options) {
  const std::size_t named = options.files.size();
  if (!options.output.empty() && (named > 1 || options.recursive)) {
    std::fprintf(stderr, "kuv convert: -o names the output of a single file, not of %s\n",
                 options.recursive ? "a folder's" : std::to_string(named).c_str());
    return kExitUsage;
  }
  CatchStopSignals(StopConverting);
  // Everything that cannot be converted is said before any work starts.
  ConvertInputs inputs = GatherInputs(options.files, options.recursive, options.dir);
  Tally tally;
  tally.failed = inputs.failed + RefuseSharedOutputs(BaseRequest(options), &inputs.files);
  tally.skipped = inputs.skipped;
  ConvertInTurn(options, inputs.files, &tally);
  if (!tally.interrupted && (named > 1 || options.recursive)) {
    std::fprintf(stderr, "converted %d, failed %d", tally.converted, tally.failed);
    if (tally.skipped) std::fprintf(stderr, ", skipped %d (not WAV, AIFF or KUV)", tally.skipped);
    std::fprintf(stderr, "\n");
  }
  // A signal that came as the last file was being named still ends the
  // run as interrupted.
  return ExitStatusAfterSignals(tally.failed ? kExitFailed : 0);
}

}  // namespace

Command AddConvertCommand(CLI::App* tool) {
  auto o = std::make_shared<Options>();
  CLI::App* cmd = tool->add_subcommand("convert", "WAV or AIFF to KUV, KUV to WAV");
  std::vector<std::string> efforts;
  for (const NamedEffort& e : NamedEfforts()) efforts.push_back(e.name);
  cmd->add_option("-o,--output", o->output,
                  "output of a single file; its extension's first letter (K, W) chooses the type");
  cmd->add_option("-d,--dir", o->dir, "put outputs in DIR (default: beside each input)");
  cmd->add_option("-p,--precision", o->precision, "keep N bits per sample (default 16: lossless)")
      ->check(CLI::Range(2, 16));
  cmd->add_option("-e,--effort", o->effort,
                  "fastest, fast, default, small or smallest: from the quickest to the smallest "
                  "output (fast and default cost about the same; fast is a little smaller); H, M "
                  "and S, the window's settings, are fast, fastest and small")
      ->check(CLI::IsMember(efforts));
  cmd->add_flag("-f,--force", o->replace,
                "replace an existing output file, once the new one is complete (without it "
                "an existing output is refused)");
  cmd->add_flag("--no-verify", o->noVerify, "do not decode each block again to check it");
  cmd->add_option("-j,--jobs", o->jobs,
                  "convert N files at once (default: the number of cores, at most 16); with at "
                  "most half as many files as N, each file's channels are coded or decoded on "
                  "two threads; outputs and lines are as one at a time")
      ->check(CLI::PositiveNumber);
  cmd->add_flag(
      "--no-checksum", [o](std::int64_t) { o->checksums = false; },
      "write the plain format, without a checksum in each block");
  cmd->add_flag(
      "--no-tags", [o](std::int64_t) { o->tags = false; },
      "leave the tags (title, artist, ...) and the speakers of the channels out of the output; "
      "with --no-checksum, a KUV output is the plain format byte for byte");
  cmd->add_flag("-r,--recursive", o->recursive,
                "convert the WAV, AIFF and KUV files in the folders named and the folders in "
                "them; with -d, outputs go to the same places under DIR");
  AddTimeOption(cmd, "-s,--start", &o->startSeconds,
                "convert from TIME on: seconds (95.5), m:ss or h:mm:ss; in a KUV file only the "
                "blocks from there are read");
  AddTimeOption(cmd, "--end", &o->endSeconds, "convert up to TIME (default: the end)");
  cmd->add_option("FILE", o->files, "sound files (folders with -r)")->required();
  return {cmd, [o] { return RunConvert(*o); }};
}

}  // namespace vz::cli
