/*
 * Reads a time given as seconds, m:ss or h:mm:ss, each with an optional fraction, and adds it as a
 * command-line option. ParseTime splits off the fraction at the first dot, then folds each
 * colon-separated field into the total, multiplying by 60 per field. AddTimeOption checks the text
 * with ParseTime before its callback runs, so the callback can dereference the result.
 */
#include "cli/time_option.h"

#include <cctype>
#include <cstdlib>

namespace vz::cli {
namespace {

// A whole number, without sign or spaces; fields after the first are 0-59.
std::optional<long> Field(const std::string& text, bool minutesOrSeconds) {
  // At most 9 digits keeps the value below 10^9, inside even a 32-bit long.
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (minutesOrSeconds && value > 59) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ParseTime(const std::string& text) {
  // The fraction belongs to the seconds, the last field.
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  double fraction = 0;
  if (dot != std::string::npos) {
    const std::string digits = text.substr(dot + 1);
    // Rejects "5.", a sign after the dot, or a second dot.
    if (digits.empty() || !Field(digits, false)) return std::nullopt;
    fraction = std::strtod(("0." + digits).c_str(), nullptr);
  }
  double seconds = 0;
  int fields = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = whole.find(':', from);
    // An empty field, as in "1::2" or "1:", fails Field.
    const std::string part = whole.substr(from, colon == std::string::npos ? colon : colon - from);
    if (++fields > 3) return std::nullopt;
    const std::optional<long> value = Field(part, fields > 1);
    if (!value) return std::nullopt;
    // 1:02:03.5 folds to 1, then 62, then 3723, plus 0.5 gives 3723.5.
    seconds = seconds * 60 + static_cast<double>(*value);
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  return seconds + fraction;
}

CLI::Option* AddTimeOption(CLI::App* cmd, const std::string& name, double* seconds,
                           const std::string& help) {
  return cmd
      ->add_option_function<std::string>(
          name, [seconds](const std::string& text) { *seconds = *ParseTime(text); }, help)
      ->option_text("TIME")
      ->check(CLI::Validator(
          [](std::string& text) {
            return ParseTime(text)
                       ? std::string()
                       : "'" + text + "' is not a time: seconds (95.5), m:ss or h:mm:ss";
          },
          "TIME"));
}

}  // namespace vz::cli
