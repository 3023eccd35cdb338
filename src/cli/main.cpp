// The `kuv` command-line tool: a second host of the sound library, for
// scripts and for people without a desktop.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/command.h"
#include "cli/convert_command.h"
#include "cli/info_command.h"
#include "cli/play_command.h"
#include "cli/report_printer.h"
#include "cli/test_command.h"
#include "codec/kuv_format.h"
#include "platform/preferences.h"

namespace {

// The version macro must expand to a string literal, since it is joined to the text as adjacent
// literals.
constexpr const char* kVersion = "kuv (vezazi) " VEZAZI_VERSION;

// Every command of the tool, in the order the help lists them.
constexpr vz::cli::AddCommand kCommands[] = {
    vz::cli::AddInfoCommand,
    vz::cli::AddConvertCommand,
    vz::cli::AddTestCommand,
    vz::cli::AddPlayCommand,
};

}  // namespace

int main(int argc, char** argv) {
  // Installed first, so a report raised while the format and preferences are set up already
  // reaches standard error.
  vz::cli::InstallReportPrinter();
  vz::InstallKUVFormat();
  vz::SetStartingPreferences();

  CLI::App tool{
      "Convert sound files to and from KUV, a lossless compressed format, and inspect them.\n"
      "Reads WAV (8/16-bit PCM), AIFF (1-16 bits) and KUV; writes KUV and WAV.\n"
      "Exit status: 0 when every file succeeded, 1 when any failed, 2 on a usage error,\n"
      "128 + the signal's number when a signal stopped it (130 for Ctrl-C).",
      "kuv"};
  tool.set_version_flag("-V,--version", kVersion);
  // At most one command per run; none is allowed, so a bare `kuv` falls through to the help at the
  // end.
  tool.require_subcommand(0, 1);
  std::vector<vz::cli::Command> commands;
  for (const vz::cli::AddCommand add : kCommands) commands.push_back(add(&tool));
  std::string topic;
  CLI::App* help = tool.add_subcommand("help", "show this help, or a command's");
  help->add_option("COMMAND", topic, "the command to explain");
  // Once a subcommand is parsed, help() describes that one instead.
  const std::string toolHelp = tool.help();

  try {
    tool.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 exits --help and --version with 0; any other parse error becomes the usage status.
    return tool.exit(e) == 0 ? 0 : vz::cli::kExitUsage;
  }
  for (const vz::cli::Command& command : commands) {
    // Only one command can be parsed; its result is the exit status.
    if (command.app->parsed()) return command.run();
  }
  if (help->parsed() && !topic.empty()) {
    for (const vz::cli::Command& command : commands) {
      if (command.app->get_name() == topic) {
        // Passing the tool's name makes the command's usage line start with "kuv".
        std::fputs(command.app->help(tool.get_name()).c_str(), stdout);
        return 0;
      }
    }
    std::fprintf(stderr, "kuv: no command '%s' (try 'kuv help')\n", topic.c_str());
    return vz::cli::kExitUsage;
  }
  // The help was taken before parsing: a bare `kuv` gets it with the usage status, `kuv help` with
  // 0.
  std::fputs(toolHelp.c_str(), stdout);
  return help->parsed() ? 0 : vz::cli::kExitUsage;
}
