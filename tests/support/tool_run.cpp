// Running the tool through the shell.
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace vz::test {

namespace {

// The command runs in the folder with `prefix` ahead of the tool in the same shell. Standard
// output is read through the pipe, while standard error goes to stderr.txt and is read after the
// tool exits, so the two never mix; the status is the shell's exit code.
ToolRun Run(const char* tool, const TempDir& dir, const std::string& args,
            const std::string& prefix) {
  const std::string errPath = dir.Path("stderr.txt").string();
  const std::string command = "cd '" + dir.Path("").string() + "' && " + prefix + " " + tool + " " +
                              args + " 2>'" + errPath + "'";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, n);
  run.status = WEXITSTATUS(pclose(pipe));
  const Bytes err = ReadFileBytes(errPath);
  run.err.assign(err.begin(), err.end());
  return run;
}

}  // namespace

ToolRun Kuv(const TempDir& dir, const std::string& args, const std::string& prefix) {
  return Run(VEZAZI_KUV_TOOL, dir, args, prefix);
}

// The fault is passed as an environment variable in front of the fault-injecting build of the
// tool.
ToolRun KuvWithFault(const TempDir& dir, const std::string& fault, const std::string& args) {
  return Run(VEZAZI_KUV_WITH_FAULTS, dir, args, "VEZAZI_TEST_FAULT=" + fault);
}

}  // namespace vz::test
