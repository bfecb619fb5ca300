// Where tests keep the pictures they draw for people to look at: a folder of the build tree
// (test-artefacts/), never the working directory, which may be the source tree.
#pragma once

#include <string>

namespace nesoria {

// The path of artefact `name` in the build tree's artefact folder.
inline std::string ArtefactPath(const std::string& name) {
  return std::string(NESORIA_TEST_ARTEFACTS) + "/" + name;
}

}  // namespace nesoria
