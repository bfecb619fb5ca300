// Files written whole: a temporary name in the same folder, then a rename over the final name.
#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

namespace nesoria {

namespace {

std::string Cause(int error) { return std::strerror(error); }

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& cause) {
  throw FileWriteError("cannot write " + path.string() + ": " + cause);
}

// Creates a fresh hidden file beside `path` for writing, as mkstemp does, but with the mode
// every file gets (0666 less the umask, applied by the kernel). mkstemp's 0600 would need the
// umask to widen afterwards, and reading the umask means setting it, which races with every
// other thread creating files. Returns the descriptor and fills `temporary`, or -1 (errno set).
int CreateTemporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
  const std::filesystem::path directory = path.parent_path().empty() ? "." : path.parent_path();
  // A hidden name in the same directory, so the rename stays within one file system.
  const std::string stem = "." + path.filename().string() + ".";
  static constexpr char cLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem;
    for (int i = 0; i < 6; ++i)
      name += cLetters[random() % (sizeof cLetters - 1)];
    temporary = directory / name;
    const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Fills the open file `fd` with `write`, then flushes, syncs and closes it, whatever happens;
// a failure throws FileWriteError naming `path`.
void FillAndClose(int fd, const std::filesystem::path& path,
                  const std::function<void(std::FILE* file)>& write) {
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    close(fd);
    Fail(path, Cause(error));
  }
  bool closed = false;
  try {
    write(file);
    if (std::ferror(file)) Fail(path, "write error");
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) Fail(path, Cause(errno));
    closed = true;
    if (std::fclose(file) != 0) Fail(path, Cause(errno));
  } catch (...) {
    if (!closed) std::fclose(file);
    throw;
  }
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<void(std::FILE* file)>& write) {
  std::filesystem::path temporary;
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) Fail(path, Cause(errno));
  // Whatever happens from here on, a failure leaves no temporary file behind.
  try {
    FillAndClose(fd, path, write);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) Fail(path, Cause(errno));
  } catch (...) {
    unlink(temporary.c_str());
    throw;
  }
}

void WriteClaimedFile(const std::filesystem::path& path,
                      const std::function<void(std::FILE* file)>& write) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) Fail(path, Cause(errno));
  FillAndClose(fd, path, write);
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  WriteFileAtomically(path, [&](std::FILE* file) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
      Fail(path, Cause(errno));
  });
}

std::filesystem::path ClaimUniqueFile(const std::filesystem::path& directory,
                                      const std::string& stem, const std::string& extension,
                                      int attempts) {
  for (int i = 1; i <= attempts; ++i) {
    const std::string name = stem + (i == 1 ? "" : "-" + std::to_string(i)) + extension;
    const std::filesystem::path path = directory / name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) Fail(path, Cause(errno));
  }
  return {};
}

}  // namespace nesoria
