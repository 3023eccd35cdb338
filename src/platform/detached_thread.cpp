// Detached threads, started by the system unless a starter is installed.
#include "platform/detached_thread.h"

#include <mutex>
#include <new>
#include <thread>

namespace vz {
namespace {

struct Installed {
  std::mutex mutex;
  ThreadStarter starter;
};

Installed& TheStarter() {
  static Installed* installed = new Installed;  // used by threads that may outlive main
  return *installed;
}

std::error_code StartSystemThread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return {};
  } catch (const std::system_error& e) {
    return e.code();
  } catch (const std::bad_alloc&) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

}  // namespace

std::error_code StartDetachedThread(std::function<void()> body) {
  ThreadStarter starter;
  {
    std::lock_guard lock(TheStarter().mutex);
    starter = TheStarter().starter;
  }
  return starter ? starter(std::move(body)) : StartSystemThread(std::move(body));
}

void InstallThreadStarter(ThreadStarter starter) {
  std::lock_guard lock(TheStarter().mutex);
  TheStarter().starter = std::move(starter);
}

}  // namespace vz
