// Rate, frame size, block size and block buffer of a stream being opened.
#include "sound/stream_geometry.h"

#include <cmath>
#include <new>
#include <string>

#include "sound/failure_cause.h"

namespace vz {

// Truncating the tenth, adding 2 and clearing the low two bits gives a multiple of four: 44100
// becomes 4410, then 4412, then 4412; 48000 becomes 4802, then 4800; 19 Hz becomes 1, then 3, then
// 0.
std::int32_t FramesPerBlockAt(double rate) {
  const auto frames = static_cast<std::int64_t>(0.1 * rate) + 2;
  return static_cast<std::int32_t>(frames & ~std::int64_t{3});
}

// Every check comes before any field is set, so a refused stream keeps its descriptor as it was.
OSErr SetStreamGeometry(SoundInfo* s, double rate, int bytesPerSample) {
  // The finiteness test rejects NaN, which the range comparisons alone would let through.
  if (!std::isfinite(rate) || rate < kMinRateHz || rate > kMaxRateHz) return kDataCorrupted;
  const std::int32_t framesPerBlock = FramesPerBlockAt(rate);
  // Below 20 Hz a block holds no frame and a block loop would never end.
  if (framesPerBlock <= 0) return kDataCorrupted;

  // Done in 64 bits so the product cannot overflow. The message names the largest count, for
  // example 16383 channels of 16 bits.
  const std::int64_t frameBytes = std::int64_t{s->sd.numChannels} * bytesPerSample;
  if (s->sd.numChannels <= 0 || frameBytes > kMaxFrameBytes) {
    const std::string bits = std::to_string(8 * bytesPerSample);
    return Refuse(kUnsupportedFileType, std::to_string(s->sd.numChannels) + " channels of " + bits +
                                            " bits: vezazi reads at most " +
                                            std::to_string(kMaxFrameBytes / bytesPerSample) +
                                            " of " + bits + " bits");
  }
  // Stereo 16-bit audio at 44100 Hz needs 4 × 4412 = 17648 bytes.
  const std::int64_t bufferBytes = frameBytes * framesPerBlock;
  if (bufferBytes > kMaxBlockBytes) return kOutOfMemory;

  s->FramesPerSecond = rate;
  s->SecsInSound = s->FramesInSound / rate;
  // The integer part goes into the top 16 bits of the 16.16 value, and the fraction is dropped.
  s->sd.sampleRate = static_cast<std::uint32_t>(static_cast<std::int64_t>(rate)) << 16;
  s->FramesPerBlock = framesPerBlock;
  s->sd.sampleCount = framesPerBlock;
  s->oFramesPerBlock = framesPerBlock;
  s->BytesPerFrame = static_cast<std::int16_t>(frameBytes);
  s->BufferSize = static_cast<std::int32_t>(bufferBytes);
  // Nothrow new turns a failed allocation into a null pointer, and so into -108, instead of an
  // exception.
  s->Buffer.reset(new (std::nothrow) std::uint8_t[bufferBytes]);
  return s->Buffer ? kNoErr : kOutOfMemory;
}

}  // namespace vz
