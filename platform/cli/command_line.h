// Command lines, parsed with CLI11 with one set of conventions for every program of ours:
// `--opt value` and `--opt=value`, -h/--help, --version, and a bad command line refused with
// one line that names the option and the value, and exit status 2.
//
//   CLI::App app{"What the program does.", "nesoria"};
//   SetUpCommandLine(app, "nesoria 1.2.0");
//   app.add_option("--frames", frames, "frames to draw")->check(...);
//   if (const std::optional<int> status = ParseCommandLine(app, args, std::cout, std::cerr))
//     return *status;  // help, version or an error: done
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <functional>

// CLI11 is a large header library: only the sources that declare options include it.
namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace nesoria {

// -h/--help and --version (printing `versionLine`), and the help's layout.
void SetUpCommandLine(CLI::App& app, const std::string& versionLine);

// Parses `args` (the arguments after the program's name). Prints the help or the version on
// `out` and returns 0; prints "NAME: MESSAGE (try --help)" on `err` and returns 2 for a bad
// command line; returns std::nullopt when the program should run.
std::optional<int> ParseCommandLine(CLI::App& app, const std::vector<std::string>& args,
                                    std::ostream& out, std::ostream& err);

// A check for CLI11 options, run on the text before it is converted: accepts a value for
// which `valid` returns an empty string, and otherwise refuses it with "'VALUE' " followed by
// that string, as in "--turn: '1e999' is not a finite number of degrees".
CLI::Validator Refusing(std::function<std::string(const std::string& value)> valid);

}  // namespace nesoria
