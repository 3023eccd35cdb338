// KUV blocks: a group of records, one per channel, optionally preceded by a
// frame-count record.
//
// Record head, 4 bytes:
//   0  1  tag      channel 0..numChannels-1, or -1 (0xFF) for a frame count
//   1  1  param    8*g + t: g in the upper five bits (signed; -16 reads as
//                  16), t in the low three; 0 in a frame-count record
//   2  2  length   payload bytes, big-endian
// Channel record: the payload is the channel coded by sDoKUV (trailing zero
//   bytes dropped), with m = 8 for stored precisions up to 8 bits, else 16.
//   8-bit values are stored with the top bit inverted.
// Frame-count record: FF 00 00 04, then the frame count (big-endian) for
//   this block and every later one.
// Control record: a channel tag with g = 0; a payload of 4 or more bytes
//   sets the frame count from its first four, little-endian. This writer
//   makes two, each giving the count the block has anyway and told apart by
//   a 4-byte mark after it: the integrity record ("XXH3",
//   block_checksum.h) before the channel records of every block, and the
//   tag record ("TAGS", kuv_tag_record.h) after it in the first block.
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/byte_order.h"
#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

inline constexpr std::int32_t kKuvRecordHeadBytes = 4;
inline constexpr std::int32_t kKuvMaxRecordBytes = 65535;
inline constexpr std::int32_t kKuvWorkBufferHalfBytes = 65000;
inline constexpr std::int8_t kFrameCountTag = -1;

// A record head's fields, as the writer stores them and the reader takes
// them back.
struct RecordHead {
  std::int8_t tag;
  int g, t;  // g = 0 in a frame-count or control record
  std::uint16_t length;
};

inline void StoreRecordHead(const RecordHead& h, std::uint8_t* b) {
  b[0] = static_cast<std::uint8_t>(h.tag);
  b[1] = static_cast<std::uint8_t>(8 * h.g + h.t);
  StoreBE16(b + 2, h.length);
}

inline RecordHead ParseRecordHead(const std::uint8_t* b) {
  const auto param = static_cast<std::int8_t>(b[1]);
  RecordHead h{static_cast<std::int8_t>(b[0]), param >> 3, param & 7, LoadBE16(b + 2)};
  if (h.g == -16) h.g = 16;
  return h;
}

// Drops the stream's loss bits, searches and codes each channel, writes the
// block, with its integrity record first when the stream asks for checksums,
// all as the stream's Coder settings say. Changes the samples in Buffer in
// place. A block whose records do not decode back to its samples is written
// and counted in DamagedBlocks.
OSErr WriteKUVBlock(SoundInfo* s);

// Seen by each channel's coded bytes before they are verified, so a test
// can play a faulty coder; null in every real run.
using CodedRecordHook = void (*)(std::uint8_t* coded, std::int32_t bytes);
extern std::atomic<CodedRecordHook> gCodedRecordHook;

// Reads and decodes one block into Buffer in the internal sample form,
// calling the stream's trace, if any, with each channel's parameters. A
// block that fails its checks is delivered with what could be decoded (a
// channel without a record is silent) and counted in DamagedBlocks; one
// whose integrity record matched is counted in CheckedBlocks.
OSErr ReadKUVBlock(SoundInfo* s);

// Reads past one block's records without decoding them, following its
// frame-count records: FramesPerBlock is the block's frame count after it.
OSErr SkipKUVBlock(SoundInfo* s);

// Shift each sample left by Loss bits, keeping 8 or 16 bits.
void LeftShift8(std::uint8_t* tbuf, std::int32_t nbytes, int Loss);
void LeftShift16(std::uint8_t* tbuf, std::int32_t nbytes, int Loss);

}  // namespace vz
