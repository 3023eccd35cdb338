// The C decoder: a KUV input stream, delivered in runs of whole frames as
// 16-bit samples, with seeking through the block index.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "codec/kuv_format.h"
#include "io_streams.h"
#include "kuv.h"
#include "public_codes.h"
#include "sound/dispatch.h"
#include "sound/file_io.h"

struct kuv_decoder {
  vz::SoundInfo s;
  // Frames of Buffer already delivered, and how many of them may be
  // delivered at all.
  std::int32_t delivered = 0;
  std::int32_t deliverable = 0;
  int pendingError = KUV_OK;  // met after frames were delivered; said by the next read
  std::uint64_t firstDamagedFrame = UINT64_MAX;
  std::vector<kuv_tag> tags;  // pointing into s.Tags, which the header read filled
};

namespace {

using vz::kNoErr;
using vz::OSErr;

kuv_decoder* Fail(int code, int* error) {
  if (error) *error = code;
  return nullptr;
}

// Reads the header of an opened source; only KUV is taken.
kuv_decoder* OpenDecoder(const std::function<vz::SharedFile()>& open, bool named, int* error) {
  std::unique_ptr<kuv_decoder> d;
  const int code = vz::Guarded([&]() -> int {
    vz::SharedFile file = open();
    if (!file) return named ? KUV_ERR_NOT_FOUND : KUV_ERR_ARGUMENT;
    vz::InstallKUVFormat();
    d = std::make_unique<kuv_decoder>();
    d->s.File = std::move(file);
    OSErr err = vz::ReadOpenedHeader(&d->s);
    if (!err && d->s.FileType != vz::kTypeKUV) err = vz::kUnknownFileType;
    for (const vz::SoundTag& tag : d->s.Tags) d->tags.push_back({tag.id.c_str(), tag.text.c_str()});
    return vz::PublicCode(err);
  });
  if (error) *error = code;
  return code == KUV_OK ? d.release() : nullptr;
}

// Samples of the block in Buffer as 16-bit values: 8-bit ones shifted up.
void CopyFrames(const vz::SoundInfo& s, std::int32_t first, std::int32_t frames,
                std::int16_t* into) {
  const std::size_t samples = static_cast<std::size_t>(frames) * s.sd.numChannels;
  const std::uint8_t* from = s.Buffer.get() + static_cast<std::size_t>(first) * s.BytesPerFrame;
  if (s.BytesPerFrame == s.sd.numChannels) {
    for (std::size_t i = 0; i < samples; ++i) {
      into[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(from[i]) << 8);
    }
  } else {
    std::memcpy(into, from, samples * sizeof(std::int16_t));
  }
}

// Reads the next block; false when there is none to deliver from.
bool NextBlock(kuv_decoder* d) {
  vz::SoundInfo& s = d->s;
  if (s.FramesRemaining == 0) {
    if (s.Incomplete) d->pendingError = KUV_ERR_INCOMPLETE;
    return false;
  }
  d->delivered = d->deliverable = 0;
  const std::int32_t blockStart = s.FramesDone;
  const std::int32_t damagedBefore = s.DamagedBlocks;
  const OSErr err = vz::ReadBlock(&s);
  if (s.DamagedBlocks != damagedBefore && d->firstDamagedFrame == UINT64_MAX) {
    d->firstDamagedFrame = static_cast<std::uint64_t>(blockStart);
  }
  if (err) {
    d->pendingError = vz::PublicCode(err);
    return false;
  }
  // After a seek Buffer starts part way into the block. A damaged last
  // block may decode more frames than the header counts.
  const std::int32_t first = s.FramesDone - s.FramesInBuffer;
  d->deliverable = std::max(std::min(s.FramesInBuffer, s.FramesInSound - first), 0);
  return true;
}

long ReadFrames(kuv_decoder* d, std::int16_t* interleaved, long frames) {
  long done = 0;
  while (done < frames) {
    if (d->delivered == d->deliverable && !NextBlock(d)) break;
    const auto n =
        static_cast<std::int32_t>(std::min<long>(frames - done, d->deliverable - d->delivered));
    CopyFrames(d->s, d->delivered, n,
               interleaved + static_cast<std::size_t>(done) * d->s.sd.numChannels);
    d->delivered += n;
    done += n;
  }
  return done > 0 ? done : d->pendingError;
}

int SeekFrame(kuv_decoder* d, std::uint64_t frame) {
  vz::SoundInfo& s = d->s;
  if (frame > static_cast<std::uint64_t>(s.FramesInSound)) return KUV_ERR_ARGUMENT;
  const OSErr err = vz::SeekFrame(&s, static_cast<std::int32_t>(frame));
  if (err) return vz::PublicCode(err);
  d->delivered = d->deliverable = 0;
  d->pendingError = KUV_OK;
  return KUV_OK;
}

}  // namespace

