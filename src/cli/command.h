// How the `kuv` tool's commands plug into its option parser: each adds its
// subcommand with its options and hands back what runs it once parsed.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>

namespace vz::cli {

// Exit status: 0 when every file succeeded, 1 when any failed, 2 on a
// usage error; 128 + a signal's number when one stopped it
// (cli/stop_signals.h).
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command {
  CLI::App* app;             // the subcommand, owned by the tool's parser
  std::function<int()> run;  // called when the subcommand was chosen
};

// Each command's registration, listed once in main.cpp.
using AddCommand = Command (*)(CLI::App* tool);

}  // namespace vz::cli
