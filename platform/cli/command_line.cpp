// Command lines parsed with CLI11 under one set of conventions, with sorted help.
#include "platform/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace nesoria {

namespace {

// CLI11's own formatter lists an option's "Needs:" and "Excludes:" in the order of the options'
// addresses in memory, which differs from one build to the next; this one lists them by name.
class SortedFormatter : public CLI::Formatter {
public:
  std::string make_option_opts(const CLI::Option* opt) const override {
    std::string out;
    if (!opt->get_option_text().empty()) return " " + opt->get_option_text();
    if (opt->get_type_size() != 0) {
      if (!opt->get_type_name().empty()) out += " " + get_label(opt->get_type_name());
      if (!opt->get_default_str().empty()) out += "=" + opt->get_default_str();
      if (opt->get_expected_max() == CLI::detail::expected_max_vector_size)
        out += " ...";
      else if (opt->get_expected_min() > 1)
        out += " x " + std::to_string(opt->get_expected());
      if (opt->get_required()) out += " " + get_label("REQUIRED");
    }
    if (!opt->get_envname().empty())
      out += " (" + get_label("Env") + ":" + opt->get_envname() + ")";
    const auto names = [this](const std::string& label, const std::set<CLI::Option*>& options) {
      if (options.empty()) return std::string();
      std::vector<std::string> sorted;
      for (const CLI::Option* o : options)
        sorted.push_back(o->get_name());
      std::sort(sorted.begin(), sorted.end());
      std::string text = " " + get_label(label) + ":";
      for (const std::string& name : sorted)
        text += " " + name;
      return text;
    };
    return out + names("Needs", opt->get_needs()) + names("Excludes", opt->get_excludes());
  }
};

}  // namespace

void SetUpCommandLine(CLI::App& app, const std::string& versionLine) {
  app.set_help_flag("-h,--help", "show this help and exit");
  app.set_version_flag("--version", versionLine, "print the version and exit");
  app.formatter(std::make_shared<SortedFormatter>());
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
        return why.empty() ? why : "'" + value + "' " + why;
      },
      "");
}

}  // namespace nesoria
