// Tests of the command-line conventions and of Format.
#include "platform/cli/command_line.h"

#include <gtest/gtest.h>
#include <CLI/CLI.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "platform/base/format.h"

namespace nesoria {
namespace {

// What one parse left behind. An empty status means the arguments were accepted and the program
// may go on; otherwise it holds the exit status to end with.
struct Parsed {
  std::optional<int> status;
  std::string out, err;
  int frames = 1;
  std::string file;
};

// Builds a fresh app on each call, so no option value carries over from one case to the next. The
// options write straight into p, which keeps its defaults for options not given.
Parsed Parse(const std::vector<std::string>& args) {
  CLI::App app{"A test program.", "prog"};
  SetUpCommandLine(app, "prog 9.8.7");
  Parsed p;
  // The check sees the raw text before conversion, and an empty answer accepts it. So "0" is
  // refused here with this wording, while "x" passes and fails only when converted to int.
  app.add_option("--frames", p.frames, "frames")->check(Refusing([](const std::string& v) {
    return v == "0" ? "is not a whole number of frames, 1 or more" : "";
  }));
  app.add_option("--file", p.file, "a file");
  std::ostringstream out, err;
  p.status = ParseCommandLine(app, args, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(CommandLine, ValuesComeAfterASpaceOrAnEqualsSign) {
  for (const auto& args : {std::vector<std::string>{"--frames", "3", "--file", "a b.png"},
                           std::vector<std::string>{"--frames=3", "--file=a b.png"}}) {
    const Parsed p = Parse(args);
    EXPECT_FALSE(p.status.has_value()) << p.err;
    EXPECT_EQ(p.frames, 3);
    EXPECT_EQ(p.file, "a b.png");
  }
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithStatusZero) {
  for (const char* help : {"-h", "--help"}) {
    const Parsed p = Parse({help});
    EXPECT_EQ(p.status, 0);
    EXPECT_NE(p.out.find("--frames"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("A test program."), std::string::npos) << p.out;
  }
  const Parsed v = Parse({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "prog 9.8.7\n");
}

TEST(CommandLine, ABadCommandLineIsOneLineNamingTheOptionAndTheValueWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> named;
  };
  // In order: a refused value in both spellings, text that is no number, an unknown option, a
  // missing value, and an option repeated with values that are each valid alone.
  const Case cases[] = {
      {{"--frames", "0"}, {"--frames", "'0'", "1 or more"}},
      {{"--frames=0"}, {"--frames", "'0'"}},
      {{"--frames", "x"}, {"--frames", "x"}},
      {{"--bogus"}, {"--bogus"}},
      {{"--file"}, {"--file"}},
      {{"--frames", "2", "--frames", "3"}, {"--frames"}},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.status, 2) << c.args[0];
    EXPECT_TRUE(p.out.empty());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(p.err.rfind("prog: ", 0), 0u) << p.err;
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    for (const std::string& word : c.named)
      EXPECT_NE(p.err.find(word), std::string::npos) << p.err << " lacks " << word;
  }
}

TEST(Format, FillsInTheFormatWhateverItsLength) {
  EXPECT_EQ(Format("%.1f FPS - %d  %s: %d%%", 59.84, 23116, "Idle", 0),
            "59.8 FPS - 23116  Idle: 0%");
  EXPECT_EQ(Format("%s", ""), "");
  // Far longer than a typical fixed buffer: the result must hold all 5002 characters, uncut.
  const std::string long_(5000, 'x');
  EXPECT_EQ(Format("<%s>", long_.c_str()), "<" + long_ + ">");
}

}  // namespace
}  // namespace nesoria
