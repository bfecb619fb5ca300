// Bad texture images, end to end: for each of the seven images and each way its file can be
// bad, the built program must stop at once with exit status 1 and one line on standard error
// naming the file: never a crash, a signal or a sanitizer report (leak checks included).
//
// The program reads its images before it opens a window, and these runs have no display at
// all: a program that opened its window first would report the missing display instead, so
// each passing case also shows that the run ended before any window could show.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/program_runner.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;

enum class Fault { Missing, Empty, Truncated, Text, Directory };

struct FaultCase {
  const char* name;
  Fault fault;
  const char* cause;  // what the message must say after the file name
};

const FaultCase cFaults[] = {
    {"missing", Fault::Missing, "cannot open file: No such file or directory"},
    {"empty", Fault::Empty, "empty file, not a JPEG image"},
    {"truncated", Fault::Truncated, "cannot decode JPEG image: "},
    {"text", Fault::Text, "cannot decode JPEG image: Not a JPEG file"},
    {"directory", Fault::Directory, "cannot read file: Is a directory"},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

void Break(const fs::path& file, Fault fault) {
  switch (fault) {
    case Fault::Missing:
      fs::remove(file);
      break;
    case Fault::Empty:
      std::ofstream(file, std::ios::trunc);
      break;
    case Fault::Truncated:
      fs::resize_file(file, fs::file_size(file) / 2);
      break;
    case Fault::Text:
      std::ofstream(file, std::ios::trunc) << "These are not the pixels you are looking for.\n";
      break;
    case Fault::Directory:
      fs::remove(file);
      fs::create_directory(file);
      break;
  }
}

class BadImage : public ::testing::TestWithParam<std::tuple<std::string, FaultCase>> {};

TEST_P(BadImage, EndsTheProgramWithStatusOneAndOneLineNamingTheFile) {
  const auto& [image, fault] = GetParam();
  ImageDir dir;
  Break(dir.Path() / image, fault.fault);
  const RunResult r = RunNesoria(dir.Path(), {}, ProgramDisplay::Absent);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string expectedStart = "nesoria: " + image + ": " + fault.cause;
  EXPECT_EQ(r.err.rfind(expectedStart, 0), 0u) << r.err;
  // Where the images are looked for, and how to start the program where they are.
  EXPECT_NE(r.err.find(fs::canonical(dir.Path()).string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("make run"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(!r.err.empty() && r.err.back() == '\n') << r.err;
}

// Started where the images are not (from the repository's root, say), the program says where
// it looked and how to tell it where they are; given a folder that lacks them, it names the
// file in that folder.
TEST(MissingImages, TheMessageNamesTheFolderAndTheImagesOption) {
  const fs::path empty =
      fs::temp_directory_path() / ("nesoria_no_images_" + std::to_string(getpid()));
  fs::remove_all(empty);
  fs::create_directories(empty);
  const struct {
    std::vector<std::string> args;
    std::string file;    // the file named first
    std::string folder;  // where the message says the images were looked for
  } cases[] = {
      {{}, cProgramImages[0], fs::canonical(empty).string()},
      {{"--images", empty.string()}, (empty / cProgramImages[0]).string(), empty.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "working directory" : "--images");
    const RunResult r = RunNesoria(empty, c.args, ProgramDisplay::Absent);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("nesoria: " + c.file + ": cannot open file", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.folder), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--images"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  fs::remove_all(empty);
}

std::string CaseName(const ::testing::TestParamInfo<BadImage::ParamType>& info) {
  std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachImageEachFault, BadImage,
                         ::testing::Combine(::testing::ValuesIn(cProgramImages),
                                            ::testing::ValuesIn(cFaults)),
                         CaseName);

}  // namespace
}  // namespace nesoria
