// What a sound file says about its sound besides the samples: its text
// tags (title, artist, ...) and the speakers its channels feed. Every
// format speaks of tags in the four-character identifiers of a WAV file's
// LIST/INFO chunk, which the other formats map onto:
//   INAM title   IART artist   IPRD album     ICMT comment   ICRD date
//   IGNR genre   ITRK track    ICOP copyright ISFT software
// and any other four printable characters a file uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

struct SoundTag {
  std::string id;    // four printable ASCII characters
  std::string text;  // the file's bytes up to any NUL; never empty
  bool operator==(const SoundTag&) const = default;
};

// Bounds on what a reader takes from a hostile file: no real file comes
// near them, and a header's tags always fit in memory at once.
inline constexpr std::size_t kMaxSoundTags = 64;
inline constexpr std::size_t kMaxSoundTagBytes = 1 << 20;  // of all texts together

// Adds the tag `id` with the text `bytes` holds up to its first NUL. A tag
// is passed over when its identifier is not four printable characters, its
// text is empty, or it would take the tags past the bounds above.
void AddSoundTag(std::vector<SoundTag>* tags, const char* id, const std::uint8_t* bytes,
                 std::size_t count);

// Whether the speakers of a WAV file's channels (the extensible format's
// channel mask) say more than the plain format does: they do for more than
// two channels, whatever the mask, and for one or two channels anywhere but
// in their usual places (front centre; front left and right).
bool ChannelMaskWorthKeeping(int channels, std::uint32_t mask);

}  // namespace vz
