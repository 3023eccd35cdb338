// Starting the tool in the background, its terminal, and the signals.
#include "background_tool.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace vz::test {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif

// Makes openat with O_TMPFILE fail with EOPNOTSUPP, the answer of a file
// system without unnamed files. Only system calls: it runs between fork
// and exec.
bool RefuseUnnamedFiles() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      // The low half of the flags argument, on a little-endian machine.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, __O_TMPFILE, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A pty: the reading end for the test, the terminal for the tool.
void OpenTerminal(int* reading, int* terminal) {
  *reading = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*reading < 0 || grantpt(*reading) != 0 || unlockpt(*reading) != 0) {
    throw std::runtime_error("no pty");
  }
  *terminal = open(ptsname(*reading), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*terminal < 0) throw std::runtime_error("no pty");
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

BackgroundTool::BackgroundTool(const TempDir& dir, const std::vector<std::string>& args,
                               const BackgroundOptions& options) {
  int writing = -1;
  if (options.terminal) {
    OpenTerminal(&err_, &writing);
    if (options.terminalStopped) tcflow(writing, TCOOFF);
    terminalEnd_ = writing;
  } else {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    err_ = fds[0];
    writing = fds[1];
  }
  // Everything the child needs is made before fork: a test program may
  // have threads, so the child calls nothing but the system.
  const char* tool = options.withFaults ? VEZAZI_KUV_WITH_FAULTS : VEZAZI_KUV_TOOL;
  std::vector<std::string> argv = {tool};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = options.environment;
  for (char** e = environ; *e; ++e) envp.emplace_back(*e);
  std::vector<char*> argvp = Pointers(argv), envpp = Pointers(envp);
  const std::string folder = dir.Path("").string();
  pid_ = fork();
  if (pid_ == 0) {
    if (dup2(writing, STDERR_FILENO) < 0 || chdir(folder.c_str()) != 0) _exit(99);
    if (options.noUnnamedFiles && !RefuseUnnamedFiles()) _exit(97);
    execve(tool, argvp.data(), envpp.data());
    _exit(98);
  }
  if (!options.terminal) close(writing);
}

BackgroundTool::~BackgroundTool() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (terminalEnd_ >= 0) close(terminalEnd_);
  close(err_);
}

bool BackgroundTool::WaitFor(const std::string& text) {
  char buffer[512];
  while (said_.find(text) == std::string::npos) {
    const ssize_t n = read(err_, buffer, sizeof buffer);
    if (n <= 0) return false;  // a pty says EIO once the tool has gone
    said_.append(buffer, std::size_t(n));
  }
  return true;
}

void BackgroundTool::Signal(int signal) {
  kill(pid_, signal);
  WaitUntil([&] { return !Pending(signal) || !Running(); });
}

void BackgroundTool::ResumeTerminal() {
  tcflow(terminalEnd_, TCOON);
}

int BackgroundTool::ExitStatus() {
  if (!ended_) {
    // The test's end of the pty would keep it open after the tool has gone.
    if (terminalEnd_ >= 0) close(terminalEnd_);
    terminalEnd_ = -1;
    WaitFor(std::string(1, '\0'));  // everything it says, to the end
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ended_ = true;
  }
  return status_;
}

bool BackgroundTool::Running() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // pid (name) state ...; the name may hold spaces and brackets.
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] != 'Z';
}

bool BackgroundTool::Pending(int signal) const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  const std::uint64_t bit = std::uint64_t(1) << (signal - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
      if (std::stoull(line.substr(7), nullptr, 16) & bit) return true;
    }
  }
  return false;
}

bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vz::test
