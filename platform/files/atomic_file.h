// Writing files so that a reader never sees half of one: every file is written under a
// temporary name in its own directory and renamed over its final name only once it is
// complete and flushed to disk. A failed write (a full disk, a closed directory) removes the
// temporary file and leaves whatever stood at the final name untouched. Also claims fresh
// names for files that must never replace another (screenshots, exports, recordings).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace nesoria {

// A file that could not be written; the message names the file and the cause.
class FileWriteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Creates `path` through a temporary file beside it: `write` fills the open file (it may
// throw; a write error on the stream is found by the flush and close that follow), then the
// temporary file is flushed, synced and renamed to `path`, replacing any file there. Throws
// FileWriteError naming `path` when anything fails; nothing is left behind then.
void WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<void(std::FILE* file)>& write);
// The same for bytes held in memory.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Fills `path`, a file this writer claimed (ClaimUniqueFile) under a name no reader looks at,
// in place: `write` fills it, then it is flushed, synced and closed. Throws FileWriteError
// naming `path` when anything fails; removing the file is then the caller's (a batch renames
// its claimed files only once all of them are complete).
void WriteClaimedFile(const std::filesystem::path& path,
                      const std::function<void(std::FILE* file)>& write);

// Claims a name that no file in `directory` has: `stem` + `extension`, or, when that is
// taken, `stem` + "-2" + `extension`, "-3" and so on, up to `attempts` names. The name is
// claimed with an empty file created exclusively (O_EXCL), so two writers never get the
// same one; write it with WriteFileAtomically, or remove it when the write fails. Returns an
// empty path when every name is taken; throws FileWriteError when the directory cannot be
// written.
std::filesystem::path ClaimUniqueFile(const std::filesystem::path& directory,
                                      const std::string& stem, const std::string& extension,
                                      int attempts = 1000);

}  // namespace nesoria
