// Test main for the rooms that read and write KUV: the format is installed
// as every host installs it at start-up.
#include <gtest/gtest.h>

#include "codec/kuv_format.h"
#include "platform/preferences.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vz::InstallKUVFormat();
  vz::SetStartingPreferences();
  return RUN_ALL_TESTS();
}
