// Opening a sound file and dispatching header and block operations to the
// format in use. PCM formats are built in; the compressed format installs
// its operations from the codec, which sits above this module.
#pragma once

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

using FormatOp = OSErr (*)(SoundInfo*);
// Makes the next block read start with the block holding `frame`, and says
// how many of its frames come before it.
using SeekOp = OSErr (*)(SoundInfo*, std::int32_t frame, std::int32_t* framesBefore);

struct FormatOps {
  FormatOp readHeader = nullptr;
  FormatOp readBlock = nullptr;
  FormatOp writeHeader = nullptr;
  FormatOp writeBlock = nullptr;
  SeekOp seekFrame = nullptr;
};

// Replaces the operations of one file type; types without an operation
// answer 672 ("Unsupported file type").
void InstallFormat(FileTypeCode type, const FormatOps& ops);

// The type that a name's extension suggests: .aif/.aiff 0, .kuv 2,
// .wav/.wave 3, anything else -1. Case does not matter.
std::int16_t DetermineFileType(const char* FileName);

// The type that a file's first bytes show, or 673 when none matches.
OSErr TypeFromContents(const std::uint8_t* head, std::size_t bytes, std::int8_t* type);

// Opens FilePath, decides its type from its contents and reads its header.
// On failure the frame counts are zeroed so no block loop runs.
OSErr ReadHeader(SoundInfo* s);
// The same for a stream already open in File (memory, a caller's stream).
OSErr ReadOpenedHeader(SoundInfo* s);
// Reads the next block; after a seek, its frames before the sought one are
// dropped, so Buffer starts at that frame (and FramesDone still counts to
// the end of the block).
OSErr ReadBlock(SoundInfo* s);
// Moves an input whose header was read to `frame`, 0 up to FramesInSound:
// the next ReadBlock delivers from there. -40 when the frame is outside the
// sound or the file cannot seek there; on failure the stream is as it was.
OSErr SeekFrame(SoundInfo* s, std::int32_t frame);
OSErr WriteHeader(SoundInfo* s);
// Writes FramesInBuffer frames and advances the frame counts on success.
OSErr WriteBlock(SoundInfo* s);

}  // namespace vz
