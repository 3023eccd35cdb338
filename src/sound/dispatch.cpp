// File type detection and the table of format operations.
#include "sound/dispatch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sound/aiff.h"
#include "sound/failure_cause.h"
#include "sound/file_io.h"
#include "sound/pcm_block.h"
#include "sound/wav.h"

namespace vz {
namespace {

// Codes 0 to 3 have slots; Lookup answers null for any other code.
constexpr int kTypeCount = 4;
constexpr std::size_t kHeadBytes = 64;
constexpr int kMaxNameScan = 255;

// Each slot is atomic and zero-initialised, so an operation never set reads as nullptr and
// InstallFormat can replace one while other threads look them up.
struct FormatTable {
  std::array<std::atomic<FormatOp>, kTypeCount> readHeader{};
  std::array<std::atomic<FormatOp>, kTypeCount> readBlock{};
  std::array<std::atomic<FormatOp>, kTypeCount> writeHeader{};
  std::array<std::atomic<FormatOp>, kTypeCount> writeBlock{};
  std::array<std::atomic<SeekOp>, kTypeCount> seekFrame{};

  // KUV gets no operations here; its slots stay null until InstallFormat fills them.
  FormatTable() {
    Set(kTypeAIFF, {ReadAIFHeader, ReadAIFBlock, nullptr, nullptr, SeekPCMFrame});
    // AIFC is recognised only to be refused by the AIFF header reader.
    Set(kTypeAIFC, {ReadAIFHeader, nullptr, nullptr, nullptr, nullptr});
    Set(kTypeWAV, {ReadWAVHeader, ReadWAVBlock, WriteWAVHeader, WriteWAVBlock, SeekPCMFrame});
  }
  void Set(int type, const FormatOps& ops) {
    readHeader[type] = ops.readHeader;
    readBlock[type] = ops.readBlock;
    writeHeader[type] = ops.writeHeader;
    writeBlock[type] = ops.writeBlock;
    seekFrame[type] = ops.seekFrame;
  }
};

// A function-local static, built on first use.
FormatTable& Table() {
  static FormatTable table;
  return table;
}

template <class Op>
Op Lookup(const std::array<std::atomic<Op>, kTypeCount>& ops, std::int8_t type) {
  return type >= 0 && type < kTypeCount ? ops[type].load() : nullptr;
}

// SkipFrames is cleared first so a seek made on an earlier stream cannot trim the first block. The
// file is rewound after it is measured so the header reader starts at byte 0, and the size limit
// is checked before FileSize narrows it to 32 bits.
OSErr IdentifyOpened(SoundInfo* s) {
  s->SkipFrames = 0;
  std::uint8_t head[kHeadBytes] = {};
  const std::size_t got = ReadSome(s->File.get(), head, kHeadBytes);
  if (got == 0) {
    // A read the system failed (a folder) has its cause noted already.
    return std::ferror(s->File.get()) ? kEndOfFile : Refuse(kEndOfFile, "empty file");
  }
  OSErr err = TypeFromContents(head, got, &s->FileType);
  if (err) return err;

  const std::int64_t size = SeekToEnd(s->File.get());
  if (size < 0 || !SeekTo(s->File.get(), 0)) return kOperationFailed;
  if (size > kMaxFileBytes) {
    return Refuse(kUnsupportedFileType,
                  "a file of " + std::to_string(size) + " bytes: vezazi reads files up to 2 GiB");
  }
  s->FileSize = static_cast<std::int32_t>(size);

  const FormatOp read = Lookup(Table().readHeader, s->FileType);
  return read ? read(s) : kUnsupportedFileType;
}

OSErr ReadAndIdentify(SoundInfo* s) {
  // A folder opens for reading here, and then reads as nothing at all.
  std::error_code error;
  // The error_code overload makes a missing path answer false, so it goes on to OpenFile and fails
  // there as not found.
  if (std::filesystem::is_directory(s->FilePath, error))
    return Refuse(kFileNotFound, "is a folder");
  s->File = OpenFile(s->FilePath, "rb");
  if (!s->File) return kFileNotFound;
  return IdentifyOpened(s);
}

// A header that failed leaves nothing for a block loop to read.
OSErr NoBlocksAfter(OSErr err, SoundInfo* s) {
  // Both counts are zeroed only on failure.
  if (err) {
    s->FramesRemaining = 0;
    s->FramesInBuffer = 0;
  }
  return err;
}

}  // namespace

// All five slots are written, so an operation left null in `ops` removes the one installed before.
void InstallFormat(FileTypeCode type, const FormatOps& ops) {
  Table().Set(type, ops);
}

// The last dot wins, since each dot resets ext; c & 0xDF upper-cases letters. "song.Wav" gives
// "WAV " and 3; "x.aiffs" reaches a fifth character and is unusable; "x." or a name without a dot
// gives -1. Only the first 255 characters are scanned.
std::int16_t DetermineFileType(const char* FileName) {
  char ext[4] = {' ', ' ', ' ', ' '};
  int used = -1;  // characters in ext; -1: no extension yet; 5: unusable
  for (int i = 0; i < kMaxNameScan && FileName[i] != '\0'; ++i) {
    const char c = FileName[i];
    if (c == '.') {
      std::memset(ext, ' ', sizeof ext);
      used = 0;
    } else if (used >= 0 && used < 4) {
      ext[used++] = static_cast<char>(c & 0xDF);
    } else if (used == 4) {
      used = 5;
    }
  }
  if (used <= 0 || used > 4) return kTypeUnknown;
  const auto is = [&](const char* four) { return std::memcmp(ext, four, 4) == 0; };
  if (is("AIFF") || is("AIF ")) return kTypeAIFF;
  if (is("KUV ")) return kTypeKUV;
  if (is("WAVE") || is("WAV ")) return kTypeWAV;
  return kTypeUnknown;
}

// at() checks the length first, so a head shorter than 12 bytes matches nothing; `type` is changed
// only on a match.
OSErr TypeFromContents(const std::uint8_t* head, std::size_t bytes, std::int8_t* type) {
  const auto at = [&](std::size_t offset, const char* four) {
    return bytes >= offset + 4 && std::memcmp(head + offset, four, 4) == 0;
  };
  if (at(0, "FORM") && at(8, "AIFF")) {
    *type = kTypeAIFF;
  } else if (at(0, "FORM") && at(8, "AIFC")) {
    *type = kTypeAIFC;
  } else if (at(0, "FORM") && at(8, "kuvA")) {
    *type = kTypeKUV;
  } else if (at(0, "RIFF") && at(8, "WAVE")) {
    *type = kTypeWAV;
  } else {
    return kUnknownFileType;
  }
  return kNoErr;
}

// The extension's guess stays in FileType until IdentifyOpened finds a match in the contents and
// overwrites it.
OSErr ReadHeader(SoundInfo* s) {
  // The contents decide the type; an extension that says otherwise is not an
  // error.
  s->FileType = static_cast<std::int8_t>(DetermineFileType(s->FilePath.c_str()));
  ForgetFailureCause();
  return NoBlocksAfter(ReadAndIdentify(s), s);
}

OSErr ReadOpenedHeader(SoundInfo* s) {
  ForgetFailureCause();
  return NoBlocksAfter(IdentifyOpened(s), s);
}

// Example: a seek leaves SkipFrames 1000, the block holds 4096 frames of 4 bytes; 3096 * 4 bytes
// move down from offset 4000. Skip is capped at FramesInBuffer so a short block cannot go
// negative. SkipFrames is cleared even when the read failed.
OSErr ReadBlock(SoundInfo* s) {
  const FormatOp read = Lookup(Table().readBlock, s->FileType);
  if (!read) {
    s->FramesInBuffer = 0;
    return kUnsupportedFileType;
  }
  const OSErr err = read(s);
  const std::int32_t skip = std::min(s->SkipFrames, s->FramesInBuffer);
  s->SkipFrames = 0;
  if (skip > 0) {
    const std::size_t skipped = static_cast<std::size_t>(skip) * s->BytesPerFrame;
    const std::size_t kept = static_cast<std::size_t>(s->FramesInBuffer - skip) * s->BytesPerFrame;
    std::memmove(s->Buffer.get(), s->Buffer.get() + skipped, kept);
    s->FramesInBuffer -= skip;
  }
  return err;
}

// FramesInSound itself is accepted, as the end of the sound. The buffer is dropped only once the
// format's seek succeeded, so a failure leaves FramesInBuffer and SkipFrames as they were.
OSErr SeekFrame(SoundInfo* s, std::int32_t frame) {
  const SeekOp seek = Lookup(Table().seekFrame, s->FileType);
  if (!seek) return kUnsupportedFileType;
  if (frame < 0 || frame > s->FramesInSound) return kPositionError;
  std::int32_t before = 0;
  const OSErr err = seek(s, frame, &before);
  if (err) return err;
  s->FramesInBuffer = 0;
  s->SkipFrames = before;
  return kNoErr;
}

OSErr WriteHeader(SoundInfo* s) {
  const FormatOp write = Lookup(Table().writeHeader, s->FileType);
  return write ? write(s) : kUnsupportedFileType;
}

// An empty buffer succeeds without a lookup, even for a type with no writer.
OSErr WriteBlock(SoundInfo* s) {
  if (s->FramesInBuffer == 0) return kNoErr;
  const FormatOp write = Lookup(Table().writeBlock, s->FileType);
  if (!write) return kUnsupportedFileType;
  const OSErr err = write(s);
  if (err == kNoErr) {
    s->FramesRemaining -= s->FramesInBuffer;
    s->FramesDone += s->FramesInBuffer;
    // Once any frame is written, FramesInSound follows FramesDone.
    if (s->FramesDone != 0) s->FramesInSound = s->FramesDone;
  }
  return err;
}

}  // namespace vz
