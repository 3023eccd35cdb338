// Walking the chunks of a RIFF or IFF file. A chunk is a 4-byte identifier,
// a 32-bit length in the file's byte order, the contents, and one pad byte
// when the length is odd. Every step moves forward, so a walk over hostile
// lengths always ends at the end of the file.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vz {

enum class ByteOrder { kLittle, kBig };

struct ChunkHead {
  char id[4];
  std::uint32_t size;      // as stored: 0xFFFFFFFF is a length, not -1
  std::int64_t position;   // of the identifier
  std::int64_t dataStart;  // of the contents
  bool Is(const char* four) const;
};

// Reads the head of the chunk at `position`; false when the file ends first.
bool ReadChunkHead(std::FILE* file, std::int64_t position, ByteOrder order, ChunkHead* head);

enum class OddLength { kPadded, kUnpadded };

// Where the chunk after `head` starts. With kPadded, the pad byte after an
// odd length is skipped when it is there; writers that leave it out are told
// apart by the byte itself, since a pad is 0 and no chunk identifier starts
// with 0.
std::int64_t NextChunkPosition(std::FILE* file, const ChunkHead& head,
                               OddLength odd = OddLength::kPadded);

// Walks from `at` to the chunk `id`; false when the file ends first.
bool FindChunk(std::FILE* file, std::int64_t at, ByteOrder order, const char* id, ChunkHead* head,
               OddLength odd = OddLength::kPadded);

}  // namespace vz
