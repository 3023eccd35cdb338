// Running the tool through the shell.
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace vz::test {

ToolRun Kuv(const TempDir& dir, const std::string& args, const std::string& prefix) {
  const std::string errPath = dir.Path("stderr.txt").string();
  const std::string command = "cd '" + dir.Path("").string() + "' && " + prefix +
                              " " VEZAZI_KUV_TOOL " " + args + " 2>'" + errPath + "'";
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

}  // namespace vz::test
