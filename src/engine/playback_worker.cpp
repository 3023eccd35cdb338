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
#include "sound/stream_text.h"

namespace vz {
namespace {

// Plays the opened stream block by block until it ends, fails or is
// stopped.
OSErr PlayBlocks(SoundInfo* sp) {
  while (sp->FramesRemaining != 0) {
    OSErr err = ReadBlock(sp);
    if (!err && sp->FramesInBuffer > 0) err = QPSound(*sp);
    if (err) return err;
    UpdatePlay(*sp);
    if (IsSet(gCancel)) return kNoErr;
  }
  // Ended by itself: the last blocks are heard before the device closes.
  if (!IsSet(gCancel)) DrainWaveOut();
  return kNoErr;
}

OSErr PlayFile(const std::string& name) {
  SoundInfo sp;
  sp.FilePath = name;
  ParseFilePath(&sp);
  OSErr err = ReadHeader(&sp);
  if (!err) {
    GetSInfoStr(&sp);
    ShowPlaying(sp);
    // From here a monitoring conversion stays silent; the first block
    // takes the device over from it.
    gPlayingNow.store(1, std::memory_order_relaxed);
    DrawFileInfo();
    err = PlayBlocks(&sp);
  }
  DeQSound(WaveOutUser::kPlayback);
  gPlayingNow.store(0, std::memory_order_relaxed);
  // Damaged blocks were played muted; the file still counts as failed.
  if (!err && sp.DamagedBlocks > 0) err = kBadCompressedRecord;
  return err;
}

}  // namespace

void kuvplay() {
  bool first = true;
  bool failed = false;
  for (;;) {
    if (!first) {
      // A failed file leaves the queue even with Loop on.
      if (!IsSet(gLoop) || IsSet(gCancel) || failed) DeQFile(FirstPlay());
      if (const auto window = GetWindowServices()) window->InvalidatePanel();
    }
    first = false;
    if (IsSet(gQuit)) ClearFileList();
    const std::optional<std::string> name = NextFileOrEnd(false);
    if (!name) {
      ShowControlText(kPlayName, PlayFolder());
      gCancel.store(0, std::memory_order_relaxed);
      return;
    }
    gCancel.store(0, std::memory_order_relaxed);
    ShowControlText(kPlayName, *name);
    const OSErr err = PlayFile(*name);
    failed = err != kNoErr;
    if (failed) error(err);
  }
}

}  // namespace vz
