/*
 * Fills a file under a throwaway name, then swaps it in with a single rename, which POSIX makes
 * atomic. The callback overload of WriteFileAtomically does the work, and the byte overload only
 * wraps its span in a callback. ClaimUniqueFile reserves a name by creating an empty file there,
 * which a later atomic write can replace.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace nesoria {

namespace {

std::string Cause(int error) { return std::strerror(error); }

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& cause) {
  throw FileWriteError("cannot write " + path.string() + ": " + cause);
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<void(std::FILE* file)>& write) {
  const std::filesystem::path directory = path.parent_path().empty() ? "." : path.parent_path();
  // A hidden name in the same directory, so the rename stays within one file system.
  std::string pattern = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkstemp overwrites the X's in `pattern` with the name it chose, so `temporary` is taken only
  // after this call.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) Fail(path, Cause(errno));
  const std::filesystem::path temporary = pattern;
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    // Saved first, because close and unlink may overwrite errno.
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    Fail(path, Cause(error));
  }
  // Whatever happens from here on, a failure leaves no temporary file behind.
  bool closed = false;
  try {
    write(file);
    if (std::ferror(file)) Fail(path, "write error");
    // fflush hands the stdio buffer to the kernel and fsync then pushes it to disk, so the order
    // matters.
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) Fail(path, Cause(errno));
    // mkstemp makes the file readable by its owner only; give it the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    // With a umask of 022 this gives 0644.
    fchmod(fileno(file), 0666 & ~mask);
    // Set before fclose, which ends the stream even when it fails; the handler must not close it a
    // second time.
    closed = true;
    if (std::fclose(file) != 0) Fail(path, Cause(errno));
    if (std::rename(temporary.c_str(), path.c_str()) != 0) Fail(path, Cause(errno));
  } catch (...) {
    if (!closed) std::fclose(file);
    unlink(temporary.c_str());
    throw;
  }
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
    // Only a taken name is worth another try; other errors end the search.
    if (errno != EEXIST) Fail(path, Cause(errno));
  }
  return {};
}

}  // namespace nesoria
