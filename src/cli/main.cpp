// The `kuv` command-line tool: a second host of the sound library, for
// scripts and for people without a desktop.
#include <cstdio>
#include <cstring>

#include "cli/info_command.h"
#include "cli/report_printer.h"

namespace {

constexpr const char* kVersion = "0.1.0";

void PrintHelp() {
  std::printf(
      "Usage: kuv COMMAND [OPTIONS] FILE...\n"
      "Inspect sound files (WAV, AIFF, KUV).\n"
      "\n"
      "Commands:\n"
      "  info FILE...    show name, characteristics, duration, size, type and frames\n"
      "\n"
      "Options:\n"
      "  -h, --help      show this help and exit\n"
      "  -V, --version   show the version and exit\n"
      "\n"
      "Exit status: 0 when every file succeeded, 1 when any failed, 2 on a usage error.\n");
}

}  // namespace

int main(int argc, char** argv) {
  vz::cli::InstallReportPrinter();
  if (argc < 2) {
    PrintHelp();
    return 2;
  }
  const char* command = argv[1];
  if (!std::strcmp(command, "-h") || !std::strcmp(command, "--help")) {
    PrintHelp();
    return 0;
  }
  if (!std::strcmp(command, "-V") || !std::strcmp(command, "--version")) {
    std::printf("kuv (vezazi) %s\n", kVersion);
    return 0;
  }
  if (!std::strcmp(command, "info")) return vz::cli::RunInfo(argc - 2, argv + 2);
  std::fprintf(stderr, "kuv: unknown command '%s' (try 'kuv --help')\n", command);
  return 2;
}
