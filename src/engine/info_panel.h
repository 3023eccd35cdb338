// The information panel: the file being played or converted (its name,
// characteristics and size, a type label on the right) and its elapsed
// time. Workers publish what the panel shows; DrawFileInfo draws it from
// any thread through the window's panel canvas. Playback wins when both
// workers run.
#pragma once

#include "sound/sound_info.h"

namespace vz {

// What a worker publishes when it starts a file: the shown descriptor's
// texts and types. For a conversion, `in` gives the label's input type.
void ShowPlaying(const SoundInfo& s);
void ShowConverting(const SoundInfo& in, const SoundInfo& out);

// "[wav File]" while playing; "[wav->" + "kuv]" while converting.
std::string PlayLabel(std::int8_t type);
std::string ConvertLabel(std::int8_t inType, std::int8_t outType);

// Draws the panel's contents for the running stream, or clears the panel
// (keeping its frame) when none runs.
void DrawFileInfo();

// Draws the elapsed time of `s` on the panel's time line: frames read out of
// a playing stream, frames written while converting.
void UpdatePlay(const SoundInfo& s);

}  // namespace vz
