// The parameter search. Every trial is measured from the residual widths of
// its predictor order, computed once per channel and order, so its sizes are
// exactly those the size-only encoder would give.
#include "codec/kuv_parameter_search.h"

#include "codec/block_codec.h"

namespace vz {
namespace {

constexpr std::int32_t kNoSize = 0x7FFFFFFF;
constexpr std::int32_t kTinyBytes = 10;    // a channel this small ends the search
constexpr std::int32_t kGiveUpBytes = 20;  // with BestSpeed clear, worse by more stops it
constexpr int kMaxT = 7;
// The parameter byte holds g in five signed bits; the reader takes -16 as 16.
constexpr int kStoredFirstOrderMax = 16;

struct Range {
  int g, ts, te;
  std::int32_t testFrames;
};

Range StartingRange(const SearchInput& in) {
  Range r{in.lastG < 0 ? -in.lastG : in.lastG, in.lastT, in.lastT, in.frames};
  if (in.RealTime) {
    r.testFrames >>= 1;
    if (in.blocksWritten % 4 == 0) --r.g, --r.ts, ++r.te;
  } else if (in.BestSpeed == 0) {
    r.g -= 2, r.ts -= 3, r.te += 2;
  } else {
    r.testFrames >>= 2;
    if (in.blocksWritten % 32 == 0) --r.g, --r.ts, ++r.te;
  }
  if (r.g < 1 || r.g > in.m) r.g = 1;
  if (r.te > kMaxT) r.te = kMaxT;
  if (r.ts < 1) r.ts = 1;
  return r;
}

struct TBest {
  std::int32_t bytes = kNoSize;
  int t;
};

// Tries t from ts to te with one floor: stops at the first worse size (or,
// when allowed, once a size is tiny); equal sizes keep the smaller t.
TBest BestT(const TrialCoder& trial, int floor, const Range& r, bool stopWhenTiny) {
  TBest best{kNoSize, r.ts};
  for (int t = r.ts; t <= r.te; ++t) {
    const std::int32_t bytes = trial.Measure(floor, t);
    if (bytes < best.bytes) {
      best = {bytes, t};
      if (stopWhenTiny && bytes < kTinyBytes) break;
    } else if (bytes > best.bytes) {
      break;
    }
  }
  return best;
}

bool StopsSearch(const SearchInput& in, std::int32_t bytes, std::int32_t best) {
  return in.BestSpeed != 0 || bytes > best + kGiveUpBytes;
}

}  // namespace

CodingChoice SearchParameters(const SearchInput& in) {
  const Range r = StartingRange(in);
  TrialCoder trial;
  trial.Reset(in.channel, r.testFrames, in.m, false, in.nc);

  CodingChoice choice{r.g, r.ts};
  std::int32_t best = kNoSize;
  int g = r.g;
  for (; g <= in.m; ++g) {
    const TBest tried = BestT(trial, g, r, true);
    if (tried.bytes <= best) {
      choice = {g, tried.t};
      best = tried.bytes;
      if (best < kTinyBytes) return choice;
    } else if (StopsSearch(in, tried.bytes, best)) {
      break;
    }
  }

  // Second order starts where the first-order loop ended: at the g that was
  // worse, or at m + 1 when it ran through m.
  trial.Reset(in.channel, r.testFrames, in.m, true, in.nc);
  CodingChoice second{0, r.ts};
  std::int32_t best2 = kNoSize;
  for (int floor = in.BestSpeed == 0 ? g - 1 : g; floor > 0; --floor) {
    const TBest tried = BestT(trial, floor, r, false);
    if (tried.bytes <= best2) {
      second = {-floor, tried.t};
      best2 = tried.bytes;
    } else if (StopsSearch(in, tried.bytes, best2)) {
      break;
    }
  }
  if (best2 < best) choice = second;
  // A second-order floor of 16 or more cannot be stored; at 16 bits such a
  // floor codes every value at full width, as first order at 16 does.
  if (choice.g <= -kStoredFirstOrderMax) choice.g = kStoredFirstOrderMax;
  return choice;
}

}  // namespace vz