extern "C" {

kuv_decoder* kuv_decoder_open(const char* path, int* error) {
  if (!path) return Fail(KUV_ERR_ARGUMENT, error);
  return OpenDecoder([&] { return vz::OpenFile(path, "rb"); }, true, error);
}

kuv_decoder* kuv_decoder_open_memory(const void* data, size_t bytes, int* error) {
  return OpenDecoder([&] { return vz::OpenMemoryStream(data, bytes); }, false, error);
}

kuv_decoder* kuv_decoder_open_io(const kuv_io* io, void* user, int* error) {
  if (!io) return Fail(KUV_ERR_ARGUMENT, error);
  return OpenDecoder([&] { return vz::OpenCallerStream(*io, user, "rb"); }, false, error);
}

int kuv_decoder_info(const kuv_decoder* d, kuv_stream_info* info) {
  if (!d || !info) return KUV_ERR_ARGUMENT;
  const vz::SoundInfo& s = d->s;
  info->channels = s.sd.numChannels;
  info->stored_bits = s.sd.sampleSize;
  info->bits_per_sample = s.sd.sampleSize <= 8 ? 8 : 16;
  info->sample_rate = s.FramesPerSecond;
  info->frames = static_cast<std::uint64_t>(s.FramesInSound);
  return KUV_OK;
}

long kuv_decoder_read_s16(kuv_decoder* d, int16_t* interleaved, long frames) {
  if (!d || frames < 0 || (!interleaved && frames > 0)) return KUV_ERR_ARGUMENT;
  if (d->pendingError != KUV_OK) return d->pendingError;
  return vz::Guarded([&] { return ReadFrames(d, interleaved, frames); });
}

int kuv_decoder_seek(kuv_decoder* d, uint64_t frame) {
  if (!d) return KUV_ERR_ARGUMENT;
  return vz::Guarded([&] { return SeekFrame(d, frame); });
}

uint64_t kuv_decoder_tell(const kuv_decoder* d) {
  if (!d) return 0;
  // Buffer's first frame is FramesInBuffer frames before FramesDone; after
  // a seek, the next block's first frames are still to be skipped.
  const vz::SoundInfo& s = d->s;
  return static_cast<std::uint64_t>(std::int64_t{s.FramesDone} - s.FramesInBuffer + d->delivered +
                                    s.SkipFrames);
}

int kuv_decoder_damage(const kuv_decoder* d, kuv_damage* damage) {
  if (!d || !damage) return KUV_ERR_ARGUMENT;
  damage->damaged_blocks = static_cast<std::uint32_t>(d->s.DamagedBlocks);
  damage->checked_blocks = static_cast<std::uint32_t>(d->s.CheckedBlocks);
  damage->first_damaged_frame = d->firstDamagedFrame;
  return KUV_OK;
}

int kuv_decoder_channel_mask(const kuv_decoder* d, uint32_t* mask) {
  const bool named = d && d->s.HasChannelMask;
  if (mask) *mask = named ? d->s.ChannelMask : 0;
  return named ? 1 : 0;
}

size_t kuv_decoder_tags(const kuv_decoder* d, const kuv_tag** tags) {
  if (tags) *tags = d && !d->tags.empty() ? d->tags.data() : nullptr;
  return d ? d->tags.size() : 0;
}

void kuv_decoder_close(kuv_decoder* d) {
  delete d;
}

}  // extern "C"
