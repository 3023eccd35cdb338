// Thread states read from /proc.
#include "support/sleeping_threads.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace vz::test {
namespace {

// The state letter of /proc/PID/task/TID/stat: "tid (name) S ...", where
// the name may hold spaces and brackets.
char StateOf(const std::filesystem::path& task) {
  std::ifstream stat(task / "stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';
}

// Every thread in the task folder `tasks` but `except` sleeps.
bool AsleepNow(const std::filesystem::path& tasks, const std::string& except) {
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
    if (task.path().filename() == except) continue;
    // A thread that ended meanwhile has no state any more: it sleeps for good.
    const char state = StateOf(task.path());
    if (state != 'S' && state != '?') return false;
  }
  return true;
}

bool Eventually(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

bool OtherThreadsSleep() {
  const std::string self = std::to_string(gettid());
  return Eventually([&] { return AsleepNow("/proc/self/task", self); });
}

bool ProcessSleeps(int pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  return Eventually([&] { return AsleepNow(tasks, ""); });
}

}  // namespace vz::test
