// Builders for small sound files made inside a test, and a private folder
// to put them in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vz::test {

using Bytes = std::vector<std::uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Text(const char* four);
Bytes LE16(std::uint32_t v);
Bytes LE32(std::uint32_t v);
Bytes BE16(std::uint32_t v);
Bytes BE32(std::uint32_t v);

// A chunk: identifier, length in the given order, contents, and the pad byte
// after an odd length unless told otherwise.
Bytes RiffChunk(const char* id, const Bytes& contents, bool pad = true);
Bytes IffChunk(const char* id, const Bytes& contents, bool pad = true);

Bytes FmtChunk(std::uint16_t tag, std::int16_t channels, std::int32_t rate, std::int16_t bits);
// A format chunk of tag 0xFFFE: the PCM fields, then an extension of
// `extension` bytes (22 in a well-formed one) giving the valid bits, the
// channel mask and the sub-format, PCM's or floating point's.
Bytes ExtensibleFmtChunk(std::int16_t channels, std::int32_t rate, std::int16_t bits,
                         std::uint16_t validBits, std::uint32_t mask, bool pcm = true,
                         std::uint16_t extension = 22);
// A LIST chunk of type INFO holding the given chunks (RiffChunk("INAM", ...)).
Bytes InfoList(const Bytes& chunks);
// "RIFF" size "WAVE" followed by the chunks.
Bytes RiffWave(const Bytes& chunks);
// A plain 44-byte-header WAV file holding `data`.
Bytes SimpleWav(std::int16_t channels, std::int32_t rate, std::int16_t bits, const Bytes& data);

Bytes Rate80(double rate);
Bytes CommChunk(std::int16_t channels, std::int32_t frames, std::int16_t bits, double rate);
Bytes SsndChunk(std::uint32_t offset, const Bytes& data);
// "FORM" size TYPE followed by the chunks.
Bytes IffForm(const char* type, const Bytes& chunks);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  std::string Write(const std::string& name, const Bytes& bytes) const;

 private:
  std::filesystem::path dir_;
};

Bytes ReadFileBytes(const std::filesystem::path& path);

// Runs sox with `args` (-V1 first), in `dir`; false, with what it said, when
// sox is missing or fails, which a test takes as its own failure.
bool RunSox(const TempDir& dir, const std::string& args, std::string* said);

}  // namespace vz::test
