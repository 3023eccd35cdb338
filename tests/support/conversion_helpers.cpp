// Conversion helpers for tests.
#include "support/conversion_helpers.h"

namespace vz::test {

// Fills one request from the arguments and runs it through the library's ConvertFile, as the tool
// does. Every option not listed keeps the request's default.
ConversionResult Convert(const std::string& input, const std::string& output,
                         std::int16_t precision, CoderBlockSettings coder, bool replace,
                         bool checksums, bool tags) {
  ConversionRequest request;
  request.input = input;
  request.output = output;
  request.precisionBits = precision;
  request.replaceExisting = replace;
  request.coder = coder;
  request.blockChecksums = checksums;
  request.tags = tags;
  return ConvertFile(request, nullptr);
}

// This is 64-bit FNV-1a, with its standard offset basis and prime, and each byte is XORed in
// before the multiply.
std::uint64_t Fnv1a(const Bytes& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

// Flips bit 0x10 of the first coded byte only, and leaves an empty record untouched.
void FaultyCoder(std::uint8_t* coded, std::int32_t bytes) {
  if (bytes > 0) coded[0] ^= 0x10;
}

}  // namespace vz::test
