// The information panel's contents, published by the workers and drawn
// through the window's panel canvas.
#include "engine/info_panel.h"

#include <mutex>

#include "platform/run_flags.h"
#include "platform/window_services.h"
#include "sound/stream_text.h"

namespace vz {
namespace {

// What the panel shows of one worker's stream. The workers publish copies,
// so the panel never reads a descriptor its worker is changing.
struct Shown {
  std::string fname, sinfo, ssize, label, time;
};

struct Published {
  std::mutex mutex;
  Shown playing, converting;
};

Published& Panel() {
  static Published* published = new Published;  // drawn by workers until the process ends
  return *published;
}

const char* TypeName(std::int8_t type) {
  switch (type) {
    case kTypeWAV:
      return "wav";
    case kTypeKUV:
      return "kuv";
    case kTypeAIFF:
      return "aif";
    default:
      return "?";
  }
}

Shown ShownOf(const SoundInfo& s, std::string label) {
  return {s.fname, s.sinfo, s.ssize, std::move(label), std::string()};
}

}  // namespace

std::string PlayLabel(std::int8_t type) {
  return std::string("[") + TypeName(type) + " File]";
}

std::string ConvertLabel(std::int8_t inType, std::int8_t outType) {
  return std::string("[") + TypeName(inType) + "->" + TypeName(outType) + "]";
}

void ShowPlaying(const SoundInfo& s) {
  Shown shown = ShownOf(s, PlayLabel(s.FileType));
  std::lock_guard lock(Panel().mutex);
  Panel().playing = std::move(shown);
}

void ShowConverting(const SoundInfo& in, const SoundInfo& out) {
  Shown shown = ShownOf(out, ConvertLabel(in.FileType, out.FileType));
  std::lock_guard lock(Panel().mutex);
  Panel().converting = std::move(shown);
}

void DrawFileInfo() {
  const auto window = GetWindowServices();
  if (!window) return;
  const PanelRect r = window->InfoPanel();
  Shown shown;
  {
    std::lock_guard lock(Panel().mutex);
    if (IsSet(gPlayingNow)) {
      shown = Panel().playing;
    } else if (IsSet(gConvertingNow)) {
      shown = Panel().converting;
    } else {
      // Clears the inside and keeps the frame.
      window->FillPanel(r.left + 1, r.top + 1, r.right, r.bottom,
                        window->SystemColorOf(SystemColor::kButtonFace));
      return;
    }
  }
  window->DrawPanelText(r.left + 6, r.top + 1, shown.fname);
  window->DrawPanelText(r.left + 6, r.top + 14, shown.sinfo);
  window->DrawPanelText(r.left + 6, r.top + 28, shown.ssize);
  if (r.right > 160) {
    window->DrawPanelText(r.right - window->PanelTextWidth(shown.label) - 4, r.top + 1,
                          shown.label);
  }
  window->DrawPanelText(r.left + 6, r.bottom - 17, shown.time);
}

void UpdatePlay(const SoundInfo& s) {
  const bool playing = IsSet(gPlayingNow);
  // Playing: the frames read out so far, up to three blocks ahead of what is
  // heard. Converting: the frames written, which is the input's length until
  // the first block is out.
  const double frames =
      playing ? double(s.FramesInSound) - s.FramesRemaining : double(s.FramesInSound);
  const double seconds = s.FramesPerSecond > 0 ? frames / s.FramesPerSecond : 0;
  std::string time = TimeToHMS(static_cast<float>(seconds));
  {
    std::lock_guard lock(Panel().mutex);
    (playing ? Panel().playing : Panel().converting).time = time;
  }
  const auto window = GetWindowServices();
  if (!window) return;
  const PanelRect r = window->InfoPanel();
  window->DrawPanelText(r.left + 6, r.bottom - 17, time);
}

}  // namespace vz
