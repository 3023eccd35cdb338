/*
 * Checks that the slider positions map onto preference values, and that the run flags and the
 * starting preferences hold fixed values at the start of every run.
 */
#include "platform/preferences.h"

#include <gtest/gtest.h>

#include "platform/run_flags.h"

namespace vz {
namespace {

TEST(PreferencesTest, SlidersMapOntoThePreferences) {
  // The precision slider runs backwards: positions 2, 9 and 16 give 16, 9 and 2, so each checked
  // point is 18 minus the position.
  EXPECT_EQ(PrecisionForQPosition(2), 16);
  EXPECT_EQ(PrecisionForQPosition(9), 9);
  EXPECT_EQ(PrecisionForQPosition(16), 2);
  const struct {
    int position;
    int bestSpeed, realTime;
    const char* text;
  } cases[] = {{1, 1, 1, " H "}, {2, 1, 0, " M "}, {3, 0, 0, " S "}};
  for (const auto& c : cases) {
    const Effort e = EffortForSPosition(c.position);
    EXPECT_EQ(e.BestSpeed, c.bestSpeed);
    EXPECT_EQ(e.RealTime, c.realTime);
    EXPECT_STREQ(SPositionText(c.position), c.text);
  }
}

TEST(PreferencesTest, EveryRunStartsFromTheSameValues) {
  // These flags are checked before SetStartingPreferences is called, so they hold their initial
  // values and do not come from that call.
  EXPECT_EQ(gVerify.load(), 1);
  EXPECT_EQ(gDebug.load(), 1);
  EXPECT_EQ(gQueue.load(), 1);
  EXPECT_EQ(goprompt.load(), 1);
  EXPECT_EQ(gLoop.load(), 0);
  EXPECT_EQ(gOpenPlay.load(), 1);
  // After this call, precision is 16, which is the slider's position-2 value. BestSpeed is off and
  // RealTime is on.
  SetStartingPreferences();
  EXPECT_EQ(cpref.kuvprec.load(), 16);
  EXPECT_EQ(cpref.BestSpeed.load(), 0);
  EXPECT_EQ(cpref.RealTime.load(), 1);
}

}  // namespace
}  // namespace vz
