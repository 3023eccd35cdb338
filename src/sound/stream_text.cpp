// Panel texts: names, characteristics, durations and sizes.
#include "sound/stream_text.h"

#include <cstdio>

namespace vz {
namespace {

// The panel lines are shown in fields of 32 characters.
constexpr std::size_t kInfoLineMaxChars = 31;

}  // namespace

void ParseFilePath(SoundInfo* s) {
  const std::string& path = s->FilePath;
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t end = path.rfind('.');
  // A dot that opens the base name (a hidden file) starts no extension.
  if (end == std::string::npos || end <= start) end = path.size();
  s->fname = path.substr(start, end - start).substr(0, kFnameMaxChars);
}

std::string TimeToHMS(float tTime) {
  // Durations come from validated headers, but a float-to-integer conversion
  // out of range is undefined: keep it in range whatever arrives.
  if (!(tTime >= 0.0f)) tTime = 0.0f;
  if (tTime > 1e9f) tTime = 1e9f;
  const auto t = static_cast<long>(tTime * 100);
  long s = t / 100;
  const long cs = t % 100;
  long m = s / 60;
  s %= 60;
  char text[32];
  if (m >= 60) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld.%02ld", m / 60, m % 60, s, cs);
  } else if (m >= 1) {
    std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", m, s, cs);
  } else {
    std::snprintf(text, sizeof text, "%ld.%02ld", s, cs);
  }
  return text;
}

void GetSInfoStr(SoundInfo* s) {
  char channels[24];
  if (s->sd.numChannels == 1) {
    std::snprintf(channels, sizeof channels, "mono");
  } else if (s->sd.numChannels == 2) {
    std::snprintf(channels, sizeof channels, "Stereo");
  } else {
    std::snprintf(channels, sizeof channels, "%d channels", s->sd.numChannels);
  }
  char line[96];
  std::snprintf(line, sizeof line, "%d bit %3.1f KHz %s", s->sd.sampleSize,
                s->FramesPerSecond * 0.001, channels);
  s->sinfo = std::string(line).substr(0, kInfoLineMaxChars);

  char size[32];
  const std::int32_t bytes = s->FileSize;
  if (bytes > 1000000) {
    std::snprintf(size, sizeof size, "%d.%d MB", bytes / 1000000, bytes / 100000 % 10);
  } else if (bytes > 10000) {
    std::snprintf(size, sizeof size, "%d.%d KB", bytes / 1000, bytes / 100 % 10);
  } else {
    std::snprintf(size, sizeof size, "%d Bytes", bytes);
  }
  std::snprintf(line, sizeof line, "%s Sec, %s",
                TimeToHMS(static_cast<float>(s->SecsInSound)).c_str(), size);
  s->ssize = std::string(line).substr(0, kInfoLineMaxChars);
}

std::string DamageText(std::int32_t blocks, double firstSeconds) {
  const std::string at = TimeToHMS(static_cast<float>(firstSeconds));
  if (blocks == 1) return "1 damaged block, at " + at;
  return std::to_string(blocks) + " damaged blocks, the first at " + at;
}

}  // namespace vz
