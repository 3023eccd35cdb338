// The C encoder: frames gathered into blocks and written by the same block
// writer as vezazi's conversions; a named output is written aside and
// takes its name only when the file is complete.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/kuv_container.h"
#include "codec/kuv_format.h"
#include "codec/kuv_tag_record.h"
#include "codec/named_efforts.h"
#include "io_streams.h"
#include "kuv.h"
#include "public_codes.h"
#include "sound/aside_file.h"
#include "sound/dispatch.h"
#include "sound/file_io.h"
#include "sound/sound_tags.h"
#include "sound/stream_geometry.h"

// The state of one output stream. Once a write fails, firstError holds that code: every later
// write and close return it, and tag and channel-mask changes are refused.
struct kuv_encoder {
  vz::SoundInfo s;
  vz::AsideOutput aside;  // a named output until it is complete
  // Empty for a caller stream; when set, Finish commits the aside file under this name.
  std::string path;
  int firstError = KUV_OK;
};

namespace {

using vz::kNoErr;
using vz::OSErr;

// Room for one more block, its records' heads and the block table's share
// of it: past this the 32-bit sizes of the file would overflow.
bool BlockFits(const vz::SoundInfo& s) {
  // The worst case for the next block is the whole buffer plus 64 bytes per channel and 64 more;
  // e.g. a 4096-byte buffer with 2 channels reserves 4096 + 128 + 64 = 4288 bytes past FilePos.
  const std::int64_t worst = std::int64_t{s.BufferSize} + 64 * std::int64_t{s.sd.numChannels} + 64;
  return s.FilePos + worst <= vz::kMaxFileBytes;
}

// Rejects null settings and any value outside these ranges before anything is allocated; bits must
// be exactly 8 or 16, the only sizes GatherFrames handles.
bool ValidSettings(const kuv_encoder_settings* settings) {
  return settings && settings->channels >= 1 &&
         (settings->bits_per_sample == 8 || settings->bits_per_sample == 16) &&
         settings->sample_rate >= vz::kMinBlockRateHz && settings->sample_rate <= vz::kMaxRateHz &&
         settings->effort >= KUV_EFFORT_FASTEST && settings->effort <= KUV_EFFORT_SMALLEST &&
         settings->precision_bits >= 2 && settings->precision_bits <= 16;
}

// The output stream's shape and coding, as a conversion of a file of this
// shape would have them.
OSErr Describe(const kuv_encoder_settings& settings, vz::SoundInfo* s) {
  s->FileType = vz::kTypeKUV;
  // A channel count above INT16_MAX is clamped here rather than rejected, and the clamped count is
  // what the later checks see.
  s->sd.numChannels = static_cast<std::int16_t>(std::min(settings.channels, INT16_MAX + 0));
  s->sd.sampleSize = static_cast<std::int16_t>(settings.bits_per_sample);
  // Bytes per sample is 1 or 2, since ValidSettings allows only 8 or 16 bits.
  OSErr err = vz::SetStreamGeometry(s, settings.sample_rate, settings.bits_per_sample / 8);
  if (err) return err;
  // Indexed by effort, which ValidSettings has already bounded.
  s->Coder.block = vz::NamedEfforts()[static_cast<std::size_t>(settings.effort)].coder;
  s->Coder.loss =
      vz::LossForPrecision(static_cast<std::int16_t>(settings.precision_bits), s->sd.sampleSize);
  s->Coder.checksums = settings.checksums != 0;
  s->Coder.threads = 1;
  return vz::CheckKUVLimits(*s);
}

// Builds the encoder, describes its stream, then lets `open` attach an output. Any failure,
// including an exception Guarded turns into a code, is reported through error and yields null.
kuv_encoder* OpenEncoder(const kuv_encoder_settings* settings,
                         const std::function<OSErr(kuv_encoder*)>& open, int* error) {
  std::unique_ptr<kuv_encoder> e;
  const int code = vz::Guarded([&]() -> int {
    if (!ValidSettings(settings)) return KUV_ERR_ARGUMENT;
    vz::InstallKUVFormat();
    e = std::make_unique<kuv_encoder>();
    OSErr err = Describe(*settings, &e->s);
    if (!err) err = open(e.get());
    return vz::PublicCode(err);
  });
  if (error) *error = code;
  // Drops an aside file made before a later step failed. e is still null when validation failed
  // first.
  if (code != KUV_OK && e) vz::DropAsideFile(&e->aside);
  return code == KUV_OK ? e.release() : nullptr;
}

// Writes the frames gathered in Buffer as one block.
int WriteGathered(kuv_encoder* e) {
  // An empty buffer writes no block, so closing after an exact multiple of FramesPerBlock adds
  // nothing.
  if (e->s.FramesInBuffer == 0) return KUV_OK;
  // Checked before writing so the file's 32-bit sizes never overflow.
  if (!BlockFits(e->s)) return KUV_ERR_TOO_LARGE;
  const OSErr err = vz::WriteBlock(&e->s);
  // Cleared even when the write failed; callers stop on the returned code.
  e->s.FramesInBuffer = 0;
  return vz::PublicCode(err);
}

// Samples in the internal form: 8-bit ones keep their top byte.
void GatherFrames(vz::SoundInfo* s, const std::int16_t* from, std::int32_t frames) {
  const std::size_t samples = static_cast<std::size_t>(frames) * s->sd.numChannels;
  std::uint8_t* into =
      s->Buffer.get() + static_cast<std::size_t>(s->FramesInBuffer) * s->BytesPerFrame;
  // One byte per sample, the high byte of the 16-bit value: 0x7F80 becomes 0x7F, and -256 (0xFF00)
  // becomes 0xFF.
  if (s->sd.sampleSize == 8) {
    for (std::size_t i = 0; i < samples; ++i) {
      into[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(from[i]) >> 8);
    }
  } else {
    // 16-bit samples are copied as they lie in memory, in the host's byte order.
    std::memcpy(into, from, samples * sizeof(std::int16_t));
  }
  s->FramesInBuffer += frames;
}

int WriteFrames(kuv_encoder* e, const std::int16_t* interleaved, long frames) {
  vz::SoundInfo& s = e->s;
  // Refuses the whole call, before any frame is gathered, if it would push the stream's total past
  // INT32_MAX; e.g. with FramesDone 2147483000 and 600 buffered, at most 47 more frames fit.
  if (frames > INT32_MAX - std::int64_t{s.FramesDone} - s.FramesInBuffer) return KUV_ERR_TOO_LARGE;
  long done = 0;
  while (done < frames) {
    // Takes at most what fills the current block: with FramesPerBlock 4096, 1000 buffered and 5000
    // offered, 3096 go in and a block is written, then the other 1904 start the next block.
    const auto n = static_cast<std::int32_t>(
        std::min<long>(frames - done, s.FramesPerBlock - s.FramesInBuffer));
    GatherFrames(&s, interleaved + static_cast<std::size_t>(done) * s.sd.numChannels, n);
    done += n;
    // A partial block waits for more frames or for close.
    if (s.FramesInBuffer == s.FramesPerBlock) {
      const int err = WriteGathered(e);
      if (err) return err;
    }
  }
  return KUV_OK;
}

// What the header holds is settled by the first frame written.
int HeaderStillOpen(const kuv_encoder* e) {
  if (e->firstError != KUV_OK) return e->firstError;
  // Tags and the channel mask may change only before any frame is gathered.
  return e->s.FramesDone != 0 || e->s.FramesInBuffer != 0 ? KUV_ERR_ARGUMENT : KUV_OK;
}

// The last block, the table and the final header; then the output is
// handed to the system and, when named, takes its name.
int Finish(kuv_encoder* e) {
  vz::SoundInfo& s = e->s;
  // The partial last block goes first, so the header is written only after every block succeeded.
  int err = WriteGathered(e);
  if (!err) err = vz::PublicCode(vz::WriteHeader(&s));
  if (!err && !vz::Flush(s.File.get())) err = KUV_ERR_IO;
  // Damaged blocks fail the close even though the file was written; close then drops the aside
  // file, so a named output never appears.
  if (!err && s.DamagedBlocks > 0) err = KUV_ERR_DAMAGED;
  if (!err && !e->path.empty()) {
    // A caller stream has an empty path and is left as written.
    err = vz::PublicCode(vz::CommitAsideFile(e->aside, e->path, true));
  }
  return err;
}

}  // namespace

