// The installed window services.
#include "platform/window_services.h"

#include <atomic>

namespace vz {
namespace {

// The atomic shared_ptr lets a host install or replace the services while other threads read them,
// with no lock.
std::atomic<std::shared_ptr<WindowServices>>* Installed() {
  static std::atomic<std::shared_ptr<WindowServices>> installed;
  return &installed;
}

}  // namespace

void InstallWindowServices(std::shared_ptr<WindowServices> services) {
  Installed()->store(std::move(services));
}

std::shared_ptr<WindowServices> GetWindowServices() {
  return Installed()->load();
}

// The local copy keeps the services alive for the whole call even if another thread replaces them.
// With none installed, nothing happens.
void ShowControlText(ControlId id, const std::string& text) {
  if (const auto window = GetWindowServices()) window->SetControlText(id, text);
}

}  // namespace vz
