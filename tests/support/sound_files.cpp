// Byte-level builders of RIFF and IFF test files.
#include "support/sound_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "sound/extended_float.h"

namespace vz::test {

// Appends the parts in the order given; an empty list gives no bytes.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Copies up to the terminator, so identifiers must be written in full, such as "fmt " with its
// trailing space, to be four bytes.
Bytes Text(const char* four) {
  return Bytes(four, four + std::strlen(four));
}
// Low byte first and only the low 16 bits are kept: LE16(0x1234) gives 34 12.
Bytes LE16(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8)};
}
// Low half then high half, so LE32(0x01020304) gives 04 03 02 01; BE32 below puts the high half
// first and gives 01 02 03 04.
Bytes LE32(std::uint32_t v) {
  return Cat({LE16(v), LE16(v >> 16)});
}
Bytes BE16(std::uint32_t v) {
  return {std::uint8_t(v >> 8), std::uint8_t(v)};
}
Bytes BE32(std::uint32_t v) {
  return Cat({BE16(v >> 16), BE16(v)});
}

// The length counts the contents only, never the pad: three content bytes give a 12-byte chunk (4
// identifier, 4 length, 3 contents, 1 pad).
Bytes RiffChunk(const char* id, const Bytes& contents, bool pad) {
  Bytes chunk = Cat({Text(id), LE32(std::uint32_t(contents.size())), contents});
  if (pad && contents.size() % 2) chunk.push_back(0);
  return chunk;
}

Bytes IffChunk(const char* id, const Bytes& contents, bool pad) {
  Bytes chunk = Cat({Text(id), BE32(std::uint32_t(contents.size())), contents});
  if (pad && contents.size() % 2) chunk.push_back(0);
  return chunk;
}

// Block align and byte rate are derived: 2 channels of 16 bits give align 4, and at 44100 Hz a
// byte rate of 176400. The six fields make 16 bytes of contents.
Bytes FmtChunk(std::uint16_t tag, std::int16_t channels, std::int32_t rate, std::int16_t bits) {
  const int align = channels * bits / 8;
  return RiffChunk("fmt ", Cat({LE16(tag), LE16(std::uint16_t(channels)), LE32(rate),
                                LE32(std::uint32_t(rate * align)), LE16(std::uint16_t(align)),
                                LE16(std::uint16_t(bits))}));
}

Bytes ExtensibleFmtChunk(std::int16_t channels, std::int32_t rate, std::int16_t bits,
                         std::uint16_t validBits, std::uint32_t mask, bool pcm,
                         std::uint16_t extension) {
  const int align = channels * bits / 8;
  // The two sub-formats differ only in their first byte, 1 for pcm and 3 otherwise.
  const Bytes subFormat = {std::uint8_t(pcm ? 1 : 3), 0, 0, 0, 0, 0, 0x10, 0,
                           0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  // The extension count is written as given and is not checked against the 22 bytes that follow
  // (valid bits 2, mask 4, sub-format 16), so a test can make a chunk whose count disagrees with
  // its bytes.
  return RiffChunk("fmt ", Cat({LE16(0xFFFE), LE16(std::uint16_t(channels)), LE32(rate),
                                LE32(std::uint32_t(rate * align)), LE16(std::uint16_t(align)),
                                LE16(std::uint16_t(bits)), LE16(extension), LE16(validBits),
                                LE32(mask), subFormat}));
}

Bytes InfoList(const Bytes& chunks) {
  return RiffChunk("LIST", Cat({Text("INFO"), chunks}));
}

// The RIFF size covers "WAVE" and the chunks but not its own eight-byte header, hence the 4.
Bytes RiffWave(const Bytes& chunks) {
  return Cat({Text("RIFF"), LE32(std::uint32_t(chunks.size() + 4)), Text("WAVE"), chunks});
}

// Tag 1 with a 16-byte format chunk: 12 bytes of RIFF header, 24 of fmt and 8 of data header make
// the 44.
Bytes SimpleWav(std::int16_t channels, std::int32_t rate, std::int16_t bits, const Bytes& data) {
  return RiffWave(Cat({FmtChunk(1, channels, rate, bits), RiffChunk("data", data)}));
}

// The rate as an 80-bit extended float, big-endian, kSaneExtBytes long.
Bytes Rate80(double rate) {
  Bytes bytes(kSaneExtBytes);
  DoubleToBigEndianX80(rate, bytes.data());
  return bytes;
}

// Contents are channels, frames, bits and the 80-bit rate, in that order, all big-endian.
Bytes CommChunk(std::int16_t channels, std::int32_t frames, std::int16_t bits, double rate) {
  return IffChunk("COMM", Cat({BE16(std::uint16_t(channels)), BE32(std::uint32_t(frames)),
                               BE16(std::uint16_t(bits)), Rate80(rate)}));
}

// The offset is followed by a zero block size and then by `offset` filler bytes before the
// samples, so a nonzero offset checks that a reader skips them.
Bytes SsndChunk(std::uint32_t offset, const Bytes& data) {
  return IffChunk("SSND", Cat({BE32(offset), BE32(0), Bytes(offset, 0xEE), data}));
}

// As with RIFF, the size counts the four-byte type plus the chunks.
Bytes IffForm(const char* type, const Bytes& chunks) {
  return Cat({Text("FORM"), BE32(std::uint32_t(chunks.size() + 4)), Text(type), chunks});
}

// mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable string;
// construction throws when the folder cannot be made.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vezazi-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  dir_ = pattern;
}

// Errors are ignored so the destructor never throws.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// Returns the full path; a file that cannot be opened or written is not reported.
std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
  const std::filesystem::path path = Path(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

// A missing or unreadable file yields empty bytes.
Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shell changes into the folder first, so names in `args` resolve there; `args` are spliced in
// unquoted and may hold several words. Standard error is merged into the pipe, so `said` holds
// sox's messages, and only exit status 0 counts as success.
bool RunSox(const TempDir& dir, const std::string& args, std::string* said) {
  const std::string command =
      "cd '" + dir.Path("").string() + "' && sox -V1 " + args + " 2>&1";
  said->clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) *said += line;
  const int status = pclose(pipe);
  return status == 0;
}

}  // namespace vz::test
