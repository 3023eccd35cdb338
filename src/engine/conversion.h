// Converting one file: WAV or AIFF to KUV, KUV to WAV (or to KUV again at a
// lower precision when the output is named so). Window-free: the conversion
// worker and the command-line tool both use it.
//
// Nothing the user owns is overwritten: the output goes to the wanted name
// only when that name is free, else to the first free numbered name (song1,
// song2, ... song98). When the caller asked to replace an existing file, the
// finished output is then renamed over it, and only if it completed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

struct ConversionRequest {
  std::string input;
  // The wanted output; empty: outputDir + the input's base name + ".kuv"
  // (".wav" for a KUV input). The first letter of its extension chooses the
  // output type: A(IFF, which has no writer), K(UV) or W(AV).
  std::string output;
  std::string outputDir;  // empty: beside the input
  bool replaceExisting = false;
  std::int16_t precisionBits = 16;  // at least two bits are always kept
  // The window's rules when false: a taken name gets a numbered one, and
  // what was written stays whatever happened. The tool's when true: the
  // output's whole extension (.kuv, .wav) sets its type, a taken name is
  // refused unless replaceExisting and never replaced unless it is a
  // regular file, and the output is written aside, invisible (unnamed where
  // the file system allows, else under a hidden name), and named only when
  // complete (or complete but damaged, 676), else dropped.
  bool writeAside = false;
  // Written aside: how many missing folders at the end of the output's
  // folder are made, once the output is complete.
  int newFolders = 1;
  // A KUV output carries an integrity record in every block; without them
  // it is exactly the plain format.
  bool blockChecksums = true;
  // The input's tags and channel mask go into the output, as far as its
  // format holds them; without them (and without checksums) a KUV output
  // is exactly the plain format.
  bool tags = true;
  // Polled after every block: set, the conversion ends there. The tool's
  // Ctrl-C stays set, to end every conversion running beside this one; the
  // window's Abort is meant for one file and is taken (cleared) by the
  // conversion it ends (takeCancel), so that it neither lingers into the
  // next file nor is cleared unseen.
  std::atomic<int>* cancel = nullptr;
  bool takeCancel = false;
  // The KUV coder's effort and verification for the first block; the
  // observer may change them before every block.
  CoderBlockSettings coder;
  // Given each channel's (g, t) as KUV blocks are written or read.
  CoderTrace trace;
  // The piece of the input converted, in seconds of its sound: from
  // startSeconds to endSeconds (below 0: to the end).
  double startSeconds = 0;
  double endSeconds = -1;
  // Threads the conversion may keep busy: from 2, the channels of each
  // block are decoded (KUV input) or coded (KUV output) on two threads.
  int threads = 1;
};

// Hooks for the host: all optional, all called on the converting thread.
class ConversionObserver {
 public:
  virtual ~ConversionObserver() = default;
  // May change the wanted output and whether it replaces an existing file
  // (the save dialog); a non-zero code skips the file (-1: cancelled).
  virtual OSErr ConfirmOutput(std::string* /*path*/, bool* /*replace*/) { return kNoErr; }
  // out.Coder.loss is the precision drop chosen for this file.
  virtual void Started(const SoundInfo& /*in*/, const SoundInfo& /*out*/) {}
  // Before every block: the window's worker copies the S slider and the
  // Verify switch here, so a change takes effect at the next block.
  virtual void BeforeBlock(CoderBlockSettings* /*settings*/) {}
  // A block as read, before the coder changes it in place (the monitor).
  virtual void BlockRead(const SoundInfo& /*in*/) {}
  virtual void BlockWritten(const SoundInfo& /*in*/, const SoundInfo& /*out*/) {}
};

struct ConversionResult {
  OSErr err = kNoErr;
  bool aborted = false;
  std::string wantedPath;      // the name asked for
  std::string outputPath;      // where the output is now
  bool numbered = false;       // the wanted name existed
  bool replaced = false;       // and the output was moved over it
  bool outputAtFault = false;  // err concerns the output, not the input
  // err's cause in words: the system's message, what was refused, or the
  // code's own message.
  std::string cause;
  std::int32_t inputBytes = 0;
  std::int32_t outputBytes = 0;
  std::int32_t frames = 0;
  double seconds = 0;  // of sound
  // Blocks of the input that failed their checks, and blocks of the output
  // that did not decode back to what was coded; either ends the file with
  // 676 once everything readable has been written.
  std::int32_t damagedBlocks = 0;
  double firstDamageSeconds = -1;  // where the first damaged block starts
  // Tags of the input that the output cannot hold, left out of it; the
  // conversion goes on without them.
  std::vector<SoundTag> tagsLeftOut;

  // The file err concerns: the output asked for, or the input.
  const std::string& FileAtFault(const std::string& input) const {
    return outputAtFault ? wantedPath : input;
  }
};

ConversionResult ConvertFile(const ConversionRequest& request, ConversionObserver* observer);

// The output asked for, before the host confirms it: the request's, or the
// input's base name `fname` (ParseFilePath's) with the extension of the
// type an input of `inputType` converts to, in the output folder.
std::string ProposedOutput(const ConversionRequest& request, const std::string& fname,
                           std::int8_t inputType);

// Why `tag` is left out of a KUV output, in words that name it.
std::string TagLeftOutText(const SoundTag& tag);

}  // namespace vz
