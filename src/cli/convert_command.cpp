// Option parsing, progress and the summary of `kuv convert`.
#include "cli/convert_command.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/report_printer.h"
#include "engine/conversion.h"
#include "platform/preferences.h"
#include "platform/run_flags.h"
#include "sound/stream_text.h"

namespace vz::cli {
namespace {

struct Options {
  std::string output, dir;
  bool replace = false;
  bool checksums = true;
  std::int16_t precision = 16;
  std::string effort = "default";
  bool noVerify = false;
  std::vector<std::string> files;
};

// In order of speed, fastest first; each makes smaller files than the one
// before it, except that fast is also a little smaller than default. The
// window's S slider positions keep their labels.
struct EffortName {
  const char* name;
  CoderBlockSettings coder;
};
const EffortName kEffortNames[] = {
    {"fastest", {EffortForSPosition(2)}},  {"fast", {EffortForSPosition(1)}},
    {"default", {kStartingEffort}},        {"small", {EffortForSPosition(3)}},
    {"smallest", {kStartingEffort, true}}, {"M", {EffortForSPosition(2)}},
    {"H", {EffortForSPosition(1)}},        {"S", {EffortForSPosition(3)}},
};

CoderBlockSettings EffortSettings(const std::string& name) {
  for (const EffortName& e : kEffortNames) {
    if (name == e.name) return e.coder;
  }
  return {};
}

// Percent done and speed as a multiple of real time, on a terminal only.
class Progress : public ConversionObserver {
 public:
  explicit Progress(const std::string& name) : name_(name), shown_(isatty(STDERR_FILENO)) {}
  ~Progress() override {
    if (drawn_) std::fprintf(stderr, "\r\033[K");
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
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_;
};

// Ctrl-C ends the conversion after its current block, as Abort Conversion
// does in the window; the tool then removes the unfinished output.
extern "C" void StopConverting(int) {
  gCancelComp.store(1, std::memory_order_relaxed);
}

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = StopConverting;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

enum class Outcome { kConverted, kFailed, kInterrupted };

Outcome ConvertOne(const Options& o, const std::string& file) {
  ConversionRequest request;
  request.input = file;
  request.output = o.output;
  request.outputDir = o.dir;
  request.replaceExisting = o.replace;
  request.precisionBits = o.precision;
  request.blockChecksums = o.checksums;
  request.cancel = &gCancelComp;
  request.writeAside = true;
  request.coder = EffortSettings(o.effort);
  request.coder.verify = !o.noVerify;
  ConversionResult result;
  {
    Progress progress(file);
    result = ConvertFile(request, &progress);
  }
  if (result.aborted) {
    std::fprintf(stderr, "%s: interrupted; nothing written\n", file.c_str());
    return Outcome::kInterrupted;
  }
  if (result.err) {
    const std::string& at = result.outputAtFault ? result.wantedPath : file;
    if (result.err == kOutputExists) {
      std::fprintf(stderr, "%s: exists; -f replaces it\n", at.c_str());
    } else if (result.err == kUnsupportedFileType && result.outputAtFault) {
      std::fprintf(stderr, "%s: kuv writes .kuv and .wav files (error %d)\n", at.c_str(),
                   result.err);
    } else {
      ReportFileError(at.c_str(), result.err);
    }
    if (result.damagedBlocks > 0) {
      std::fprintf(stderr, "%s: %d damaged blocks, the first at %s; %s kept\n", file.c_str(),
                   result.damagedBlocks,
                   TimeToHMS(static_cast<float>(result.firstDamageSeconds)).c_str(),
                   result.outputPath.c_str());
    }
    return Outcome::kFailed;
  }
  const double ratio = result.inputBytes > 0 ? 100.0 * result.outputBytes / result.inputBytes : 0;
  std::fprintf(stderr, "%s -> %s  %.1f%%\n", file.c_str(), result.outputPath.c_str(), ratio);
  return Outcome::kConverted;
}

int RunConvert(const Options& options) {
  if (!options.output.empty() && options.files.size() > 1) {
    std::fprintf(stderr, "kuv convert: -o names the output of a single file, not of %zu\n",
                 options.files.size());
    return kExitUsage;
  }
  CatchInterrupts();
  int converted = 0, failed = 0;
  for (const std::string& file : options.files) {
    const Outcome outcome = ConvertOne(options, file);
    if (outcome == Outcome::kInterrupted) return 130;  // as a shell reports SIGINT
    (outcome == Outcome::kConverted ? converted : failed) += 1;
  }
  if (options.files.size() > 1)
    std::fprintf(stderr, "converted %d, failed %d\n", converted, failed);
  return failed ? kExitFailed : 0;
}

}  // namespace

Command AddConvertCommand(CLI::App* tool) {
  auto o = std::make_shared<Options>();
  CLI::App* cmd = tool->add_subcommand("convert", "WAV or AIFF to KUV, KUV to WAV");
  std::vector<std::string> efforts;
  for (const EffortName& e : kEffortNames) efforts.push_back(e.name);
  cmd->add_option("-o,--output", o->output,
                  "output of a single file; its extension's first letter (K, W) chooses the type");
  cmd->add_option("-d,--dir", o->dir, "put outputs in DIR (default: beside each input)");
  cmd->add_option("-p,--precision", o->precision, "keep N bits per sample (default 16: lossless)")
      ->check(CLI::Range(2, 16));
  cmd->add_option("-e,--effort", o->effort,
                  "fastest, fast, default, small or smallest: from the quickest to the smallest "
                  "output (fast is also a little smaller than default); H, M and S, the window's "
                  "settings, are fast, fastest and small")
      ->check(CLI::IsMember(efforts));
  cmd->add_flag("-f,--force", o->replace,
                "replace an existing output file, once the new one is complete (without it "
                "an existing output is refused)");
  cmd->add_flag("--no-verify", o->noVerify, "do not decode each block again to check it");
  cmd->add_flag(
      "--no-checksum", [o](std::int64_t) { o->checksums = false; },
      "write the plain format, without a checksum in each block");
  cmd->add_option("FILE", o->files, "sound files")->required();
  return {cmd, [o] { return RunConvert(*o); }};
}

}  // namespace vz::cli
