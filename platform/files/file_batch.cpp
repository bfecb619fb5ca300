// Files that belong together written all or none: hidden names first, then renames.
#include "platform/files/file_batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/atomic_file.h"

namespace nesoria {

namespace {

// The error `e` about the hidden file `hidden`, naming instead the file it stands for: the
// hidden name means nothing to the user.
FileWriteError NamingTheFile(const FileWriteError& e, const std::filesystem::path& hidden,
                             const std::filesystem::path& path) {
  std::string message = e.what();
  const std::string hiddenName = hidden.string();
  if (const size_t at = message.find(hiddenName); at != std::string::npos)
    message.replace(at, hiddenName.size(), path.string());
  return FileWriteError(message);
}

// A fresh hidden name beside `path`, claimed so that no other writer can take it.
std::filesystem::path ClaimHiddenName(const std::filesystem::path& path) {
  const std::filesystem::path directory = path.parent_path().empty() ? "." : path.parent_path();
  const std::string stem = "." + path.filename().string() + ".part";
  std::filesystem::path hidden;
  try {
    hidden = ClaimUniqueFile(directory, stem, "");
  } catch (const FileWriteError& e) {
    throw NamingTheFile(e, directory / stem, path);
  }
  if (hidden.empty())
    throw FileWriteError("cannot write " + path.string() + ": no free temporary name beside it");
  return hidden;
}

}  // namespace

FileBatch::~FileBatch() {
  for (const Staged& s : staged_)
    if (!s.hidden.empty()) unlink(s.hidden.c_str());
}

void FileBatch::Write(const std::filesystem::path& path,
                      const std::function<void(std::FILE*)>& write) {
  size_t index = 0;
  {
    std::lock_guard lock(mutex_);
    index = staged_.size();
    staged_.push_back({{}, path});
  }
  const std::filesystem::path hidden = ClaimHiddenName(path);
  try {
    // The hidden name is this batch's alone and no reader looks at it: it is filled in place,
    // and Commit's rename is the only one.
    WriteClaimedFile(hidden, write);
  } catch (const FileWriteError& e) {
    unlink(hidden.c_str());
    throw NamingTheFile(e, hidden, path);
  } catch (...) {
    unlink(hidden.c_str());
    throw;
  }
  std::lock_guard lock(mutex_);
  staged_[index].hidden = hidden;
}

void FileBatch::Write(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  Write(path, [&](std::FILE* file) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
      throw FileWriteError("cannot write " + path.string() + ": " + std::strerror(errno));
  });
}

void FileBatch::Commit() {
  std::lock_guard lock(mutex_);
  for (Staged& s : staged_) {
    if (s.hidden.empty()) continue;
    std::error_code error;
    std::filesystem::rename(s.hidden, s.path, error);
    if (error) throw FileWriteError("cannot write " + s.path.string() + ": " + error.message());
    s.hidden.clear();
  }
}

std::vector<std::filesystem::path> FileBatch::Paths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::filesystem::path> paths;
  for (const Staged& s : staged_)
    paths.push_back(s.path);
  return paths;
}

}  // namespace nesoria
