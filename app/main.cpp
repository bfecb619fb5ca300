// Nesoria: fly over an endless, procedurally generated archipelago. The entry point reads the
// options and runs the program (app/run/application.h).
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/run/application.h"
#include "app/run/options.h"

int main(int argc, char** argv) {
  const auto processStart = std::chrono::steady_clock::now();
  const nesoria::ParsedOptions parsed =
      nesoria::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.exitStatus) {
    std::cout << parsed.printed;
    if (!parsed.error.empty()) std::cerr << parsed.error << "\n";
    return *parsed.exitStatus;
  }
  return nesoria::RunApplication(parsed.options, std::cout, std::cerr, processStart);
}
