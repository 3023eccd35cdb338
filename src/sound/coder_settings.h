// What the driver of one stream tells the KUV coder. Every stream carries
// its own, so two conversions in one process share nothing and the record
// layer reads no process-wide flag.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/preferences.h"

namespace vz {

// Called with each channel's coding parameters as a block is written or
// read, on the thread doing it; the window draws them under its panel.
using CoderTrace = std::function<void(int channel, int g, int t)>;

// May change from one block to the next: a driver refreshes it before each
// block, so a slider moved during a file takes effect at the next one.
struct CoderBlockSettings {
  Effort effort = kStartingEffort;
  // Instead of the effort's search, every (g, t) the records can hold,
  // measured over the whole block: the smallest records, slowly.
  bool smallest = false;
  bool verify = true;  // decode every coded channel again and compare
};

struct CoderSettings {
  std::int16_t loss = 0;  // low-order bits dropped from every sample; fixed for a file
  int threads = 1;        // from 2, a second thread codes channels and decodes blocks read ahead
  CoderBlockSettings block;
  CoderTrace trace;        // none: no trace
  bool checksums = false;  // an integrity record in every KUV block written
};

// The bits to drop for a precision: 0 when it is at least the sample size,
// never leaving fewer than two bits.
inline std::int16_t LossForPrecision(std::int16_t precisionBits, std::int16_t sampleSize) {
  if (precisionBits >= sampleSize) return 0;
  const int loss = sampleSize - precisionBits;
  return static_cast<std::int16_t>(loss > sampleSize - 2 ? sampleSize - 2 : loss);
}

}  // namespace vz
