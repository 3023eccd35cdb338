// Writing and finding the tag record.
#include "codec/kuv_tag_record.h"

#include <cstring>

#include "codec/kuv_blocks.h"
#include "sound/byte_order.h"
#include "sound/file_io.h"

namespace vz {
namespace {

constexpr char kMark[4] = {'T', 'A', 'G', 'S'};
constexpr std::size_t kFixedBytes = 13;
constexpr std::size_t kEntryHeadBytes = 6;
// Records looked at before the channel records: a frame count, the
// integrity record and this one are all a writer puts there.
constexpr int kMostLeadRecords = 8;

std::size_t PayloadBytes(const std::vector<SoundTag>& tags) {
  std::size_t bytes = kFixedBytes;
  for (const SoundTag& tag : tags) bytes += kEntryHeadBytes + tag.text.size();
  return bytes;
}

// The entries of a payload that carries the mark; false for any other
// control record. Entries stop at the first that runs past the payload.
bool ParsePayload(const std::uint8_t* payload, std::size_t bytes, SoundInfo* s) {
  if (bytes < kFixedBytes || std::memcmp(payload + 4, kMark, sizeof kMark) != 0) return false;
  s->HasChannelMask = payload[12] == 1;
  if (s->HasChannelMask) s->ChannelMask = LoadLE32(payload + 8);
  for (std::size_t at = kFixedBytes; bytes - at >= kEntryHeadBytes;) {
    const std::uint16_t length = LoadLE16(payload + at + 4);
    if (length > bytes - at - kEntryHeadBytes) break;
    AddSoundTag(&s->Tags, reinterpret_cast<const char*>(payload + at), payload + at + 6, length);
    at += kEntryHeadBytes + length;
  }
  return true;
}

}  // namespace

std::size_t KuvTagRecordBytes(const SoundInfo& s) {
  if (s.Tags.empty() && !s.HasChannelMask) return 0;
  return kKuvRecordHeadBytes + PayloadBytes(s.Tags);
}

std::vector<SoundTag> FitTagsToKuvRecord(std::vector<SoundTag>* tags) {
  std::vector<SoundTag> kept, left;
  std::size_t bytes = kFixedBytes;
  for (SoundTag& tag : *tags) {
    const std::size_t entry = kEntryHeadBytes + tag.text.size();
    if (tag.id.size() == 4 && bytes + entry <= kKuvMaxRecordBytes) {
      bytes += entry;
      kept.push_back(std::move(tag));
    } else {
      left.push_back(std::move(tag));
    }
  }
  *tags = std::move(kept);
  return left;
}

void StoreKuvTagRecord(const SoundInfo& s, std::uint32_t frames, std::uint8_t* record) {
  StoreRecordHead({0, 0, 0, static_cast<std::uint16_t>(PayloadBytes(s.Tags))}, record);
  std::uint8_t* p = record + kKuvRecordHeadBytes;
  StoreLE32(p, frames);
  std::memcpy(p + 4, kMark, sizeof kMark);
  StoreLE32(p + 8, s.HasChannelMask ? s.ChannelMask : 0);
  p[12] = s.HasChannelMask ? 1 : 0;
  p += kFixedBytes;
  for (const SoundTag& tag : s.Tags) {
    std::memcpy(p, tag.id.data(), 4);
    StoreLE16(p + 4, static_cast<std::uint16_t>(tag.text.size()));
    std::memcpy(p + kEntryHeadBytes, tag.text.data(), tag.text.size());
    p += kEntryHeadBytes + tag.text.size();
  }
}

void ReadKUVTags(SoundInfo* s) {
  s->Tags.clear();
  s->HasChannelMask = false;
  s->ChannelMask = 0;
  std::FILE* file = s->File.get();
  std::int64_t at = s->FilePos;
  std::vector<std::uint8_t> payload;
  for (int n = 0; n < kMostLeadRecords; ++n) {
    std::uint8_t b[kKuvRecordHeadBytes];
    if (!SeekTo(file, at) || !ReadExactly(file, b, sizeof b)) return;
    const RecordHead head = ParseRecordHead(b);
    const bool control = head.tag >= 0 && head.tag < s->sd.numChannels && head.g == 0;
    // The channel records begin, or a record no writer makes.
    if (!control && head.tag != kFrameCountTag) return;
    if (control) {
      payload.resize(head.length);
      if (!ReadExactly(file, payload.data(), payload.size())) return;
      if (ParsePayload(payload.data(), payload.size(), s)) return;
    }
    at += kKuvRecordHeadBytes + head.length;
  }
}

}  // namespace vz
