// Option parsing, the terminal host and Ctrl-C handling of `kuv play`.
#include "cli/play_command.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cli/terminal_window.h"
#include "engine/file_queues.h"
#include "platform/audio_output.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "sound/errors.h"

namespace vz::cli {
namespace {

struct Options {
  bool loop = false;
  std::int16_t precision = 16;
  std::vector<std::string> files;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--loop") {
      o->loop = true;
    } else if (arg == "-p" || arg == "--precision") {
      char* end = nullptr;
      const long bits = i + 1 < argc ? std::strtol(argv[++i], &end, 10) : 0;
      if (!end || *end != '\0' || bits < 2 || bits > 16) {
        std::fprintf(stderr, "kuv play: precision must be 2 to 16 bits\n");
        return false;
      }
      o->precision = static_cast<std::int16_t>(bits);
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "kuv play: unknown option %s (try 'kuv --help')\n", arg.c_str());
      return false;
    } else {
      o->files.push_back(arg);
    }
  }
  if (o->files.empty()) {
    std::fprintf(stderr, "kuv play: no file given\n");
    return false;
  }
  return true;
}

std::atomic<long long> gLastInterruptMs{-1'000'000};

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // safe in a signal handler
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

// Ctrl-C stops the file playing; a second one within a second quits.
void OnInterrupt(int) {
  const long long now = MonotonicMs();
  if (now - gLastInterruptMs.exchange(now) < 1000) gQuit.store(1);
  gCancel.store(1);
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

}  // namespace

int RunPlay(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;
  if (!SoundOutputWorks()) return 1;
  gLoop.store(options.loop ? 1 : 0);
  cpref.kuvprec.store(options.precision);
  gDebug.store(0);

  auto window = std::make_shared<TerminalWindow>(isatty(STDERR_FILENO) != 0);
  std::atomic<int> failures{0};
  SetReportHandler([&](const std::string&, const std::string& text) {
    window->EndLine();
    std::string line = text;
    for (char& c : line) {
      if (c == '\n') c = ' ';
    }
    std::fprintf(stderr, "%s: %s\n", window->PlayingFile().c_str(), line.c_str());
    failures.fetch_add(1);
  });
  InstallWindowServices(window);
  std::signal(SIGINT, OnInterrupt);

  // As one drop of several files: each queues behind the others.
  TotalNumOfFiles.store(static_cast<std::int16_t>(options.files.size() > 1 ? 2 : 1));
  for (const std::string& file : options.files) {
    if (!EnQFile(file, 0, 0, 0)) {
      std::fprintf(stderr, "%s: the name is too long to play\n", file.c_str());
      failures.fetch_add(1);
    }
  }
  TotalNumOfFiles.store(0);
  window->RunUntilWorkersEnd();
  InstallWindowServices(nullptr);
  SetReportHandler(nullptr);
  return failures.load() ? 1 : 0;
}

}  // namespace vz::cli
