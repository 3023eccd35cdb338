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

namespace vz::cli {
namespace {

struct Options {
  std::string output, dir;
  bool replace = false;
  bool checksums = true;
  std::int16_t precision = 16;
  CoderBlockSettings coder;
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

bool ParseEffort(const char* name, CoderBlockSettings* coder) {
  for (const EffortName& e : kEffortNames) {
    if (!std::strcmp(name, e.name)) {
      coder->effort = e.coder.effort;
      coder->smallest = e.coder.smallest;
      return true;
    }
  }
  return false;
}

// Returns false, having said why, on a usage error.
bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if ((arg == "-o" || arg == "-d" || arg == "-p" || arg == "--precision" || arg == "-e" ||
         arg == "--effort") &&
        !hasValue) {
      std::fprintf(stderr, "kuv convert: %s needs a value\n", arg.c_str());
      return false;
    }
    if (arg == "-o") {
      o->output = argv[++i];
    } else if (arg == "-d") {
      o->dir = argv[++i];
    } else if (arg == "-p" || arg == "--precision") {
      char* end = nullptr;
      const long bits = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || bits < 2 || bits > 16) {
        std::fprintf(stderr, "kuv convert: precision must be 2 to 16 bits\n");
        return false;
      }
      o->precision = static_cast<std::int16_t>(bits);
    } else if (arg == "-e" || arg == "--effort") {
      if (!ParseEffort(argv[++i], &o->coder)) {
        std::fprintf(stderr,
                     "kuv convert: effort is fastest, fast, default, small, smallest, H, M or S\n");
        return false;
      }
    } else if (arg == "--no-checksum") {
      o->checksums = false;
    } else if (arg == "--no-verify") {
      o->coder.verify = false;
    } else if (arg == "-f" || arg == "--force") {
      o->replace = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "kuv convert: unknown option %s (try 'kuv --help')\n", arg.c_str());
      return false;
    } else {
      o->files.push_back(arg);
    }
  }
  if (o->files.empty()) {
    std::fprintf(stderr, "kuv convert: no file given (try 'kuv --help')\n");
    return false;
  }
  if (!o->output.empty() && o->files.size() > 1) {
    std::fprintf(stderr, "kuv convert: -o names the output of a single file\n");
    return false;
  }
  return true;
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
  request.coder = o.coder;
  ConversionResult result;
  {
    Progress progress(file);
    result = ConvertFile(request, &progress);
  }
  if (result.aborted) {
    std::error_code ignored;
    std::filesystem::remove(result.outputPath, ignored);
    std::fprintf(stderr, "%s: interrupted; removed the unfinished %s\n", file.c_str(),
                 result.outputPath.c_str());
    return Outcome::kInterrupted;
  }
  if (result.numbered && !result.replaced) {
    std::fprintf(stderr, "%s: %s exists; wrote %s\n", file.c_str(), result.wantedPath.c_str(),
                 result.outputPath.c_str());
  }
  if (result.err) {
    ReportFileError(file.c_str(), result.err);
    return Outcome::kFailed;
  }
  const double ratio = result.inputBytes > 0 ? 100.0 * result.outputBytes / result.inputBytes : 0;
  std::printf("%s -> %s  %.1f%%\n", file.c_str(), result.outputPath.c_str(), ratio);
  return Outcome::kConverted;
}

}  // namespace

int RunConvert(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;
  CatchInterrupts();
  int converted = 0, failed = 0;
  for (const std::string& file : options.files) {
    const Outcome outcome = ConvertOne(options, file);
    if (outcome == Outcome::kInterrupted) return 130;  // as a shell reports SIGINT
    (outcome == Outcome::kConverted ? converted : failed) += 1;
  }
  if (options.files.size() > 1) std::printf("converted %d, failed %d\n", converted, failed);
  return failed ? 1 : 0;
}

}  // namespace vz::cli
