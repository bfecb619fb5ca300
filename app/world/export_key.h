// The E key: the land tile under the camera exported into the output folder (heights, texture
// and a mesh with the sea, each with a sidecar), the folder made when needed.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

namespace nesoria {

class World;

class ExportKey {
public:
  // `world` must outlive the key. Files go into `folder` (the working directory by default).
  explicit ExportKey(World& world, std::filesystem::path folder = ".")
      : world_(world), folder_(std::move(folder)) {}

  // What E says: where the files went, that there is only sea, or why they were not written.
  struct Note {
    std::string text;
    bool failed = false;
  };
  // Exports the land tile under the camera; nothing (an empty note) without a landscape.
  Note Export();

private:
  World& world_;
  std::filesystem::path folder_;
};

}  // namespace nesoria
