// The playback worker: plays the play queue's files one after another
// through the wave output ring, drawing the panel, and reports each failed
// file once. A playback takes the device and the panel over from a
// monitoring conversion, which gets them back when the playback ends.
#include <string>

#include "engine/file_queues.h"
#include "engine/info_panel.h"
#include "engine/wave_output.h"
#include "engine/workers.h"
#include "platform/run_flags.h"
#include "platform/window_services.h"
#include "sound/dispatch.h"
#include "sound/failure_cause.h"
#include "sound/stream_piece.h"
#include "sound/stream_text.h"

namespace vz {
namespace {

struct Played {
  OSErr err = kNoErr;
  bool stopped = false;  // by Stop, or by a play request that replaced it
  std::string cause;     // why err, in words
};

// Plays the opened stream block by block until it ends, fails or is
// stopped. A Stop is taken where the file ends for it; one that comes after
// the last block is left for FinishHead, which ends a Loop with it. Notes
// where the first damaged block starts.
Played PlayBlocks(SoundInfo* sp, double* firstDamageSeconds) {
  while (sp->FramesRemaining != 0) {
    const std::int32_t start = sp->FramesDone;
    const std::int32_t damagedBefore = sp->DamagedBlocks;
    OSErr err = ReadBlock(sp);
    if (sp->DamagedBlocks > damagedBefore && *firstDamageSeconds < 0) {
      *firstDamageSeconds = start / sp->FramesPerSecond;
    }
    if (!err && sp->FramesInBuffer > 0) err = QPSound(*sp);
    if (err) return {err, false, {}};
    UpdatePlay(*sp);
    if (gCancel.exchange(0) != 0) return {kNoErr, true, {}};
  }
  // Ended by itself: the last blocks are heard before the device closes,
  // unless Stop comes first.
  DrainWaveOut();
  return {};
}

Played PlayFile(const std::string& name) {
  SoundInfo sp;
  sp.FilePath = name;
  ParseFilePath(&sp);
  double firstDamageSeconds = -1;
  Played played{ReadHeader(&sp), false, {}};
  std::int32_t endFrame = 0;
  if (!played.err) played.err = SeekToPiece(&sp, gPlayFromSeconds.load(), -1, &endFrame);
  if (!played.err) {
    GetSInfoStr(&sp);
    ShowPlaying(sp);
    // From here a monitoring conversion stays silent; the first block
    // takes the device over from it.
    gPlayingNow.store(1, std::memory_order_relaxed);
    DrawFileInfo();
    played = PlayBlocks(&sp, &firstDamageSeconds);
  }
  if (played.err) played.cause = FailureCause(played.err);
  DeQSound(WaveOutUser::kPlayback);
  gPlayingNow.store(0, std::memory_order_relaxed);
  // Damaged blocks were played muted; the file still counts as failed.
  if (!played.err && sp.DamagedBlocks > 0) {
    played.err = kBadCompressedRecord;
    played.cause = DamageText(sp.DamagedBlocks, firstDamageSeconds) + ", played as silence";
  } else if (!played.err && sp.Incomplete) {
    played.err = kIncompleteFile;
    played.cause = "incomplete (still being written, or cut short): the " +
                   std::to_string(sp.FramesDone) + " frames of its whole blocks were played";
  }
  return played;
}

}  // namespace

void kuvplay() {
  std::optional<std::string> name = NextFileOrEnd(false);
  while (name) {
    ShowControlText(kPlayName, *name);
    const Played played = PlayFile(*name);
    if (played.err) error(played.err, *name, played.cause);
    // A failed file leaves the queue even with Loop on.
    name = FinishHead(false, IsSet(gLoop) && !played.stopped && !played.err);
    if (const auto window = GetWindowServices()) window->InvalidatePanel();
  }
  ShowControlText(kPlayName, PlayFolder());
}

}  // namespace vz
