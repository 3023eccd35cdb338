// One file's conversion, from opening the input to the finished output.
#include "engine/conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "codec/kuv_blocks.h"
#include "codec/kuv_container.h"
#include "codec/kuv_tag_record.h"
#include "engine/output_names.h"
#include "platform/helper_thread.h"
#include "sound/dispatch.h"
#include "sound/failure_cause.h"
#include "sound/file_io.h"
#include "sound/stream_piece.h"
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
  out->BlocksAhead.reset();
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
OSErr CopyBlocks(const ConversionRequest& request, std::int32_t endFrame, SoundInfo* in,
                 SoundInfo* out, ConversionObserver* observer, ConversionResult* result) {
  std::int32_t inDamage = 0, outDamage = 0;
  while (in->FramesRemaining != 0 && in->FramesDone < endFrame) {
    const std::int32_t blockStart = in->FramesDone;
    const OSErr readErr = ReadBlock(in);
    // A piece asked for ends part way into its last block.
    in->FramesInBuffer -= std::clamp(in->FramesDone - endFrame, 0, in->FramesInBuffer);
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
  if (out.FileType == kTypeWAV) {
    const std::int64_t bytes =
        WavHeaderBytes(out) + std::int64_t{out.FramesRemaining} * out.BytesPerFrame;
    return bytes > kMaxFileBytes ? kOutputTooLarge : kNoErr;
  }
  return out.FileType == kTypeKUV ? CheckKUVLimits(out) : kUnsupportedFileType;
}

// Reads the header and readies the input's coder settings.
OSErr OpenInput(const ConversionRequest& request, SoundInfo* in) {
  in->FilePath = request.input;
  ParseFilePath(in);
  in->Coder.block = request.coder;
  in->Coder.trace = request.trace;
  in->Coder.threads = request.threads;
  return ReadHeader(in);
}

// Only a sound of several channels gives a helper work in both streams; the
// output shares the input's helper. (A mono KUV's reader starts its own
// when it reads ahead.)
void StartHelper(const ConversionRequest& request, SoundInfo* in) {
  if (request.threads >= 2 && in->sd.numChannels >= 2) in->CoderHelper = HelperThread::TryStart();
}

// Where the output goes and how it takes its name.
struct OutputPlan {
  std::string wanted;  // the name asked for or confirmed
  bool replace = false;
  std::string extension;  // of the default type, for numbered names
  AsideOutput aside;      // the tool's write-aside rule
};

// The output's default type, and the name asked for: the request's, or the
// input's base name with that type's extension in the output folder.
void ProposeOutput(const ConversionRequest& request, const SoundInfo& in, SoundInfo* out,
                   OutputPlan* plan) {
  out->FileType = in.FileType == kTypeKUV ? kTypeWAV : kTypeKUV;
  plan->extension = DefaultExtension(out->FileType);
  plan->wanted = ProposedOutput(request, in.fname, in.FileType);
  plan->replace = request.replaceExisting;
}

// The type the confirmed name asks for. The tool refuses an extension it
// cannot write and a name it may not take before any work is done.
OSErr TypeOutput(const ConversionRequest& request, const OutputPlan& plan, SoundInfo* out) {
  out->FilePath = plan.wanted;
  ParseFilePath(out);
  if (!request.writeAside) {
    out->FileType = TypeForOutputName(plan.wanted, out->FileType);
    return kNoErr;
  }
  out->FileType = TypeForExtension(plan.wanted);
  return out->FileType == kTypeUnknown
             ? Refuse(kUnsupportedFileType, "vezazi writes .kuv and .wav files")
             : CheckOutputName(plan.wanted, plan.replace);
}

void SetOutputCoding(const ConversionRequest& request, SoundInfo* out) {
  out->sd.sampleCount = out->oFramesPerBlock = out->FramesPerBlock;
  out->Coder.checksums = request.blockChecksums;
  out->Coder.loss = LossForPrecision(request.precisionBits, out->sd.sampleSize);
  out->Coder.threads = request.threads;
}

// The tags the output takes: none when the request leaves them out, else
// those its format holds; the others are noted to be said.
void ChooseTags(const ConversionRequest& request, SoundInfo* out, ConversionResult* result) {
  if (!request.tags) {
    out->Tags.clear();
    out->HasChannelMask = false;
    out->ChannelMask = 0;
  } else if (out->FileType == kTypeKUV) {
    result->tagsLeftOut = FitTagsToKuvRecord(&out->Tags);
  }
}

// The window's rule: the wanted name if free, else the first free numbered
// one. The tool's: aside, named only once whole.
OSErr CreateOutput(const ConversionRequest& request, OutputPlan* plan, SoundInfo* out,
                   ConversionResult* result) {
  OSErr err;
  if (request.writeAside) {
    err = CreateAsideFile(plan->wanted, request.newFolders, &plan->aside);
    out->File = plan->aside.file;
  } else {
    // A numbered name keeps the extension that was chosen.
    const std::string chosen = ExtensionPart(plan->wanted);
    err = ChooseFreeName(plan->wanted, out->fname, chosen.empty() ? plan->extension : chosen,
                         &out->FilePath);
    if (!err) err = CreateOutputFile(out->FilePath, &out->File);
  }
  if (err) return err;
  result->outputPath = out->FilePath;
  result->numbered = !request.writeAside && out->FilePath != plan->wanted;
  // Whatever failed on the way here was recovered from (a missing folder).
  ForgetFailureCause();
  return kNoErr;
}

// The panel shows the precision kept and, until the first block is out,
// the input's size; the output's own counts start from nothing.
void DescribeOutput(const SoundInfo& in, SoundInfo* out) {
  out->sd.sampleSize = static_cast<std::int16_t>(out->sd.sampleSize - out->Coder.loss);
  out->FileSize = in.FileSize;
  GetSInfoStr(out);
  out->FileSize = 0;
  out->sd.sampleSize = static_cast<std::int16_t>(out->sd.sampleSize + out->Coder.loss);
}

std::int32_t BytesOnDisk(std::FILE* file) {
  struct stat status = {};
  return fstat(fileno(file), &status) == 0 ? static_cast<std::int32_t>(status.st_size) : 0;
}

// Rewrites the header, after an error or an abort as well, so what was
// written is well formed, and hands everything to the system.
void FinishOutput(SoundInfo* out, ConversionResult* result) {
  const OSErr headerErr = WriteHeader(out);
  const bool flushed = Flush(out->File.get());
  if (!result->err && (headerErr || !flushed)) {
    result->err = headerErr ? headerErr : kIOError;
    result->outputAtFault = true;
  }
  result->frames = out->FramesDone;
  result->outputBytes = BytesOnDisk(out->File.get());
}

// An output written aside takes its name only when it is whole: complete,
// complete but damaged, or all an incomplete input holds (the failure is
// reported, the rest is worth having). Anything else is dropped.
void CommitAside(OutputPlan* plan, ConversionResult* result) {
  const bool whole =
      !result->aborted && (!result->err || result->err == kIncompleteFile ||
                           (result->err == kBadCompressedRecord && result->damagedBlocks > 0));
  if (whole) {
    const bool existed = CheckOutputName(plan->wanted, false) == kOutputExists;
    const OSErr err = CommitAsideFile(plan->aside, plan->wanted, plan->replace);
    if (!err) {
      result->outputPath = plan->wanted;
      result->replaced = existed;
      plan->aside.file.reset();
      return;
    }
    result->err = err;
    result->cause = FailureCause(err);
    result->outputAtFault = true;
  }
  DropAsideFile(&plan->aside);
  result->outputPath.clear();
  result->outputBytes = 0;
}

// The window's confirmed replacement: the new file is complete and closed,
// so now it may take the old one's name.
void CommitNumbered(const OutputPlan& plan, ConversionResult* result) {
  if (result->err || result->aborted || !result->numbered || !plan.replace) return;
  std::error_code moved;
  std::filesystem::rename(result->outputPath, plan.wanted, moved);
  if (moved) {
    NoteSystemError(moved.value());
    result->err = kOperationFailed;
    return;
  }
  result->outputPath = plan.wanted;
  result->replaced = true;
}

ConversionResult Convert(const ConversionRequest& request, ConversionObserver* observer) {
  ConversionResult result;
  SoundInfo in, out;
  result.err = OpenInput(request, &in);
  std::int32_t endFrame = 0;
  if (!result.err) {
    result.err = SeekToPiece(&in, request.startSeconds, request.endSeconds, &endFrame);
  }
  if (result.err) return result;
  StartHelper(request, &in);
  GetSInfoStr(&in);
  result.inputBytes = in.FileSize;
  PrepareOutput(in, &out);
  out.FramesRemaining = endFrame - (in.FramesDone + in.SkipFrames);

  OutputPlan plan;
  ProposeOutput(request, in, &out, &plan);
  // The host may change the name (the window's save dialog); a non-zero
  // code skips the file.
  result.err = observer->ConfirmOutput(&plan.wanted, &plan.replace);
  if (result.err) return result;
  result.wantedPath = plan.wanted;
  result.err = TypeOutput(request, plan, &out);
  SetOutputCoding(request, &out);
  ChooseTags(request, &out, &result);
  if (!result.err) result.err = CheckOutputLimits(out);
  if (!result.err) result.err = CreateOutput(request, &plan, &out, &result);
  if (result.err) {
    result.outputAtFault = true;
    return result;
  }
  DescribeOutput(in, &out);

  observer->Started(in, out);
  result.err = CopyBlocks(request, endFrame, &in, &out, observer, &result);
  if (!result.err && in.Incomplete) result.err = kIncompleteFile;
  // Said now: finishing the output after a failure may fail again, as a
  // consequence.
  if (result.err) result.cause = FailureCause(result.err);
  FinishOutput(&out, &result);
  in.File.reset();
  result.seconds = in.FramesPerSecond > 0 ? out.FramesDone / in.FramesPerSecond : 0;
  if (request.writeAside) {
    CommitAside(&plan, &result);
    return result;
  }
  out.File.reset();
  CommitNumbered(plan, &result);
  return result;
}

}  // namespace

std::string ProposedOutput(const ConversionRequest& request, const std::string& fname,
                           std::int8_t inputType) {
  if (!request.output.empty()) return request.output;
  std::string dir = request.outputDir.empty() ? DirectoryPart(request.input) : request.outputDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + fname + DefaultExtension(inputType == kTypeKUV ? kTypeWAV : kTypeKUV);
}

std::string TagLeftOutText(const SoundTag& tag) {
  return "tag " + tag.id + " of " + std::to_string(tag.text.size()) +
         " bytes left out: a KUV file's tags take at most " +
         std::to_string(kKuvMaxRecordBytes) + " bytes in all";
}

ConversionResult ConvertFile(const ConversionRequest& request, ConversionObserver* observer) {
  ConversionObserver silent;
  ConversionResult result = Convert(request, observer ? observer : &silent);
  // In words on the converting thread, where the cause was noted.
  if (result.err && result.cause.empty()) result.cause = FailureCause(result.err);
  return result;
}

}  // namespace vz
