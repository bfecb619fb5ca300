// The start-up check of a file written at the end of the run.
#include "app/run/writable_check.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/atomic_file.h"

namespace nesoria {

void CheckWritable(const std::filesystem::path& file) {
  const auto fail = [&file](const std::string& cause) {
    throw FileWriteError("cannot write " + file.string() + ": " + cause);
  };
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) fail("it is a directory");
  const std::filesystem::path directory = file.parent_path().empty() ? "." : file.parent_path();
  // The same kind of name the write itself will use, so the check needs what it needs.
  std::string probe = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) fail(std::strerror(errno));
  close(fd);
  unlink(probe.c_str());
}

}  // namespace nesoria
