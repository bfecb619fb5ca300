// Small helpers of tests that look at files and run programs through the shell.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nesoria {

// The whole of a file (empty if it cannot be read).
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `text` as one shell word (the tests' paths hold no single quote).
inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace nesoria
