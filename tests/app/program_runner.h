// Starting the built `nesoria` as a user would, for the end-to-end tests: in a directory that
// holds its seven images (or broken copies of them), with what it prints collected.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archipelago/image_names.h"

namespace nesoria {

// The seven images, in the order the program reads them.
inline const std::vector<std::string> cProgramImages(cLandCoverImageFiles.begin(),
                                                     cLandCoverImageFiles.end());

struct RunResult {
  int status = -1;  // the exit status, or -1 when the program did not exit by itself
  std::string out, err;
};

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Where a run shows its window.
enum class ProgramDisplay {
  // The test's X server. Mesa unloads its driver when the window closes, after which
  // LeakSanitizer cannot name the driver's own leftovers and no suppression matches them:
  // leak checks are off (the unit tests check our code for leaks); the sanitizers still
  // catch every memory error.
  TestServer,
  // No display at all, and leak checks on: a run that must end before it opens a window.
  Absent,
};

// Starts the program in `dir` with `args`, waits for it and collects what it printed.
inline RunResult RunNesoria(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            ProgramDisplay display = ProgramDisplay::TestServer) {
  namespace fs = std::filesystem;
  const std::string id = std::to_string(getpid());
  const fs::path out = fs::temp_directory_path() / ("nesoria_out_" + id);
  const fs::path err = fs::temp_directory_path() / ("nesoria_err_" + id);
  std::string command = "cd " + ShellQuote(dir.string()) + " && ";
  if (display == ProgramDisplay::TestServer)
    command += "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
  else
    command += "env -u DISPLAY -u WAYLAND_DISPLAY ";
  command += ShellQuote(NESORIA_PATH);
  for (const auto& a : args)
    command += " " + ShellQuote(a);
  command += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string()) + " </dev/null";
  const int raw = std::system(command.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// A scratch directory with copies of the seven images, for a case to remove or break.
class ImageDir {
public:
  ImageDir() {
    namespace fs = std::filesystem;
    path_ = fs::temp_directory_path() / ("nesoria_images_" + std::to_string(getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    for (const std::string& image : cProgramImages)
      fs::copy_file(fs::path(DATA_DIR) / image, path_ / image);
  }
  ~ImageDir() { std::filesystem::remove_all(path_); }
  ImageDir(const ImageDir&) = delete;
  ImageDir& operator=(const ImageDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

}  // namespace nesoria
