// The tag record: a KUV stream's tags and channel mask, in its first block.
//
// It is a control record (a channel tag with g = 0), which every KUV reader
// already reads past, taking the first four bytes of its payload,
// little-endian, as the block's frame count; this one gives the count the
// block has anyway. It follows the integrity record, if any, and goes
// before the channel records, so the block's checksum covers it. Record
// head 00 00 LL LL (LL: the payload's length, big-endian), then the
// payload, little-endian:
//   0  4  frames  the block's frame count
//   4  4  mark    "TAGS": tags follow
//   8  4  mask    the channels' speakers, a WAV channel mask
//  12  1  kept    1: the mask is the stream's; 0: the stream has none
//                 (the mask is 0)
//  13     entries to the end of the payload, each:
//         0  4  id      four printable characters (sound_tags.h)
//         4  2  length  of the text
//         6     text    without a NUL
// A stream with neither tags nor a mask has no tag record. The payload is
// 13 bytes, or 19 or more, never 16: the integrity record's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

// The whole record the stream's first block carries, head included; 0
// when it has nothing to carry.
std::size_t KuvTagRecordBytes(const SoundInfo& s);

// Leaves in `tags` those that fit one record together (its payload holds
// at most kKuvMaxRecordBytes), in their order, and returns the others. The
// writer stores only what fits: a caller that must say what was left out
// fits the tags first.
std::vector<SoundTag> FitTagsToKuvRecord(std::vector<SoundTag>* tags);

// The whole record for the stream's tags and mask, KuvTagRecordBytes long.
void StoreKuvTagRecord(const SoundInfo& s, std::uint32_t frames, std::uint8_t* record);

// Sets Tags, HasChannelMask and ChannelMask from the tag record among the records that go
// before the first block's channel records, from FilePos on: none when there
// is none. Moves the file position.
void ReadKUVTags(SoundInfo* s);

}  // namespace vz
