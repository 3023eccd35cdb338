// The `kuv` tool started in the background in a folder, for tests that
// send it signals while it works. Its standard error goes to a pipe, or to
// a terminal (a pty) whose output can be stopped: then the tool's first
// progress line, written after its first block, waits until the test
// resumes the terminal, so a conversion is held part way however fast the
// machine is.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/sound_files.h"

namespace vz::test {

struct BackgroundOptions {
  bool terminal = false;         // standard error on a pty instead of a pipe
  bool terminalStopped = false;  // its output stopped (Ctrl-S) from the start
  // The system refuses to make unnamed files (O_TMPFILE), as a file system
  // without them does.
  bool noUnnamedFiles = false;
  std::vector<std::string> environment = {};  // NAME=value, added to the test's own
  // The copy of the tool built with faults (VEZAZI_TEST_FAULT in the
  // environment names one) instead of the tool itself.
  bool withFaults = false;
};

class BackgroundTool {
 public:
  BackgroundTool(const TempDir& dir, const std::vector<std::string>& args,
                 const BackgroundOptions& options = {});
  ~BackgroundTool();
  BackgroundTool(const BackgroundTool&) = delete;
  BackgroundTool& operator=(const BackgroundTool&) = delete;

  pid_t Pid() const { return pid_; }
  // False once it has ended (it may not have been waited for yet).
  bool Running() const;

  // Reads standard error until `text` has appeared; false if it ended first.
  bool WaitFor(const std::string& text);
  // Sends `signal` and returns once the tool has taken it (it is no longer
  // pending) or ended, so two in a row are never merged into one.
  void Signal(int signal);
  void ResumeTerminal();
  // Reads all it says, waits for its end and returns its exit status, or
  // 128 + the number of the signal that killed it.
  int ExitStatus();
  const std::string& Said() const { return said_; }

 private:
  bool Pending(int signal) const;

  pid_t pid_ = -1;
  int err_ = -1;          // the reading end of standard error
  int terminalEnd_ = -1;  // the tool's end of the pty, to resume its output
  std::string said_;
  bool ended_ = false;
  int status_ = 0;
};

// Polls `done` until it is true; false after a minute, a bound no working
// run comes near.
bool WaitUntil(const std::function<bool()>& done);

}  // namespace vz::test
