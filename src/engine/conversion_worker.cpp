// The conversion worker: converts the convert queue's files one after
// another, drawing the panel, monitoring each block on the audio device
// while nothing plays, and reporting each failed file once.
#include <string>

#include "engine/coder_trace.h"
#include "engine/conversion.h"
#include "engine/file_queues.h"
#include "engine/info_panel.h"
#include "engine/output_names.h"
#include "engine/wave_output.h"
#include "engine/workers.h"
#include "platform/helper_thread.h"
#include "platform/preferences.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "platform/window_services.h"
#include "sound/failure_cause.h"
#include "sound/stream_text.h"

namespace vz {
namespace {

// The S slider's effort and the Verify switch, as they are now. A written
// block is decoded again to check it only while nothing waits to be played,
// so the check never delays a playback.
CoderBlockSettings CoderFromFlags() {
  CoderBlockSettings settings;
  settings.effort = {cpref.BestSpeed.load(std::memory_order_relaxed),
                     cpref.RealTime.load(std::memory_order_relaxed)};
  settings.verify = IsSet(gVerify) && FirstPlay() == nullptr;
  return settings;
}

// The window's side of one file's conversion.
class WorkerObserver : public ConversionObserver {
 public:
  OSErr ConfirmOutput(std::string* path, bool* replace) override {
    if (!IsSet(gPlayingNow)) DrawFileInfo();
    const auto window = GetWindowServices();
    if (!IsSet(goprompt) || !window) return kNoErr;
    const OSErr code = window->SaveDialog("Save as:", path);
    if (code) {
      if (code != -1) error(code);
      skipped_ = true;
      return code;
    }
    SetOutputFolder(DirectoryPart(*path));
    // Confirmed in a dialog that asked before an existing name was chosen.
    *replace = true;
    return kNoErr;
  }

  void Started(const SoundInfo& in, const SoundInfo& out) override {
    gConvertingNow.store(1, std::memory_order_relaxed);
    out_ = &out;
    ShowControlText(kOutName, out.FilePath);
    // The browser shows the input's folder; refill it when the output lands
    // there.
    if (InputFolder().starts_with(DirectoryPart(out.FilePath))) {
      if (const auto window = GetWindowServices()) window->RefillBrowser();
    }
    ShowConverting(in, out);
    if (!IsSet(gPlayingNow)) DrawFileInfo();
  }

  void BeforeBlock(CoderBlockSettings* settings) override { *settings = CoderFromFlags(); }

  void BlockRead(const SoundInfo& in) override {
    // While a file plays, the device and the panel are the playback's.
    if (IsSet(gPlayingNow)) return;
    if (IsSet(gPlay)) {
      const OSErr err = QSound(in, *out_);
      if (err) {
        error(err, in.FilePath, "cannot be heard: " + FailureCause(err));
        gPlay.store(0, std::memory_order_relaxed);
      }
    } else {
      // Released: the device is let go once the blocks out are heard.
      DeQSound(WaveOutUser::kMonitor);
    }
  }

  // The save dialog did not confirm a name: the file is dropped, and any
  // failure of the dialog itself was reported already.
  bool Skipped() const { return skipped_; }

  void BlockWritten(const SoundInfo&, const SoundInfo& out) override {
    if (!IsSet(gPlayingNow)) UpdatePlay(out);
  }

 private:
  const SoundInfo* out_ = nullptr;
  bool skipped_ = false;
};

// The box names the file at fault and says why, as the kuv tool does; a
// damaged input says where its damage starts and that the rest was kept.
void ReportFailure(const std::string& input, const ConversionResult& result) {
  const std::string& file = result.FileAtFault(input);
  if (result.damagedBlocks > 0) {
    error(result.err, file,
          DamageText(result.damagedBlocks, result.firstDamageSeconds) + "; " + result.outputPath +
              " kept");
  } else {
    error(result.err, file, result.cause);
  }
}

// Tags the output could not hold are said, though the file converted.
void ReportTagsLeftOut(const std::string& input, const ConversionResult& result) {
  std::string text;
  for (const SoundTag& tag : result.tagsLeftOut) text += input + ": " + TagLeftOutText(tag) + "\n";
  ShowReport("Tags left out", text);
}

}  // namespace

void kuvconvert() {
  std::optional<std::string> name = NextFileOrEnd(true);
  while (name) {
    ShowControlText(kInName, *name);
    ConversionRequest request;
    request.input = *name;
    request.outputDir = OutputFolder();
    request.precisionBits = cpref.kuvprec.load(std::memory_order_relaxed);
    request.cancel = &gCancelComp;
    request.takeCancel = true;
    request.coder = CoderFromFlags();
    request.trace = TraceCoding;
    // A monitored conversion is paced by the device: a helper would only
    // wait.
    request.threads = IsSet(gPlay) ? 1 : CoderThreadsForOneStream();
    WorkerObserver observer;
    const ConversionResult result = ConvertFile(request, &observer);
    gConvertingNow.store(0, std::memory_order_relaxed);
    DeQSound(WaveOutUser::kMonitor);

    if (result.err && !observer.Skipped() && !IsSet(gQuit)) ReportFailure(*name, result);
    if (!result.tagsLeftOut.empty() && !IsSet(gQuit)) ReportTagsLeftOut(*name, result);
    // A failed or skipped file leaves the queue even with Loop on: it would
    // fail again for ever, one report each time.
    name = FinishHead(true, IsSet(gLoop) && !result.aborted && !result.err);
    if (const auto window = GetWindowServices()) window->InvalidatePanel();
  }
  ShowControlText(kInName, InputFolder());
  ShowControlText(kOutName, OutputFolder());
}

}  // namespace vz
