// One file's conversion, from opening the input to the finished output.
#include "engine/conversion.h"

#include <cstdio>
#include <filesystem>

#include "codec/kuv_blocks.h"
#include "codec/kuv_container.h"
#include "engine/output_names.h"
#include "platform/helper_thread.h"
#include "sound/dispatch.h"
#include "sound/failure_cause.h"
#include "sound/file_io.h"
#include "sound/stream_text.h"
#include "sound/wav.h"

namespace vz {
namespace {

std::string DefaultExtension(std::int8_t outputType) {
  return outputType == kTypeWAV ? ".wav" : ".kuv";
}

// The output descriptor starts as a copy of the input's, sharing its block
// buffer and its helper thread (the two streams never work at once), with
// its own coder state and counts.
void PrepareOutput(const SoundInfo& in, SoundInfo* out) {
  *out = in;
  out->File.reset();
  out->sd.sampleSize = in.sd.sampleSize <= 8 ? 8 : 16;
  out->xBuffer1.clear();
  out->xBufferSize = 0;
  out->cheads.clear();
  out->ncheads = out->mcheads = 0;
  out->dwnd = 0;
  out->Lastg.clear();
  out->Lastt.clear();
  out->DecodedPlanes.clear();
  // Sizes count what this output has written, so a header written before
  // or without any block tells the truth.
  out->FileSize = out->FilePos = 0;
  out->FramesDone = out->FramesInSound = 0;
  out->DamagedBlocks = 0;
}

bool Cancelled(const ConversionRequest& request) {
  if (!request.cancel) return false;
  return (request.takeCancel ? request.cancel->exchange(0)
                             : request.cancel->load(std::memory_order_relaxed)) != 0;
}

double SecondsAt(const SoundInfo& s, std::int32_t frame) {
  return s.FramesPerSecond > 0 ? frame / s.FramesPerSecond : 0;
}

// Notes the first block found damaged, on either side.
void NoteDamage(const SoundInfo& s, std::int32_t blockStart, std::int32_t* seen,
                ConversionResult* result) {
  if (s.DamagedBlocks == *seen) return;
  result->damagedBlocks += s.DamagedBlocks - *seen;
  *seen = s.DamagedBlocks;
  if (result->firstDamageSeconds < 0) result->firstDamageSeconds = SecondsAt(s, blockStart);
}

// The block loop. A read that ends early still hands over the frames it
// got: they are written before the code is returned.
OSErr CopyBlocks(const ConversionRequest& request, SoundInfo* in, SoundInfo* out,
                 ConversionObserver* observer, ConversionResult* result) {
  std::int32_t inDamage = 0, outDamage = 0;
  while (in->FramesRemaining != 0) {
    const std::int32_t blockStart = in->FramesDone;
    const OSErr readErr = ReadBlock(in);
    observer->BeforeBlock(&out->Coder.block);
    NoteDamage(*in, blockStart, &inDamage, result);
    out->Buffer = in->Buffer;
    out->FramesInBuffer = in->FramesInBuffer;
    if (out->FramesInBuffer > 0) {
      observer->BlockRead(*in);
      const OSErr writeErr = WriteBlock(out);
      NoteDamage(*out, blockStart, &outDamage, result);
      if (writeErr) {
        result->outputAtFault = true;
        return writeErr;
      }
    }
    if (readErr) {
      if (result->firstDamageSeconds < 0) {
        result->firstDamageSeconds = SecondsAt(*in, in->FramesDone);
      }
      return readErr;
    }
    observer->BlockWritten(*in, *out);
    if (Cancelled(request)) {
      result->aborted = true;
      return kNoErr;
    }
  }
  return result->damagedBlocks > 0 ? kBadCompressedRecord : kNoErr;
}

// What no block writer could store, refused before the output is created.
OSErr CheckOutputLimits(const SoundInfo& out) {
  const std::int64_t frames = out.FramesRemaining;
  if (out.FileType == kTypeWAV) {
    const std::int64_t bytes = kWavHeaderBytes + frames * out.BytesPerFrame;
    return bytes > kMaxFileBytes ? kOutputTooLarge : kNoErr;
  }
  if (out.FileType != kTypeKUV) return kUnsupportedFileType;
  if (out.sd.numChannels > kKuvMaxChannels) {
    return Refuse(kUnsupportedFileType, std::to_string(out.sd.numChannels) +
                                            " channels: a KUV file holds at most " +
                                            std::to_string(kKuvMaxChannels));
  }
  // An incompressible channel is stored whole; its record must still fit
  // the 16-bit length field.
  const int stored = out.sd.sampleSize - out.Coder.loss <= 8 ? 1 : 2;
  if (std::int64_t{out.FramesPerBlock} * stored + 8 > kKuvMaxRecordBytes) {
    char why[96];
    // A block holds a tenth of a second.
    std::snprintf(why, sizeof why, "%.0f Hz: KUV stores %d-bit sound up to about %d KHz",
                  out.FramesPerSecond, stored * 8, (kKuvMaxRecordBytes - 8) / stored / 100);
    return Refuse(kUnsupportedFileType, why);
  }
  return kNoErr;
}

OSErr CloseOutput(SoundInfo* out) {
  if (!out->File) return kNoErr;
  const bool flushed = Flush(out->File.get());
  out->File.reset();
  return flushed ? kNoErr : kIOError;
}

// An output written aside takes its name only when it is whole: complete,
// or complete but damaged (the damage is reported, the rest is worth
// having). Anything else is removed.
ConversionResult CommitOutput(const std::string& aside, const std::string& wanted, bool replace,
                              ConversionResult result) {
  const bool whole =
      !result.aborted &&
      (!result.err || (result.err == kBadCompressedRecord && result.damagedBlocks > 0));
  if (whole) {
    const bool existed = CheckOutputName(wanted, false) == kOutputExists;
    const OSErr err = CommitAsideFile(aside, wanted, replace);
    if (!err) {
      result.outputPath = wanted;
      result.replaced = existed;
      return result;
    }
    result.err = err;
    result.cause = FailureCause(err);
    result.outputAtFault = true;
  }
  std::remove(aside.c_str());
  result.outputPath.clear();
  result.outputBytes = 0;
  return result;
}

ConversionResult Convert(const ConversionRequest& request, ConversionObserver* observer) {
  ConversionObserver silent;
  if (!observer) observer = &silent;
  ConversionResult result;
  SoundInfo in, out;
  in.FilePath = request.input;
  ParseFilePath(&in);
  in.Coder.block = request.coder;
  in.Coder.trace = request.trace;
  in.Coder.threads = request.threads;
  result.err = ReadHeader(&in);
  if (result.err) return result;
  // Only a sound of several channels gives a helper work.
  if (request.threads >= 2 && in.sd.numChannels >= 2) in.CoderHelper = HelperThread::TryStart();
  GetSInfoStr(&in);
  result.inputBytes = in.FileSize;
  PrepareOutput(in, &out);

  out.FileType = in.FileType == kTypeKUV ? kTypeWAV : kTypeKUV;
  const std::string extension = DefaultExtension(out.FileType);
  std::string wanted = request.output;
  if (wanted.empty()) {
    std::string dir = request.outputDir.empty() ? DirectoryPart(request.input) : request.outputDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    wanted = dir + in.fname + extension;
  }
  bool replace = request.replaceExisting;
  result.err = observer->ConfirmOutput(&wanted, &replace);
  if (result.err) return result;
  result.wantedPath = wanted;
  out.FilePath = wanted;
  ParseFilePath(&out);

  if (request.writeAside) {
    out.FileType = TypeForExtension(wanted);
    result.err = out.FileType == kTypeUnknown
                     ? Refuse(kUnsupportedFileType, "vezazi writes .kuv and .wav files")
                     : CheckOutputName(wanted, replace);
  } else {
    out.FileType = TypeForOutputName(wanted, out.FileType);
  }
  out.sd.sampleCount = out.oFramesPerBlock = out.FramesPerBlock;
  out.Coder.checksums = request.blockChecksums;
  const std::int16_t loss = LossForPrecision(request.precisionBits, out.sd.sampleSize);
  out.Coder.loss = loss;
  out.Coder.threads = request.threads;
  if (!result.err) result.err = CheckOutputLimits(out);
  if (!result.err && request.writeAside) {
    result.err = CreateAsideFile(wanted, &out.FilePath, &out.File);
  } else if (!result.err) {
    // A numbered name keeps the extension that was chosen.
    const std::string chosen = ExtensionPart(wanted);
    result.err =
        ChooseFreeName(wanted, out.fname, chosen.empty() ? extension : chosen, &out.FilePath);
    if (!result.err) result.err = CreateOutputFile(out.FilePath, &out.File);
  }
  if (result.err) {
    result.outputAtFault = true;
    return result;
  }
  result.outputPath = out.FilePath;
  result.numbered = !request.writeAside && out.FilePath != wanted;
  // Whatever failed on the way here was recovered from (a missing folder).
  ForgetFailureCause();

  // The panel shows the precision kept and, until the first block is out,
  // the input's size; the output's own counts start from nothing.
  out.sd.sampleSize = static_cast<std::int16_t>(out.sd.sampleSize - out.Coder.loss);
  out.FileSize = in.FileSize;
  GetSInfoStr(&out);
  out.FileSize = 0;
  out.sd.sampleSize = static_cast<std::int16_t>(out.sd.sampleSize + out.Coder.loss);

  observer->Started(in, out);
  result.err = CopyBlocks(request, &in, &out, observer, &result);
  // Said now: finishing the output after a failure may fail again, as a
  // consequence.
  if (result.err) result.cause = FailureCause(result.err);
  // Also after an error or an abort, so what was written is well formed.
  const OSErr headerErr = WriteHeader(&out);
  const OSErr closeErr = CloseOutput(&out);
  in.File.reset();
  if (!result.err && (headerErr || closeErr)) {
    result.err = headerErr ? headerErr : closeErr;
    result.outputAtFault = true;
  }
  result.frames = out.FramesDone;
  result.seconds = in.FramesPerSecond > 0 ? out.FramesDone / in.FramesPerSecond : 0;
  std::error_code ignored;
  result.outputBytes = static_cast<std::int32_t>(std::filesystem::file_size(out.FilePath, ignored));
  if (request.writeAside) return CommitOutput(out.FilePath, wanted, replace, result);
  if (result.err || result.aborted || !result.numbered || !replace) return result;

  // The new file is complete and closed: now it may take the old one's name.
  std::error_code moved;
  std::filesystem::rename(out.FilePath, wanted, moved);
  if (moved) {
    NoteSystemError(moved.value());
    result.err = kOperationFailed;
    return result;
  }
  result.outputPath = wanted;
  result.replaced = true;
  return result;
}

}  // namespace

std::int16_t LossForPrecision(std::int16_t precisionBits, std::int16_t sampleSize) {
  if (precisionBits >= sampleSize) return 0;
  const int loss = sampleSize - precisionBits;
  return static_cast<std::int16_t>(loss > sampleSize - 2 ? sampleSize - 2 : loss);
}

ConversionResult ConvertFile(const ConversionRequest& request, ConversionObserver* observer) {
  ConversionResult result = Convert(request, observer);
  // In words on the converting thread, where the cause was noted.
  if (result.err && result.cause.empty()) result.cause = FailureCause(result.err);
  return result;
}

}  // namespace vz
