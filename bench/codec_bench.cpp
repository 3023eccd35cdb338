// Speed of the block codec on real 16-bit stereo music: every block of the
// file (4412 frames at 44100 Hz), each channel coded with the parameters a
// full search picks for it. Counters report samples per second.
//
//   build/bench/codec_bench [--benchmark_filter=...]
// The file: $VEZAZI_BENCH_WAV, else the corpus music in the build folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <xxhash.h>
#include <zlib.h>

#include "codec/block_codec.h"
#include "codec/kuv_format.h"
#include "engine/conversion.h"
#include "sound/dispatch.h"

namespace {

struct Channel {
  const std::int16_t* first;
  std::int32_t frames;
  int g, t;
  std::vector<std::uint8_t> coded;
};

struct Music {
  std::vector<std::vector<std::int16_t>> blocks;
  std::vector<Channel> channels;
  int nc = 0;
  std::int64_t samples = 0;
};

std::string MusicPath() {
  if (const char* path = std::getenv("VEZAZI_BENCH_WAV")) return path;
  return VEZAZI_BENCH_DEFAULT_WAV;
}

// The smallest-coding (g, t) pair over every first- and second-order choice.
void PickParameters(Channel& c, int nc) {
  std::int32_t best = INT32_MAX;
  for (int g = -15; g <= 16; ++g) {
    for (int t = 1; t <= 7 && g != 0; ++t) {
      const std::int32_t size = vz::tsDoKUV(c.first, c.frames, 16, g, t, nc);
      if (size < best) best = size, c.g = g, c.t = t;
    }
  }
}

const Music& LoadMusic() {
  static Music music = [] {
    Music m;
    vz::SoundInfo s;
    s.FilePath = MusicPath();
    if (vz::ReadHeader(&s) != 0 || s.sd.sampleSize != 16) {
      std::fprintf(stderr, "cannot read 16-bit music from %s\n", s.FilePath.c_str());
      std::exit(1);
    }
    m.nc = s.sd.numChannels;
    while (s.FramesRemaining != 0 && vz::ReadBlock(&s) == 0 &&
           s.FramesInBuffer == s.FramesPerBlock) {
      const auto* first = reinterpret_cast<const std::int16_t*>(s.Buffer.get());
      m.blocks.emplace_back(first, first + s.FramesInBuffer * m.nc);
    }
    for (const auto& block : m.blocks) {
      for (int ch = 0; ch < m.nc; ++ch) {
        Channel c{block.data() + ch, std::int32_t(block.size() / m.nc), 1, 1, {}};
        PickParameters(c, m.nc);
        c.coded.resize(vz::KuvMaxCodedBytes(c.frames, 16));
        c.coded.resize(
            vz::sDoKUV(c.first, c.coded.data(), c.coded.size(), c.frames, 16, c.g, c.t, m.nc));
        m.channels.push_back(std::move(c));
        m.samples += c.frames;
      }
    }
    return m;
  }();
  return music;
}

void Report(benchmark::State& state, const Music& m) {
  state.counters["samples/s"] = benchmark::Counter(double(m.samples) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_tsDoKUV(benchmark::State& state) {
  const Music& m = LoadMusic();
  for (auto _ : state) {
    for (const Channel& c : m.channels) {
      benchmark::DoNotOptimize(vz::tsDoKUV(c.first, c.frames, 16, c.g, c.t, m.nc));
    }
  }
  Report(state, m);
}

// What the parameter search runs per trial: the residual bit lengths of a
// channel are taken once per predictor order, then walked for each (g, t).
void BM_TrialMeasure(benchmark::State& state) {
  const Music& m = LoadMusic();
  std::vector<vz::TrialCoder> trials(m.channels.size());
  for (std::size_t i = 0; i < trials.size(); ++i) {
    const Channel& c = m.channels[i];
    trials[i].Reset(c.first, c.frames, 16, c.g < 0, m.nc);
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < trials.size(); ++i) {
      const Channel& c = m.channels[i];
      benchmark::DoNotOptimize(trials[i].Measure(c.g < 0 ? -c.g : c.g, c.t));
    }
  }
  Report(state, m);
}

// The smallest effort's trials of each channel's order, every floor 1 to 16
// with every t, measured plain (0) or eight to a vector (1). Samples per
// second count every trial's walk.
void BM_TrialLanes(benchmark::State& state) {
  const Music& m = LoadMusic();
  const auto lanes = state.range(0) ? vz::TrialCoder::Lanes::kAvx2 : vz::TrialCoder::Lanes::kPlain;
  if (lanes == vz::TrialCoder::Lanes::kAvx2 && !__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  std::vector<int> floors, ts;
  for (int floor = 1; floor <= 16; ++floor) {
    for (int t = 1; t <= 7; ++t) floors.push_back(floor), ts.push_back(t);
  }
  const int count = static_cast<int>(floors.size());
  std::vector<vz::TrialCoder> trials(m.channels.size());
  for (std::size_t i = 0; i < trials.size(); ++i) {
    const Channel& c = m.channels[i];
    trials[i].Reset(c.first, c.frames, 16, c.g < 0, m.nc);
  }
  std::vector<std::int32_t> sizes(floors.size());
  for (auto _ : state) {
    for (const vz::TrialCoder& trial : trials) {
      trial.MeasureMany(floors.data(), ts.data(), count, sizes.data(), lanes);
      benchmark::DoNotOptimize(sizes.data());
    }
  }
  state.counters["samples/s"] = benchmark::Counter(
      double(m.samples) * count * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_sDoKUV(benchmark::State& state) {
  const Music& m = LoadMusic();
  std::vector<std::uint8_t> out(vz::KuvMaxCodedBytes(m.channels[0].frames, 16));
  for (auto _ : state) {
    for (const Channel& c : m.channels) {
      benchmark::DoNotOptimize(
          vz::sDoKUV(c.first, out.data(), out.size(), c.frames, 16, c.g, c.t, m.nc));
    }
  }
  Report(state, m);
}

// The decoder built plain (0) or for BMI2 (1).
void BM_sUnDoKUV(benchmark::State& state) {
  const Music& m = LoadMusic();
  const auto isa = state.range(0) ? vz::DecoderIsa::kBmi2 : vz::DecoderIsa::kPlain;
  if (isa == vz::DecoderIsa::kBmi2 && !__builtin_cpu_supports("bmi2")) {
    state.SkipWithError("no BMI2 on this processor");
    return;
  }
  std::vector<std::int16_t> out(m.channels[0].frames * m.nc);
  for (auto _ : state) {
    for (const Channel& c : m.channels) {
      vz::sUnDoKUV(c.coded.data(), c.coded.size(), out.data(), c.frames, 16, c.g, c.t, m.nc, isa);
    }
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, m);
}

// The two checksums a block's integrity record could carry, each over what
// the reader checks per block: the decoded samples and the coded records.
// Compare their samples/s with sUnDoKUV's: checking must cost under 5 %.
template <typename Checksum>
void ChecksumBlocks(benchmark::State& state, Checksum checksum) {
  const Music& m = LoadMusic();
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::size_t b = 0; b < m.blocks.size(); ++b) {
      const auto& block = m.blocks[b];
      sum += checksum(block.data(), block.size() * sizeof block[0]);
      for (int ch = 0; ch < m.nc; ++ch) {
        const auto& coded = m.channels[b * m.nc + ch].coded;
        sum += checksum(coded.data(), coded.size());
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  Report(state, m);
}

void BM_Crc32(benchmark::State& state) {
  ChecksumBlocks(state, [](const void* p, std::size_t n) {
    return std::uint64_t{crc32(0, static_cast<const Bytef*>(p), static_cast<uInt>(n))};
  });
}

void BM_XXH3(benchmark::State& state) {
  ChecksumBlocks(state, [](const void* p, std::size_t n) { return XXH3_64bits(p, n); });
}

// The whole reader, header to last block, on the music as a KUV file with
// and without integrity records: what checking costs where users meet it.
void BM_ReadKUVFile(benchmark::State& state) {
  const bool checksums = state.range(0) != 0;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("codec_bench_" + std::to_string(getpid()) + ".kuv"))
                               .string();
  vz::ConversionRequest request;
  request.input = MusicPath();
  request.output = path;
  request.blockChecksums = checksums;
  if (vz::ConvertFile(request, nullptr).err != 0) state.SkipWithError("cannot make the KUV file");
  std::int64_t frames = 0;
  for (auto _ : state) {
    vz::SoundInfo s;
    s.FilePath = path;
    vz::ReadHeader(&s);
    while (s.FramesRemaining != 0 && vz::ReadBlock(&s) == 0) {
    }
    if (s.DamagedBlocks != 0 || (checksums && s.CheckedBlocks == 0)) state.SkipWithError("damaged");
    frames += s.FramesDone;
  }
  std::filesystem::remove(path);
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XXH3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadKUVFile)->ArgName("checksums")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tsDoKUV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrialMeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrialLanes)->ArgName("avx2")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sDoKUV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sUnDoKUV)->ArgName("bmi2")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  vz::InstallKUVFormat();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
