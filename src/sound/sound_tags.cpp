// Taking tags from a file's bytes.
#include "sound/sound_tags.h"

#include <algorithm>
#include <cstring>

namespace vz {
namespace {

constexpr std::uint32_t kFrontCentre = 0x4;
constexpr std::uint32_t kFrontLeftRight = 0x3;

// Looks at exactly four bytes, each of which must lie in printable ASCII, 0x20 to 0x7E.
bool IsTagId(const char* id) {
  return std::all_of(id, id + 4, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Recounted on each add; this stays cheap because kMaxSoundTags caps the tags at 64.
std::size_t TextBytes(const std::vector<SoundTag>& tags) {
  std::size_t bytes = 0;
  for (const SoundTag& tag : tags) bytes += tag.text.size();
  return bytes;
}

}  // namespace

void AddSoundTag(std::vector<SoundTag>* tags, const char* id, const std::uint8_t* bytes,
                 std::size_t count) {
  if (count == 0) return;  // an empty chunk's bytes may be no memory at all
  // The text stops at the first NUL or runs to `count`. For example, "Title\0\0" with a count of 7
  // keeps 5 bytes.
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(bytes, 0, count));
  const std::size_t length = end ? static_cast<std::size_t>(end - bytes) : count;
  if (length == 0 || !IsTagId(id) || tags->size() >= kMaxSoundTags ||
      TextBytes(*tags) + length > kMaxSoundTagBytes) {
    return;
  }
  tags->push_back({std::string(id, 4), std::string(reinterpret_cast<const char*>(bytes), length)});
}

// Only a mono mask of exactly front centre or a stereo mask of exactly front left and right is
// dropped. Any other mask is kept, including 0 on one channel.
bool ChannelMaskWorthKeeping(int channels, std::uint32_t mask) {
  return !(channels == 1 && mask == kFrontCentre) && !(channels == 2 && mask == kFrontLeftRight);
}

}  // namespace vz
