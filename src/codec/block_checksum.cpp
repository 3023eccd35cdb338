// XXH3-64: of zlib's CRC-32 and xxHash's XXH3 it is the one whose cost
// disappears beside the decoder (bench/README.md, "Block checksums").
#include "codec/block_checksum.h"

#include <xxhash.h>

#include <cstring>

#include "sound/byte_order.h"

namespace vz {
namespace {

// The mark at payload offset 4; ParseIntegrityPayload compares against it to tell whether a
// checksum follows.
constexpr char kMark[4] = {'X', 'X', 'H', '3'};

}  // namespace

std::uint64_t BlockChecksum(const std::uint8_t* samples, std::size_t sampleBytes,
                            const std::uint8_t* records, std::size_t recordBytes) {
  // The records' hash seeds the samples' hash, so a change in either byte range changes the one
  // 64-bit result.
  return XXH3_64bits_withSeed(samples, sampleBytes, XXH3_64bits(records, recordBytes));
}

void StoreIntegrityRecord(std::uint8_t* record, std::uint32_t frames, std::uint64_t checksum) {
  // Three zero bytes, then the payload length 16, giving the head 00 00 00 10.
  const std::uint8_t head[4] = {0, 0, 0, kIntegrityPayloadBytes};
  std::memcpy(record, head, sizeof head);
  StoreLE32(record + 4, frames);
  std::memcpy(record + 8, kMark, sizeof kMark);
  // Low half first, then high half, so the eight checksum bytes read as one little-endian word.
  StoreLE32(record + 12, static_cast<std::uint32_t>(checksum));
  StoreLE32(record + 16, static_cast<std::uint32_t>(checksum >> 32));
}

IntegrityPayload ParseIntegrityPayload(const std::uint8_t* payload) {
  IntegrityPayload p;
  p.frames = LoadLE32(payload);
  p.marked = std::memcmp(payload + 4, kMark, sizeof kMark) == 0;
  // Payload offsets are the record offsets less the 4-byte head; this joins the two halves stored
  // at record offsets 12 and 16.
  p.checksum = LoadLE32(payload + 8) | std::uint64_t{LoadLE32(payload + 12)} << 32;
  return p;
}

}  // namespace vz
