// Tests of where saved files go, for each way the user's settings may say it.
#include "app/run/output_folder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

namespace fs = std::filesystem;

// Where F12 and E write, for each way a user's settings may say it.
TEST(OutputFolder, TheOptionElseThePicturesFolderTheUserNamesElseHomePictures) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path home = fs::temp_directory_path() / ("nesoria-home-" + std::to_string(getpid()));
  fs::remove_all(home);
  // The folders must exist first, because ofstream creates files but not their parent directories.
  fs::create_directories(home / ".config");
  fs::create_directories(home / "other-config");
  // The unnamed stream closes at the end of the statement, so the file is complete before
  // OutputFolder looks for it.
  std::ofstream(home / ".config" / "user-dirs.dirs")
      << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  std::ofstream(home / "other-config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"/srv/pics\"\n";
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    std::optional<std::string> option;
    fs::path expected;
  } cases[] = {
      {"the option wins", {{"HOME", home}}, "here/shots", "here/shots"},
      {"user-dirs.dirs", {{"HOME", home}}, {}, home / "Bilder" / "Nesoria"},
      {"XDG_CONFIG_HOME",
       {{"HOME", home}, {"XDG_CONFIG_HOME", home / "other-config"}},
       {},
       "/srv/pics/Nesoria"},
      {"a relative XDG_CONFIG_HOME is ignored",
       {{"HOME", home}, {"XDG_CONFIG_HOME", "other-config"}},
       {},
       home / "Bilder" / "Nesoria"},
      {"no settings", {{"HOME", home / "nowhere"}}, {}, home / "nowhere" / "Pictures" / "Nesoria"},
      {"no home at all", {}, {}, "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the place of getenv, with nullptr for a variable that is not set, so the real
    // environment of whoever runs the tests does not matter. The returned pointers belong to the
    // row's map, which outlives the call.
    const auto env = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(OutputFolder(c.option, env), c.expected);
  }
  // Reached even after a failed case, since EXPECT_EQ does not end the test.
  fs::remove_all(home);
}

}  // namespace
}  // namespace nesoria
