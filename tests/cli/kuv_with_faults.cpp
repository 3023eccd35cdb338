// Linked into a copy of the kuv tool for its tests: before the tool's main
// runs, installs the fault that VEZAZI_TEST_FAULT names, so a test can see
// what the tool does when something happens that no input can cause.
//
//   coder      every channel record is coded one bit wrong, a fault that
//              only the verifying decode finds
//   interrupt  Ctrl-C comes as the first channel record is coded
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

#include "codec/kuv_blocks.h"
#include "support/conversion_helpers.h"

namespace {

void InterruptOnce(std::uint8_t*, std::int32_t) {
  static std::atomic<bool> interrupted{false};
  // Raised on the converting thread, whose handler runs before this returns.
  if (!interrupted.exchange(true)) std::raise(SIGINT);
}

vz::CodedRecordHook FaultNamed(const char* name) {
  const std::string fault = name ? name : "";
  if (fault == "coder") return vz::test::FaultyCoder;
  if (fault == "interrupt") return InterruptOnce;
  return nullptr;
}

const bool gFaultInstalled = [] {
  vz::gCodedRecordHook.store(FaultNamed(std::getenv("VEZAZI_TEST_FAULT")));
  return true;
}();

}  // namespace