extern "C" {

void kuv_encoder_default_settings(kuv_encoder_settings* settings, int channels, int bits_per_sample,
                                  double sample_rate) {
  // Null is ignored; the given values are copied unchecked and judged only when an encoder is
  // opened.
  if (!settings) return;
  *settings =
      kuv_encoder_settings{channels, bits_per_sample, sample_rate, KUV_EFFORT_DEFAULT, 16, 1};
}

kuv_encoder* kuv_encoder_open(const char* path, const kuv_encoder_settings* settings, int* error) {
  // Rejected before OpenEncoder, so settings are not checked in this case.
  if (!path || !*path) {
    if (error) *error = KUV_ERR_ARGUMENT;
    return nullptr;
  }
  return OpenEncoder(
      settings,
      [&](kuv_encoder* e) {
        e->path = path;
        const OSErr err = vz::CreateAsideFile(e->path, 0, &e->aside);
        // The stream writes to the aside file until Finish commits it under the path.
        e->s.File = e->aside.file;
        return err;
      },
      error);
}

kuv_encoder* kuv_encoder_open_io(const kuv_io* io, void* user, const kuv_encoder_settings* settings,
                                 int* error) {
  return OpenEncoder(
      settings,
      [&](kuv_encoder* e) {
        // A null io gives no stream and so kCannotCreateOutput, after the settings were checked.
        e->s.File = io ? vz::OpenCallerStream(*io, user, "wb") : nullptr;
        return e->s.File ? kNoErr : vz::kCannotCreateOutput;
      },
      error);
}

int kuv_encoder_add_tag(kuv_encoder* e, const char* id, const char* text) {
  // The id must be exactly four printable ASCII characters, and the text must be non-empty.
  if (!e || !id || !text || std::strlen(id) != 4 || !*text) return KUV_ERR_ARGUMENT;
  if (!std::all_of(id, id + 4, [](char c) { return c >= 0x20 && c <= 0x7E; })) {
    return KUV_ERR_ARGUMENT;
  }
  if (const int err = HeaderStillOpen(e)) return err;
  return vz::Guarded([&] {
    // Works on a copy, so a tag that cannot be kept leaves the stored tags unchanged.
    std::vector<vz::SoundTag> tags = e->s.Tags;
    vz::AddSoundTag(&tags, id, reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
    // An unchanged count, or a non-empty result from FitTagsToKuvRecord, gives KUV_ERR_TOO_LARGE.
    if (tags.size() == e->s.Tags.size() || !vz::FitTagsToKuvRecord(&tags).empty()) {
      return KUV_ERR_TOO_LARGE;
    }
    e->s.Tags = std::move(tags);
    return KUV_OK;
  });
}

int kuv_encoder_set_channel_mask(kuv_encoder* e, uint32_t mask) {
  if (!e) return KUV_ERR_ARGUMENT;
  if (const int err = HeaderStillOpen(e)) return err;
  // A mask not worth keeping for this channel count is stored as none, and the call still
  // succeeds.
  e->s.HasChannelMask = vz::ChannelMaskWorthKeeping(e->s.sd.numChannels, mask);
  e->s.ChannelMask = e->s.HasChannelMask ? mask : 0;
  return KUV_OK;
}

int kuv_encoder_write_s16(kuv_encoder* e, const int16_t* interleaved, long frames) {
  if (!e || frames < 0 || (!interleaved && frames > 0)) return KUV_ERR_ARGUMENT;
  if (e->firstError != KUV_OK) return e->firstError;
  // Success stores KUV_OK, so firstError only ever holds the first failure.
  e->firstError = vz::Guarded([&] { return WriteFrames(e, interleaved, frames); });
  return e->firstError;
}

int kuv_encoder_close(kuv_encoder* e) {
  // Closing null does nothing and succeeds.
  if (!e) return KUV_OK;
  int err = e->firstError;
  if (err == KUV_OK) err = vz::Guarded([&] { return Finish(e); });
  // Any failure, earlier or in Finish, drops the aside file; e is freed either way and must not be
  // used after close.
  if (err != KUV_OK) vz::DropAsideFile(&e->aside);
  delete e;
  return err;
}

}  // extern "C"
