// Option parsing, the terminal host and Ctrl-C handling of `kuv play`.
#include "cli/play_command.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cli/report_printer.h"
#include "cli/stop_signals.h"
#include "cli/terminal_window.h"
#include "cli/time_option.h"
#include "engine/file_queues.h"
#include "platform/audio_output.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "sound/errors.h"

namespace vz::cli {
namespace {

struct Options {
  bool loop = false;
  int precision = 16;
  double startSeconds = 0;
  std::vector<std::string> files;
};

std::atomic<long long> gLastInterruptMs{-1'000'000};

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

// Ctrl-C stops the file playing; a second one within a second quits, as
// the other stop signals do at once.
void OnStopSignal(int signal) {
  const long long now = MonotonicMs();
  if (signal != SIGINT || now - gLastInterruptMs.exchange(now) < 1000) RaiseFlag(gQuit);
  RaiseFlag(gCancel);
}

// Opens the device once before playing, so a machine without sound output
// is told so plainly instead of once per file.
bool SoundOutputWorks() {
  const auto device = GetAudioOutput();
  const std::int16_t err = device->Open({2, 44100, 16}, 0, nullptr);
  if (err == 0) {
    device->Close();
    return true;
  }
  std::fprintf(stderr,
               "kuv play: no sound output device could be opened: %s\n"
               "Set SDL_AUDIODRIVER to choose one (pulseaudio, pipewire, alsa; dummy plays "
               "silently).\n",
               device->LastError().c_str());
  return false;
}

int Play(const Options& options) {
  // Before the sound output's threads start, which then leave the signals
  // to the thread that waits for them.
  CatchStopSignals(OnStopSignal);
  if (!SoundOutputWorks()) return kExitFailed;
  gLoop.store(options.loop ? 1 : 0);
  gPlayFromSeconds.store(options.startSeconds);
  cpref.kuvprec.store(static_cast<std::int16_t>(options.precision));
  gDebug.store(0);

  auto window = std::make_shared<TerminalWindow>(isatty(STDERR_FILENO) != 0);
  std::atomic<int> failures{0};
  SetReportHandler([&](const std::string&, const std::string& text) {
    window->EndLine();
    std::fprintf(stderr, "%s: %s\n", window->PlayingFile().c_str(), ReportLine(text).c_str());
    failures.fetch_add(1);
  });
  InstallWindowServices(window);

  // As one drop of several files: each queues behind the others.
  TotalNumOfFiles.store(static_cast<std::int16_t>(options.files.size() > 1 ? 2 : 1));
  for (const std::string& file : options.files) EnQFile(file, 0, 0, 0);
  TotalNumOfFiles.store(0);
  window->RunUntilWorkersEnd();
  InstallWindowServices(nullptr);
  SetReportHandler(nullptr);
  // Files stopped or left unplayed by a signal make the run an interrupted
  // one.
  return ExitStatusAfterSignals(failures.load() ? kExitFailed : 0);
}

}  // namespace

Command AddPlayCommand(CLI::App* tool) {
  auto options = std::make_shared<Options>();
  CLI::App* cmd = tool->add_subcommand(
      "play", "play files one after another (Ctrl-C: the next file; twice within a second: quit)");
  cmd->add_flag("--loop", options->loop, "play each file again until Ctrl-C");
  cmd->add_option("-p,--precision", options->precision, "hear BITS bits per sample (default 16)")
      ->option_text("BITS")
      ->check(CLI::Range(2, 16));
  AddTimeOption(cmd, "-s,--start", &options->startSeconds,
                "start each file at TIME: seconds (95.5), m:ss or h:mm:ss");
  cmd->add_option("FILE", options->files, "WAV, AIFF or KUV files")->required();
  return {cmd, [options] { return Play(*options); }};
}

}  // namespace vz::cli
