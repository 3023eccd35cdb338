// The search for a channel's coding parameters (g, t) in one block: trial
// codings of part of the block, moving from the previous block's choice.
//
// Effort (the S slider):
//   RealTime      trials code half the block; the ranges widen every 4th block
//   BestSpeed     (alone) a quarter, widening every 32nd block; stops at the
//                 first worse result
//   neither       the whole block, wider ranges on every block, and a result
//                 must be more than 20 bytes worse to stop the search
// Smallest: every first-order g from 1 to m, every second-order floor the
// parameter byte can hold, each with every t from 1 to 7, over the whole
// block; the choice gives the fewest record bytes, whatever the previous
// block chose.
#pragma once

#include <cstdint>

namespace vz {

struct SearchInput {
  const void* channel;  // first sample; successive samples nc apart
  std::int32_t frames;
  int m;  // 8 or 16
  int nc;
  int lastG, lastT;  // this channel's choice in the previous block (0, 0 at first)
  std::int32_t blocksWritten;
  int BestSpeed, RealTime;
  bool smallest;
};

struct CodingChoice {
  int g;  // first order when positive, second order when negative
  int t;
};

CodingChoice SearchParameters(const SearchInput& in);

}  // namespace vz
