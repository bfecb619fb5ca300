// Where the program puts what the user asks it to save (F12's screenshots, E's exports):
// --output-dir when given, otherwise a "Nesoria" folder in the user's pictures folder, as
// xdg-user-dir names it (XDG_PICTURES_DIR in $XDG_CONFIG_HOME/user-dirs.dirs), or
// ~/Pictures/Nesoria. The folder is made when first written to, not here.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace nesoria {

// Reads an environment variable: its value, or nullptr when unset.
using GetEnvironment = std::function<const char*(const char* name)>;

// The pictures folder the user's settings name: XDG_PICTURES_DIR from user-dirs.dirs (only
// "$HOME/..." or an absolute path, as that file allows), else $HOME/Pictures; empty when
// neither HOME nor the setting says.
std::filesystem::path PicturesFolder(const GetEnvironment& env);

// `outputDir` when given; else PicturesFolder/Nesoria; else the working directory.
std::filesystem::path OutputFolder(const std::optional<std::string>& outputDir,
                                   const GetEnvironment& env);

}  // namespace nesoria
