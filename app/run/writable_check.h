// Checking at start-up that a file the run writes only at its end can be written at all, so
// that a long flight is not lost to a name that could never be written.
#pragma once

#include <filesystem>

namespace nesoria {

// Throws FileWriteError ("cannot write FILE: cause") unless `file` can be written as
// WriteFileAtomically writes it: a temporary file made in its directory (removed at once)
// and renamed over the name, where no directory may stand. Leaves nothing behind.
void CheckWritable(const std::filesystem::path& file);

}  // namespace nesoria
