// The coder trace: each channel's (g, t) drawn under the information panel
// as blocks are written or read, while the Debug switch is on and nothing is
// playing. The window's workers give it to the streams they drive as their
// CoderTrace.
#pragma once

namespace vz {

void TraceCoding(int channel, int g, int t);

}  // namespace vz
