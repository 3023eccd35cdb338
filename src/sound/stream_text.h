// The texts the information panel shows for a stream: its name, its
// characteristics line and its duration-and-size line.
#pragma once

#include <cstdint>
#include <string>

#include "sound/sound_info.h"

namespace vz {

// fname = the base name of FilePath: no directory, no extension, cut to
// kFnameMaxChars characters.
void ParseFilePath(SoundInfo* s);

// sinfo = "16 bit 44.1 KHz Stereo"; ssize = "3:25.50 Sec, 36.1 MB".
void GetSInfoStr(SoundInfo* s);

// "1:02:03.25", "3:25.50" or "7.50" for a time in seconds.
std::string TimeToHMS(float tTime);

// "1 damaged block, at 0:12.40" or "3 damaged blocks, the first at 0:12.40".
std::string DamageText(std::int32_t blocks, double firstSeconds);

}  // namespace vz
