// Chunk heads and the step to the next chunk.
#include "sound/chunk_walk.h"

#include <cstring>

#include "sound/byte_order.h"
#include "sound/file_io.h"

namespace vz {

// Compares exactly four bytes, so `four` must have four readable characters; identifiers shorter
// than four letters carry their trailing spaces, as "fmt " does.
bool ChunkHead::Is(const char* four) const {
  return std::memcmp(id, four, 4) == 0;
}

// When the seek or the read fails, `head` is left untouched; otherwise dataStart is always
// position + 8, whatever the size says.
bool ReadChunkHead(std::FILE* file, std::int64_t position, ByteOrder order, ChunkHead* head) {
  std::uint8_t bytes[8];
  if (!SeekTo(file, position) || !ReadExactly(file, bytes, sizeof bytes)) return false;
  std::memcpy(head->id, bytes, 4);
  head->size = order == ByteOrder::kBig ? LoadBE32(bytes + 4) : LoadLE32(bytes + 4);
  head->position = position;
  head->dataStart = position + 8;
  return true;
}

std::int64_t NextChunkPosition(std::FILE* file, const ChunkHead& head, OddLength odd) {
  const std::int64_t end = head.dataStart + head.size;
  // With size 5 and dataStart 20 the contents end at 25; a 0 byte there moves the next chunk to
  // 26.
  if (head.size % 2 == 0 || odd == OddLength::kUnpadded) return end;
  std::uint8_t pad = 1;
  // A byte that is not 0, or cannot be read, is taken as the first byte of the next chunk.
  if (SeekTo(file, end) && ReadExactly(file, &pad, 1) && pad == 0) return end + 1;
  return end;
}

bool FindChunk(std::FILE* file, std::int64_t at, ByteOrder order, const char* id, ChunkHead* head,
               OddLength odd) {
  // The walk stops at the first head that cannot be read, which is also how a missing chunk ends
  // it.
  while (ReadChunkHead(file, at, order, head)) {
    if (head->Is(id)) return true;
    at = NextChunkPosition(file, *head, odd);
  }
  return false;
}

}  // namespace vz
