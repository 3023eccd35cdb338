// Test sounds made from integer arithmetic only, so every machine makes the
// same bytes.
#include "support/signals.h"

namespace vz::test {
namespace {

std::uint32_t Next(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// A triangle wave of the given period in frames, amplitude +-amp.
int Triangle(int i, int period, int amp) {
  const int phase = i % period;
  const int half = period / 2;
  const int up = phase < half ? phase : period - phase;
  return (up * 4 * amp) / period - amp;
}

}  // namespace

Bytes Tones16(int frames, int channels, std::uint32_t seed) {
  Bytes out;
  out.reserve(std::size_t(frames) * channels * 2);
  std::uint32_t state = seed;
  for (int i = 0; i < frames; ++i) {
    for (int ch = 0; ch < channels; ++ch) {
      const int v = Triangle(i, 101 + 7 * ch, 9000) + Triangle(i, 37, 3000) +
                    Triangle(i + 13 * ch, 1009, 12000) + int(Next(state) % 65) - 32;
      out.push_back(std::uint8_t(v));
      out.push_back(std::uint8_t(v >> 8));
    }
  }
  return out;
}

Bytes Noise16(int frames, int channels, std::uint32_t seed) {
  Bytes out;
  std::uint32_t state = seed;
  for (int i = 0; i < frames * channels; ++i) {
    const std::uint32_t v = Next(state);
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
  }
  return out;
}

}  // namespace vz::test
