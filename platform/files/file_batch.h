// Files that belong together (an image and the sidecar that describes it) written all or
// none: each is written whole under a fresh hidden name beside its final one, and only once
// every one of them has been written are they renamed to their final names. A failed write,
// or a batch dropped before Commit, removes every hidden file and leaves whatever stood at
// the final names untouched.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace nesoria {

class FileBatch {
public:
  FileBatch() = default;
  ~FileBatch();  // removes the files written but not committed
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;

  // Writes the file that is to become `path`: `write` fills the open file (it may throw),
  // which is then flushed and synced. May be called from several threads at once. Throws
  // FileWriteError (or what `write` threw) naming `path`; nothing of this file is left then.
  void Write(const std::filesystem::path& path, const std::function<void(std::FILE*)>& write);
  void Write(const std::filesystem::path& path, std::span<const uint8_t> bytes);

  // Gives every file written its final name, in the order the writes began, replacing any
  // file there. A rename within one directory fails only if the directory itself changes
  // meanwhile; should one fail, the files renamed before it stay, the others are removed,
  // and FileWriteError names the file.
  void Commit();

  // The final names of the files written so far, in the order the writes began.
  std::vector<std::filesystem::path> Paths() const;

private:
  struct Staged {
    std::filesystem::path hidden;  // empty until written
    std::filesystem::path path;
  };
  mutable std::mutex mutex_;
  std::vector<Staged> staged_;
};

}  // namespace nesoria
