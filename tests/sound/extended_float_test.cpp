/*
 * Checks conversion between 80-bit extended floats and doubles: the big-endian byte reader against
 * known rates, the words doubletox80 writes, exact round trips, and that infinity and NaN stay
 * non-finite.
 */
#include "sound/extended_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vz {
namespace {

// 44100 and 22050 share a mantissa and differ by one in the exponent byte, 0x0E against 0x0D, a
// factor of two. The pair 1.0 and 0.5 differ the same way.
TEST(ExtendedFloatTest, KnownRateBytes) {
  const struct {
    std::uint8_t bytes[10];
    double rate;
  } cases[] = {
      {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100.0},
      {{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 22050.0},
      {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1.0},
      {{0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.5},
  };
  for (const auto& c : cases) EXPECT_EQ(BigEndianX80ToDouble(c.bytes), c.rate);
}

TEST(ExtendedFloatTest, DoubleToX80GivesTheNativeWordsAndRoundTrips) {
  const double rate = 44100.0;
  std::uint8_t ext[10];
  doubletox80(&rate, ext);
  std::uint32_t l1, l2;
  std::uint16_t s1;
  // doubletox80 writes two 32-bit words and one 16-bit word in native order. Read back that way,
  // 44100 gives 0x400EAC44, the same digits as the big-endian bytes in the test above.
  std::memcpy(&l1, ext, 4);
  std::memcpy(&l2, ext + 4, 4);
  std::memcpy(&s1, ext + 8, 2);
  EXPECT_EQ(l1, 0x400EAC44u);
  EXPECT_EQ(l2, 0u);
  EXPECT_EQ(s1, 0u);
  // Every value must come back exactly, including 1e300, which the extended exponent range can
  // hold.
  for (double r : {2.0, 8000.0, 22254.545454, 44100.0, 96000.0, 192000.0, 1e300}) {
    double back;
    doubletox80(&r, ext);
    x80todouble(ext, &back);
    EXPECT_EQ(back, r);
  }
}

TEST(ExtendedFloatTest, NonFiniteExtendedValuesStayNonFinite) {
  const std::uint8_t inf[10] = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  const std::uint8_t nan[10] = {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::isinf(BigEndianX80ToDouble(inf)));
  EXPECT_TRUE(std::isnan(BigEndianX80ToDouble(nan)));
}

}  // namespace
}  // namespace vz
