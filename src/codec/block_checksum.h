// The integrity record written before the channel records of every block,
// and the checksum it carries.
//
// It is a control record (a channel tag with g = 0), which every KUV reader
// already reads past: the first four bytes of its payload, little-endian,
// set the block's frame count, and this one gives the count the block has
// anyway. Record head 00 00 00 10, then the payload, little-endian:
//   0  4  frames    the block's frame count
//   4  4  mark      "XXH3": a checksum follows
//   8  8  checksum  XXH3-64 of the block's coded sample values, seeded with
//                   XXH3-64 of the bytes of the records that follow this one
//                   (the first block's tag record, if any, and the channel
//                   records)
// The sample values are those the channel records decode to: interleaved
// 8- or 16-bit words (little-endian), 8-bit ones with the top bit inverted,
// before the reader restores the dropped bits or smooths. Together the two
// cover every stored bit of the block, and the writer takes the samples
// from its input, so a coder fault shows as well as damage on the disk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vz {

inline constexpr std::uint16_t kIntegrityPayloadBytes = 16;
inline constexpr std::size_t kIntegrityRecordBytes = 4 + kIntegrityPayloadBytes;

std::uint64_t BlockChecksum(const std::uint8_t* samples, std::size_t sampleBytes,
                            const std::uint8_t* records, std::size_t recordBytes);

// The whole record, head included.
void StoreIntegrityRecord(std::uint8_t* record, std::uint32_t frames, std::uint64_t checksum);

struct IntegrityPayload {
  bool marked = false;  // the mark is there; without it the record may be another writer's
  std::uint32_t frames = 0;
  std::uint64_t checksum = 0;
};

// A control record's payload of exactly kIntegrityPayloadBytes, read as an
// integrity record whether or not the mark survived.
IntegrityPayload ParseIntegrityPayload(const std::uint8_t* payload);

}  // namespace vz
