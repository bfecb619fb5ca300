/*
 * Wraps CLI11 so that parse outcomes come back as an exit status instead of exceptions.
 * SetUpCommandLine must run before a program adds its options, because CLI11 copies the option
 * defaults into an option when it is added.
 */
#include "platform/command_line.h"

#include <algorithm>
#include <ostream>

namespace nesoria {

void SetUpCommandLine(CLI::App& app, const std::string& versionLine) {
  app.set_help_flag("-h,--help", "show this help and exit");
  app.set_version_flag("--version", versionLine, "print the version and exit");
  app.get_formatter()->column_width(26);
  app.get_formatter()->label("REQUIRED", "");
  // Options are given once: a second value for the same option is refused, not silently
  // replacing the first.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

std::optional<int> ParseCommandLine(CLI::App& app, const std::vector<std::string>& args,
                                    std::ostream& out, std::ostream& err) {
  // CLI11 takes its arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // The help and version exceptions derive from ParseError in CLI11, so their handlers must come
  // first, or both requests would be reported as errors with status 2.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    err << app.get_name() << ": " << e.what() << " (try --help)\n";
    return 2;
  }
  return std::nullopt;
}

CLI::Validator Refusing(std::function<std::string(const std::string& value)> valid) {
  return CLI::Validator(
      [valid = std::move(valid)](std::string& value) -> std::string {
        const std::string why = valid(value);
        // CLI11 takes an empty result as acceptance and other text as the reason for refusal.
        return why.empty() ? why : "'" + value + "' " + why;
      },
      "");
}

}  // namespace nesoria
