// Where saved files go: --output-dir, or a Nesoria folder in the user's pictures folder.
#include "app/run/output_folder.h"

#include <fstream>

namespace nesoria {

namespace {

// The value of `name`="..." in user-dirs.dirs: "$HOME/x" or "/abs/x", quoted; empty if absent.
std::string UserDirsEntry(const std::filesystem::path& file, const std::string& name,
                          const std::string& home) {
  std::ifstream in(file);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    const std::string key = name + "=\"";
    if (line.rfind(key, 0) != 0) continue;
    const size_t end = line.find('"', key.size());
    if (end == std::string::npos) continue;
    std::string value = line.substr(key.size(), end - key.size());
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) continue;
      value = home + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      continue;  // the file allows nothing else
    }
    found = value;  // the last one counts, as for the shell that reads it
  }
  return found;
}

}  // namespace

std::filesystem::path PicturesFolder(const GetEnvironment& env) {
  const char* homeVar = env("HOME");
  const std::string home = homeVar ? homeVar : "";
  const char* configVar = env("XDG_CONFIG_HOME");
  std::filesystem::path config;
  if (configVar && configVar[0] == '/')
    config = configVar;
  else if (!home.empty())
    config = std::filesystem::path(home) / ".config";
  if (!config.empty()) {
    const std::string pictures = UserDirsEntry(config / "user-dirs.dirs", "XDG_PICTURES_DIR", home);
    // A pictures folder set to the home folder itself means "none", as xdg-user-dir reads it.
    if (!pictures.empty() && std::filesystem::path(pictures) != std::filesystem::path(home))
      return pictures;
  }
  if (home.empty()) return {};
  return std::filesystem::path(home) / "Pictures";
}

std::filesystem::path OutputFolder(const std::optional<std::string>& outputDir,
                                   const GetEnvironment& env) {
  if (outputDir) return *outputDir;
  const std::filesystem::path pictures = PicturesFolder(env);
  if (pictures.empty()) return ".";
  return pictures / "Nesoria";
}

}  // namespace nesoria
