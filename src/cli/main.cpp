// The `kuv` command-line tool: a second host of the sound library, for
// scripts and for people without a desktop.
#include <cstdio>
#include <cstring>

#include "cli/convert_command.h"
#include "cli/info_command.h"
#include "cli/report_printer.h"
#include "cli/test_command.h"
#include "codec/kuv_format.h"
#include "platform/preferences.h"

namespace {

constexpr const char* kVersion = "0.1.0";

void PrintHelp() {
  std::printf(
      "Usage: kuv COMMAND [OPTIONS] FILE...\n"
      "Convert sound files to and from KUV, a lossless compressed format, and inspect them.\n"
      "Reads WAV (8/16-bit PCM), AIFF (1-16 bits) and KUV; writes KUV and WAV.\n"
      "\n"
      "Commands:\n"
      "  info FILE...       show name, characteristics, duration, size, type and frames\n"
      "  convert FILE...    WAV or AIFF to KUV, KUV to WAV\n"
      "  test FILE.kuv...   decode every block and report damage\n"
      "\n"
      "Options of convert:\n"
      "  -o NAME            output of a single file; its extension's first letter (K, W)\n"
      "                     chooses the type\n"
      "  -d DIR             put outputs in DIR (default: beside each input)\n"
      "  -p, --precision N  keep N bits per sample, 2 to 16 (default 16: lossless)\n"
      "  -e, --effort E     fastest, fast, default (default), small or smallest: from\n"
      "                     the quickest to the smallest output (fast is also a\n"
      "                     little smaller than default); H, M and S, the window's\n"
      "                     settings, are fast, fastest and small\n"
      "  -f, --force        replace an existing output, once the new one is complete\n"
      "                     (without it an existing name gets a numbered one: song1.kuv)\n"
      "  --no-verify        do not decode each block again to check it\n"
      "  --no-checksum      write the plain format, without a checksum in each block\n"
      "\n"
      "  -h, --help         show this help and exit\n"
      "  -V, --version      show the version and exit\n"
      "\n"
      "Exit status: 0 when every file succeeded, 1 when any failed, 2 on a usage error.\n");
}

}  // namespace

int main(int argc, char** argv) {
  vz::cli::InstallReportPrinter();
  vz::InstallKUVFormat();
  vz::SetStartingPreferences();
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
  if (!std::strcmp(command, "convert")) return vz::cli::RunConvert(argc - 2, argv + 2);
  if (!std::strcmp(command, "test")) return vz::cli::RunTest(argc - 2, argv + 2);
  std::fprintf(stderr, "kuv: unknown command '%s' (try 'kuv --help')\n", command);
  return 2;
}
