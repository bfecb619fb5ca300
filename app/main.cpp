// Nesoria: fly over an endless, procedurally generated archipelago. The entry point reads the
// options and runs the program (app/application.h).
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/options.h"

int main(int argc, char** argv) {
  const auto processStart = std::chrono::steady_clock::now();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const nesoria::ParsedOptions parsed = nesoria::ParseOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << "nesoria: " << parsed.error << "\n";
    return 2;
  }
  if (parsed.options.help) {
    std::cout << nesoria::HelpText();
    return 0;
  }
  if (parsed.options.version) {
    std::cout << nesoria::VersionText();
    return 0;
  }
  return nesoria::RunApplication(parsed.options, std::cout, std::cerr, processStart);
}
