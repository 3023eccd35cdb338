// Times on the command line: "95", "95.5", "1:35", "1:35.5" or "1:01:35".
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace vz::cli {

// The seconds a time names; nothing for text that is not a time.
std::optional<double> ParseTime(const std::string& text);

// Adds `--name TIME`, parsed into *seconds.
CLI::Option* AddTimeOption(CLI::App* cmd, const std::string& name, double* seconds,
                           const std::string& help);

}  // namespace vz::cli
