// Puts every run flag and the preferences back to the values a run of the
// program starts with, so tests do not see each other's settings.
#pragma once

namespace vz::test {

void ResetRunFlags();

}  // namespace vz::test
