// What the workers cost in real time, through SDL's dummy audio driver (it
// takes samples at the sound's own rate and plays them nowhere):
//   - playing a KUV file, as processor time over the sound's length;
//   - a monitored conversion at each effort, which the device paces to real
//     time: how many times faster than real time the conversion itself runs.
// Usage: engine_bench [FILE.wav]   (default: the corpus's 12 s of music)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "codec/kuv_format.h"
#include "engine/conversion.h"
#include "engine/file_queues.h"
#include "platform/preferences.h"
#include "platform/run_flags.h"
#include "sound/dispatch.h"
#include "sound/stream_text.h"

namespace {

namespace fs = std::filesystem;

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double SoundSeconds(const std::string& path) {
  vz::SoundInfo s;
  s.FilePath = path;
  if (vz::ReadHeader(&s)) return 0;
  return s.FramesInSound / s.FramesPerSecond;
}

struct Cost {
  double wall, processor;
};

// Queues one file and waits for its worker, as the window would.
Cost RunWorker(const std::string& path, int convert) {
  const double processor = ProcessorSeconds();
  const auto start = std::chrono::steady_clock::now();
  vz::EnQFile(path, 0, 0, convert);
  while (!vz::WaitForWorkersToEnd(1000)) {
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {wall.count(), ProcessorSeconds() - processor};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string wav = argc > 1 ? argv[1] : VEZAZI_BENCH_DEFAULT_WAV;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  vz::InstallKUVFormat();
  vz::SetStartingPreferences();
  vz::goprompt = 0;
  vz::gDebug = 0;
  const fs::path dir = fs::temp_directory_path() / ("engine_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  vz::SetOutputFolder(dir.string() + "/");
  const double seconds = SoundSeconds(wav);
  std::printf("%s: %.2f s of sound\n\n", wav.c_str(), seconds);

  std::printf("| monitored conversion | wall s | processor s | faster than real time |\n");
  std::printf("|---|---:|---:|---:|\n");
  vz::gPlay = 1;
  const struct {
    const char* name;
    vz::Effort effort;
  } efforts[] = {{"S slider H", vz::EffortForSPosition(1)},
                 {"S slider M", vz::EffortForSPosition(2)},
                 {"S slider S", vz::EffortForSPosition(3)},
                 {"starting pair", vz::kStartingEffort}};
  for (const auto& e : efforts) {
    vz::SetEffort(e.effort);
    const Cost c = RunWorker(wav, 1);
    std::printf("| %s | %.2f | %.3f | %.0fx |\n", e.name, c.wall, c.processor,
                seconds / c.processor);
  }
  vz::gPlay = 0;

  std::string kuv;
  for (const auto& entry : fs::directory_iterator(dir)) kuv = entry.path().string();
  const Cost play = RunWorker(kuv, 0);
  std::printf("\n| playing the KUV | wall s | processor s | share of one core |\n");
  std::printf("|---|---:|---:|---:|\n");
  std::printf("| %s | %.2f | %.3f | %.2f %% |\n", fs::path(kuv).filename().c_str(), play.wall,
              play.processor, 100 * play.processor / seconds);
  fs::remove_all(dir);
  return 0;
}
