/*
 * Hands out one static table of named coder settings as a read-only span; M, H and S repeat the
 * efforts of fastest, fast and small.
 */
#include "codec/named_efforts.h"

namespace vz {

std::span<const NamedEffort> NamedEfforts() {
  static const NamedEffort efforts[] = {
      {"fastest", {EffortForSPosition(2)}},  {"fast", {EffortForSPosition(1)}},
      {"default", {kStartingEffort}},        {"small", {EffortForSPosition(3)}},
      {"smallest", {kStartingEffort, true}}, {"M", {EffortForSPosition(2)}},
      {"H", {EffortForSPosition(1)}},        {"S", {EffortForSPosition(3)}},
  };
  return efforts;
}

}  // namespace vz
