// The parameter search. Every trial is measured from the residual widths of
// its predictor order, computed once per channel and order, so its sizes are
// exactly those the size-only encoder would give.
#include "codec/kuv_parameter_search.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codec/block_codec.h"

namespace vz {
namespace {

constexpr std::int32_t kNoSize = 0x7FFFFFFF;
constexpr std::int32_t kTinyBytes = 10;    // a channel this small ends the search
constexpr std::int32_t kGiveUpBytes = 20;  // with BestSpeed clear, worse by more stops it
constexpr int kMinT = 1;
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
  if (r.ts < kMinT) r.ts = kMinT;
  return r;
}

struct TBest {
  std::int32_t bytes = kNoSize;
  int t;
};

// The trial sizes of one predictor order as the search asks for them. With
// vector lanes, a (floor, t) not yet measured is measured together with
// every t of the range and the next floors in the direction the search
// walks: as many as fill one vector, and at least the next floor (two
// vectors cost little more than one, bench/README.md). A size depends on
// (floor, t) alone, so the search decides exactly as if it measured them
// one at a time. The plain path measures only what is asked.
class TrialSizes {
 public:
  TrialSizes(const TrialCoder& trial, const Range& r, int step, int lastFloor)
      : trial_(trial), range_(r), step_(step), lastFloor_(lastFloor) {
    sizes_.fill(kUnmeasured);
  }

  std::int32_t operator()(int floor, int t) {
    if (lanes_ == TrialCoder::Lanes::kPlain || floor < 1 || floor > kMaxFloor) {
      return trial_.Measure(floor, t);
    }
    std::int32_t& size = sizes_[floor * kSlotsPerFloor + t];
    if (size == kUnmeasured) MeasureFrom(floor);
    return size;
  }

 private:
  static constexpr std::int32_t kUnmeasured = -1;
  static constexpr int kMaxFloor = 33;
  static constexpr int kSlotsPerFloor = kMaxT + 1;
  static constexpr int kMaxTrials = 2 * kMaxT;

  void MeasureFrom(int floor) {
    const int tCount = std::max(1, range_.te - range_.ts + 1);
    const int floorCount = std::max(2, TrialCoder::LaneCount(lanes_) / tCount);
    // floorCount * tCount is at most the larger of the lane count and 2 * kMaxT.
    static_assert(kMaxTrials >= TrialCoder::LaneCount(TrialCoder::Lanes::kAvx2));
    int floors[kMaxTrials], ts[kMaxTrials];
    std::int32_t sizes[kMaxTrials];
    int count = 0;
    for (int f = floor, k = 0; k < floorCount; ++k, f += step_) {
      // The asked floor always; the next ones while the search could reach them.
      if (k > 0 && (f < 1 || f > std::min(lastFloor_, kMaxFloor))) break;
      for (int t = range_.ts; t <= range_.te; ++t) floors[count] = f, ts[count++] = t;
    }
    trial_.MeasureMany(floors, ts, count, sizes, lanes_);
    for (int i = 0; i < count; ++i) sizes_[floors[i] * kSlotsPerFloor + ts[i]] = sizes[i];
  }

  const TrialCoder& trial_;
  const Range& range_;
  const int step_, lastFloor_;
  const TrialCoder::Lanes lanes_ = TrialCoder::BestLanes();
  std::array<std::int32_t, (kMaxFloor + 1) * kSlotsPerFloor> sizes_;
};

// Tries t from ts to te with one floor: stops at the first worse size (or,
// when allowed, once a size is tiny); equal sizes keep the smaller t.
TBest BestT(TrialSizes& trial, int floor, const Range& r, bool stopWhenTiny) {
  TBest best{kNoSize, r.ts};
  for (int t = r.ts; t <= r.te; ++t) {
    const std::int32_t bytes = trial(floor, t);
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

// A record drops the trailing zero bytes of its code, which the trial sizes
// count: the last zero code words (at most rtrig of at most m + 1 bits), the
// zero low bits of the value before them and the fill bits. Any choice whose
// trial is within this of the best may still give the shortest record.
int MaxTrailingZeroBytes(int m) {
  return (rtrig * (m + 1) + (m + 1) + 7) / 8 + 1;
}

struct Candidate {
  CodingChoice choice;
  std::int32_t trialBytes;
};

CodingChoice SmallestRecord(const SearchInput& in) {
  std::vector<Candidate> candidates;
  TrialCoder trial;
  std::vector<int> floors, ts;
  std::vector<std::int32_t> sizes;
  for (const bool second : {false, true}) {
    trial.Reset(in.channel, in.frames, in.m, second, in.nc);
    const int lastFloor = second ? std::min(in.m, kStoredFirstOrderMax - 1) : in.m;
    floors.clear();
    ts.clear();
    for (int floor = 1; floor <= lastFloor; ++floor) {
      for (int t = kMinT; t <= kMaxT; ++t) {
        floors.push_back(floor);
        ts.push_back(t);
      }
    }
    sizes.resize(floors.size());
    trial.MeasureMany(floors.data(), ts.data(), static_cast<int>(floors.size()), sizes.data(),
                      TrialCoder::BestLanes());
    for (std::size_t i = 0; i < floors.size(); ++i) {
      candidates.push_back({{second ? -floors[i] : floors[i], ts[i]}, sizes[i]});
    }
  }
  std::int32_t bestTrial = candidates.front().trialBytes;
  for (const Candidate& c : candidates) bestTrial = std::min(bestTrial, c.trialBytes);

  // Only the few candidates near the best are coded for real. Ties keep the
  // first: first order before second, smaller floors and t first.
  std::vector<std::uint8_t> coded(KuvMaxCodedBytes(in.frames, in.m));
  CodingChoice best = candidates.front().choice;
  std::int32_t bestBytes = kNoSize;
  for (const Candidate& c : candidates) {
    if (c.trialBytes > bestTrial + MaxTrailingZeroBytes(in.m)) continue;
    const std::int32_t bytes = sDoKUV(in.channel, coded.data(), coded.size(), in.frames, in.m,
                                      c.choice.g, c.choice.t, in.nc);
    if (bytes < bestBytes) {
      best = c.choice;
      bestBytes = bytes;
    }
  }
  return best;
}

}  // namespace

CodingChoice SearchParameters(const SearchInput& in) {
  if (in.smallest) return SmallestRecord(in);
  const Range r = StartingRange(in);
  TrialCoder trial;
  trial.Reset(in.channel, r.testFrames, in.m, false, in.nc);
  TrialSizes firstOrder(trial, r, 1, in.m);

  CodingChoice choice{r.g, r.ts};
  std::int32_t best = kNoSize;
  int g = r.g;
  for (; g <= in.m; ++g) {
    const TBest tried = BestT(firstOrder, g, r, true);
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
  const int firstFloor = in.BestSpeed == 0 ? g - 1 : g;
  TrialSizes secondOrder(trial, r, -1, firstFloor);
  CodingChoice second{0, r.ts};
  std::int32_t best2 = kNoSize;
  for (int floor = firstFloor; floor > 0; --floor) {
    const TBest tried = BestT(secondOrder, floor, r, false);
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
