// Tests of the command line: each option, its errors, --help and the README's table.
#include "app/run/options.h"

#include "app/keys/key_table.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/file_text.h"

namespace nesoria {
namespace {

// Hands argument lists to ParseOptions and checks what comes back: the option values, the error
// text, the exit status and the text to print. Most tests walk a table of cases, each row parsed
// afresh, so no test depends on another or on the order they run in. The texts of HelpText and
// VersionText are searched for the names and limits the parser must agree with. The last two tests
// read the README and compare its tables, as sets of names, with the help and with KeyEntries, so
// a new option or key has to be added in both places.
TEST(Options, CommandLines) {
  const struct {
    std::vector<std::string> args;
    // In a row where this is false the columns after it are only fillers: the loop moves on before
    // it compares them.
    bool ok;
    std::string screenshot;
    int frames;
    double autopilot;  // 0: not given
    bool help;
  } cases[] = {
      {{}, true, "", 1, 0, false},
      {{"--help"}, true, "", 1, 0, true},
      {{"--screenshot", "a.png"}, true, "a.png", 1, 0, false},
      {{"--screenshot", "a.png", "--frames", "30"}, true, "a.png", 30, 0, false},
      {{"--screenshot=a.png", "--frames=30"}, true, "a.png", 30, 0, false},
      {{"-h"}, true, "", 1, 0, true},
      {{"--frames", "3", "--screenshot", "b.png"}, true, "b.png", 3, 0, false},
      {{"--autopilot", "2.5"}, true, "", 1, 2.5, false},
      {{"--turn", "-45", "--screenshot", "c.png"}, true, "c.png", 1, 0, false},
      {{"--turn", "left"}, false, "", 1, 0, false},
      {{"--turn", "1e39"}, false, "", 1, 0, false},
      {{"--turn", "-1e300"}, false, "", 1, 0, false},
      {{"--turn", "inf"}, false, "", 1, 0, false},
      {{"--frames", "3", "--frames", "4", "--screenshot", "a.png"}, false, "", 1, 0, false},
      {{"--bogus"}, false, "", 1, 0, false},
      {{"--screenshot"}, false, "", 1, 0, false},
      {{"--screenshot", "a.png", "--frames", "0"}, false, "", 1, 0, false},
      {{"--screenshot", "a.png", "--frames", "7x"}, false, "", 1, 0, false},
      {{"--frames", "3"}, false, "", 1, 0, false},
      {{"--autopilot", "-1"}, false, "", 1, 0, false},
      {{"--autopilot", "nan"}, false, "", 1, 0, false},
      {{"--autopilot", "86400"}, true, "", 1, 86400, false},  // a day at most
      {{"--autopilot", "86400.5"}, false, "", 1, 0, false},
      {{"--autopilot", "1e12"}, false, "", 1, 0, false},
      {{"--autopilot", "1", "--screenshot", "a.png"}, false, "", 1, 0, false},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args)
      line += a + " ";
    // The rows share the same checks, so the joined arguments are what tells which row failed.
    SCOPED_TRACE(line);
    const ParsedOptions p = ParseOptions(c.args);
    // An empty error is the sign of an accepted line; printing the text shows why a good line was
    // refused.
    EXPECT_EQ(p.error.empty(), c.ok) << p.error;
    if (!c.ok) {
      EXPECT_EQ(p.exitStatus, 2);
      EXPECT_EQ(p.error.find('\n'), std::string::npos);  // one line
      continue;
    }
    // Among the accepted rows only --help and -h set an exit status. For an ordinary line it must
    // stay unset, which is different from a status of 0.
    EXPECT_EQ(p.exitStatus.has_value(), c.help);
    EXPECT_EQ(p.options.screenshotFile.value_or(""), c.screenshot);
    EXPECT_EQ(p.options.frames, c.frames);
    // An option left out and a value of 0 look the same here, so no accepted row may pass 0.
    EXPECT_EQ(p.options.autopilotSeconds.value_or(0), c.autopilot);
  }
}

// The world and the start: good values, and bad ones refused in one line naming the option.
TEST(Options, WorldSeedAndStart) {
  EXPECT_EQ(ParseOptions({}).options.worldSeed, 0);
  EXPECT_FALSE(ParseOptions({}).options.start);
  const ParsedOptions p = ParseOptions({"--seed", "5", "--start", "2000,-3500"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.worldSeed, 5);
  // The pair keeps the order typed: 2000 before the comma is first, -3500 after it is second.
  EXPECT_EQ(p.options.start, (std::pair{2000.0, -3500.0}));
  // The lowest 32-bit value is accepted; 2147483648 among the bad values is one above the highest.
  EXPECT_EQ(ParseOptions({"--seed", "-2147483648"}).options.worldSeed, INT32_MIN);
  // The whole world, to its edge, exactly as written.
  EXPECT_EQ(ParseOptions({"--start", "-2113929216,2113929216"}).options.start,
            (std::pair{-2113929216.0, 2113929216.0}));
  EXPECT_EQ(ParseOptions({"--start", "0.5,1e3"}).options.start, (std::pair{0.5, 1000.0}));
  // A float would lose the .25: the number needs 30 bits before the point and 2 after it, and a
  // float holds 24. The value must therefore stay a double all the way through the parser.
  EXPECT_EQ(ParseOptions({"--start", "1000000000.25,-1e9"}).options.start,
            (std::pair{1000000000.25, -1e9}));

  const struct {
    std::vector<std::string> args;
    const char* option;
  } bad[] = {
      {{"--seed", "abc"}, "--seed"},
      {{"--seed"}, "--seed"},
      {{"--seed", "2147483648"}, "--seed"},
      {{"--seed", "5.5"}, "--seed"},
      {{"--start", "1"}, "--start"},
      {{"--start", "a,b"}, "--start"},
      {{"--start"}, "--start"},
      {{"--start", "1,"}, "--start"},
      {{"--start", "2113929217,0"}, "--start"},
      {{"--start", "0,-3e9"}, "--start"},
      {{"--start", "1e300,0"}, "--start"},
      {{"--start", "nan,0"}, "--start"},
      {{"--start", "1,2,3"}, "--start"},
  };
  for (const auto& c : bad) {
    const ParsedOptions r = ParseOptions(c.args);
    // A row such as {"--seed"} has no second argument, so its option is shown instead of reading
    // past the end.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    EXPECT_NE(r.error.find(c.option), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
  // One unit beyond the largest coordinate accepted above, so the refusal must come from the range
  // and say so, not call the number malformed.
  EXPECT_NE(ParseOptions({"--start", "2113929217,0"}).error.find("edge of the world"),
            std::string::npos);
  EXPECT_NE(HelpText().find("2113929216"), std::string::npos);  // the limit is in the help
  // A turn of many whole turns is taken as the number it is.
  EXPECT_EQ(ParseOptions({"--turn", "3e38"}).options.turnDegrees, 3e38);
}

// Every refusal names the option and the value it refused.
TEST(Options, ErrorsNameTheOptionAndTheValue) {
  // The expected value includes its quotes, so the message must show exactly what was typed, with
  // nothing cut off or reformatted.
  const struct {
    std::vector<std::string> args;
    std::string value;
  } cases[] = {
      {{"--turn", "1e39"}, "'1e39'"},
      {{"--turn=1e39"}, "'1e39'"},
      {{"--seed", "abc"}, "'abc'"},
      {{"--size", "800x"}, "'800x'"},
      {{"--start", "3e9,0"}, "'3e9,0'"},
      {{"--autopilot", "-1"}, "'-1'"},
      {{"--frames=0", "--screenshot", "a"}, "'0'"},
  };
  for (const auto& c : cases) {
    const ParsedOptions p = ParseOptions(c.args);
    // The refused option is the first argument in each row. "--turn=1e39" is cut to "--turn";
    // without an equals sign find gives npos and the whole argument is kept.
    const std::string option = c.args[0].substr(0, c.args[0].find('='));
    EXPECT_EQ(p.exitStatus, 2);
    EXPECT_NE(p.error.find(option), std::string::npos) << p.error;
    EXPECT_NE(p.error.find(c.value), std::string::npos) << p.error;
    // Searching backwards from position 0 can match only there, so this checks how the message
    // starts.
    EXPECT_EQ(p.error.rfind("nesoria: ", 0), 0u) << p.error;
  }
}

TEST(Options, UnknownOptionsAreNamed) {
  EXPECT_NE(ParseOptions({"--fly"}).error.find("--fly"), std::string::npos);
}

TEST(Options, HelpListsEveryOptionAndKeyWithTheirRanges) {
  const std::string help = HelpText();
  for (const char* o : {"--screenshot", "--frames", "--autopilot", "--turn", "--seed", "--start",
                        "--output-dir", "--help", "--version"})
    EXPECT_NE(help.find(o), std::string::npos) << o;
  for (const KeyEntry& e : KeyEntries())  // every key, E among them
    EXPECT_NE(help.find(e.input), std::string::npos) << e.input;
  // The ranges are the seed's 32-bit limits, the side lengths --size takes and the autopilot's
  // longest run. A limit changed in the parser has to change in the help and here too.
  for (const char* range : {"-2147483648 to 2147483647", "32 to 16384", "at most 86400"})
    EXPECT_NE(help.find(range), std::string::npos) << range;
  EXPECT_EQ(help.find("--test"), std::string::npos);  // the tests' hooks stay out of it
  // F12 and E write where --output-dir says (the pictures folder by default), not into the
  // working directory.
  for (const KeyEntry& e : KeyEntries()) {
    if (std::string(e.input) == "F12" || std::string(e.input) == "E") {
      EXPECT_NE(std::string(e.action).find("output folder"), std::string::npos) << e.action;
    }
  }
  const ParsedOptions p = ParseOptions({"--help"});
  // Asking for help is a success: status 0, where a refused line gives 2.
  EXPECT_EQ(p.exitStatus, 0);
  EXPECT_EQ(p.printed, help);
}

TEST(Options, TheWindowAndItsFrames) {
  const Options none = ParseOptions({}).options;
  // Joined by "or" under EXPECT_FALSE, this passes only when all three switches are off.
  EXPECT_FALSE(none.keepHorizonLevel || none.noVsync || none.fullScreen);
  // These stay unset rather than holding a default, so the caller can tell that nothing was asked
  // for.
  EXPECT_FALSE(none.width || none.height || none.outputDir);
  const Options all = ParseOptions({"--level", "--no-vsync", "--fullscreen", "--size", "800x600",
                                    "--output-dir", "shots"})
                          .options;
  EXPECT_TRUE(all.keepHorizonLevel && all.noVsync && all.fullScreen);
  EXPECT_EQ(all.outputDir, "shots");
  EXPECT_EQ(all.width, 800);
  EXPECT_EQ(all.height, 600);
  // 32 and 16384 are the two ends of the range; 31 and 16385 in the list below fall just outside
  // it.
  EXPECT_EQ(ParseOptions({"--size", "32x16384"}).options.height, 16384);
  for (const char* bad : {"800", "800x", "x600", "800x600x2", "31x600", "800x16385", "-800x600",
                          "800 x 600", "800x+600", "axb", ""})
    EXPECT_NE(ParseOptions({"--size", bad}).error.find("--size"), std::string::npos) << bad;
  EXPECT_NE(ParseOptions({"--size"}).error.find("--size"), std::string::npos);
  EXPECT_EQ(VersionText().rfind("nesoria ", 0), 0u);
  EXPECT_EQ(VersionText().back(), '\n');
  const ParsedOptions version = ParseOptions({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.printed, VersionText());
  for (const char* o : {"--size", "--fullscreen", "--level", "--no-vsync", "--version", "unpaced"})
    EXPECT_NE(HelpText().find(o), std::string::npos) << o;
}

// --detail: the governor's by default, or pinned; --frame-times names its file.
TEST(Options, DetailAndFrameTimes) {
  // An unset optional means that no detail is pinned. "full" and "1" both equal a default Detail,
  // while "min" differs from "0.25" in its precision: a plain number sets the radius alone.
  const struct {
    const char* value;
    std::optional<Detail> pinned;
  } good[] = {
      {"auto", std::nullopt},
      {"full", Detail{}},
      {"min", Detail{.radius = 0.25, .precision = 1.5}},
      {"0.25", Detail{.radius = 0.25}},
      {"0", Detail{.radius = 0}},
      {"1", Detail{}},
  };
  EXPECT_FALSE(ParseOptions({}).options.pinnedDetail);
  for (const auto& c : good) {
    // Good values use the form with an equals sign and the bad ones below the form with two
    // arguments, so both spellings are covered.
    const ParsedOptions p = ParseOptions({std::string("--detail=") + c.value});
    EXPECT_EQ(p.error, "") << c.value;
    EXPECT_EQ(p.options.pinnedDetail, c.pinned) << c.value;
  }
  for (const char* bad : {"-0.1", "1.5", "half", "", "nan", "0.5x"}) {
    const ParsedOptions p = ParseOptions({"--detail", bad});
    EXPECT_EQ(p.exitStatus, 2) << bad;
    EXPECT_NE(p.error.find("--detail"), std::string::npos) << p.error;
    // For the empty value this looks for two quotes side by side, so even that refusal shows what
    // was given.
    EXPECT_NE(p.error.find(std::string("'") + bad + "'"), std::string::npos) << p.error;
  }
  EXPECT_FALSE(ParseOptions({}).options.frameTimesFile);
  EXPECT_EQ(ParseOptions({"--frame-times", "f.csv"}).options.frameTimesFile, "f.csv");
  EXPECT_NE(ParseOptions({"--frame-times", ""}).error.find("--frame-times"), std::string::npos);
  for (const char* o : {"--detail", "--frame-times", "auto|full|min|F"})
    EXPECT_NE(HelpText().find(o), std::string::npos) << o;
}

// --render-scale: the governor's by default, or a share from a quarter to 1.
TEST(Options, RenderScale) {
  EXPECT_FALSE(ParseOptions({}).options.pinnedRenderScale);
  const std::pair<const char*, std::optional<double>> good[] = {
      {"auto", std::nullopt}, {"1", 1.0}, {"0.5", 0.5}, {"0.25", 0.25}, {"0.875", 0.875}};
  for (const auto& [value, scale] : good) {
    const ParsedOptions p = ParseOptions({std::string("--render-scale=") + value});
    EXPECT_EQ(p.error, "") << value;
    EXPECT_EQ(p.options.pinnedRenderScale, scale) << value;
  }
  // 0.2 and 1.01 lie just outside the range. Zero is refused here, although --detail accepts it.
  for (const char* bad : {"0", "0.2", "1.01", "-0.5", "half", "", "nan", "0.5x"}) {
    const ParsedOptions p = ParseOptions({"--render-scale", bad});
    EXPECT_EQ(p.exitStatus, 2) << bad;
    EXPECT_NE(p.error.find("--render-scale"), std::string::npos) << p.error;
    EXPECT_NE(p.error.find(std::string("'") + bad + "'"), std::string::npos) << p.error;
  }
  for (const char* o : {"--render-scale", "auto|F"})
    EXPECT_NE(HelpText().find(o), std::string::npos) << o;
}

TEST(Options, WhereLandTilesAreMade) {
  const Options none = ParseOptions({}).options;
  EXPECT_FALSE(none.synchronous);
  // Unset means that no number of workers was asked for.
  EXPECT_FALSE(none.workers);
  EXPECT_TRUE(ParseOptions({"--synchronous"}).options.synchronous);
  EXPECT_EQ(ParseOptions({"--workers", "2"}).options.workers, 2);
  for (const char* bad : {"0", "17", "-1", "two", ""})
    EXPECT_NE(ParseOptions({"--workers", bad}).error.find("--workers"), std::string::npos) << bad;
  // Workers and the main thread's own schedule exclude each other.
  EXPECT_EQ(ParseOptions({"--workers", "2", "--synchronous"}).exitStatus, 2);
  for (const char* o : {"--synchronous", "--workers"})
    EXPECT_NE(HelpText().find(o), std::string::npos) << o;
}

// Every long option named in `text` ("--seed" of "--seed N", "`--replay FILE --at ...`").
std::set<std::string> LongOptionsIn(const std::string& text) {
  std::set<std::string> found;
  // The search resumes just after the two dashes, and a single dash inside a name, as in
  // "--no-vsync", does not start another match.
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    size_t end = at + 2;
    // The casts matter because islower and isdigit are undefined for negative char values. A dash
    // counts as part of a name only after its first character, so "---" yields no name.
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) ||
                                 std::isdigit(static_cast<unsigned char>(text[end])) ||
                                 (text[end] == '-' && end > at + 2)))
      ++end;
    // Two dashes with no name after them, as in a table's rule, are skipped.
    if (end > at + 2) found.insert(text.substr(at, end - at));
  }
  return found;
}

// The options --help lists (the lines that start with one) are the options of the README's
// table for the program (its first column), no more and no fewer.
TEST(Options, TheReadmesTableNamesTheOptionsTheHelpLists) {
  std::string listed;
  std::istringstream lines(HelpText());
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find_first_not_of(' ');
    // Skips blank lines, lines that are not indented and indented text that does not open with a
    // dash.
    if (first == 0 || first == std::string::npos || line[first] != '-') continue;
    // Only the first word is kept, so an option mentioned in another's description is not counted
    // as listed. If no space follows, the length is larger than the line and substr stops at its
    // end.
    listed += line.substr(first, line.find(' ', first) - first) + "\n";
  }
  const std::string readme = ReadFile(README_PATH);
  const size_t from = readme.find("## The program");
  ASSERT_NE(from, std::string::npos);
  // The section runs to the next heading of the same level, or to the end of the file. Starting at
  // from + 1 looks past this section's own heading.
  const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
  std::string table;
  std::istringstream rows(section);
  // A row counts when its first cell opens with a backquote and a dash. Cutting at the next column
  // leaves out options named in the description.
  for (std::string row; std::getline(rows, row);)
    if (row.rfind("| `-", 0) == 0) table += row.substr(0, row.find(" | ", 2)) + "\n";
  const std::set<std::string> inHelp = LongOptionsIn(listed);
  // Two empty sets would be equal, so this floor catches a help text or a filter that no longer
  // yields the options.
  EXPECT_GE(inHelp.size(), 25u) << listed;
  EXPECT_EQ(inHelp, LongOptionsIn(table)) << "help:\n" << listed << "README:\n" << table;
}

// The README's table of keys names the keys of the table (their README column), no more and
// no fewer; closing the window is its one row that is no key.
TEST(Options, TheReadmesKeysTableNamesTheTablesKeys) {
  const std::string readme = ReadFile(README_PATH);
  const size_t from = readme.find("\n| Key or mouse ");
  ASSERT_NE(from, std::string::npos);
  std::set<std::string> rows;
  std::istringstream lines(readme.substr(from + 1));
  std::string line;
  std::getline(lines, line);  // the header
  std::getline(lines, line);  // its rule
  // The table ends at the first line that does not start like a row.
  while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
    // Skips the leading bar and space and stops before the next bar. The cell may be padded to
    // align the columns, so the spaces left at its end are then trimmed.
    std::string key = line.substr(2, line.find(" |", 2) - 2);
    key.erase(key.find_last_not_of(' ') + 1);
    rows.insert(key);
  }
  std::set<std::string> table = {"Closing the window"};
  // Entries with an empty README text have no row of their own, and entries sharing one text merge
  // in the set.
  for (const KeyEntry& e : KeyEntries())
    if (*e.readme) table.insert(e.readme);
  EXPECT_EQ(rows, table);
}

}  // namespace
}  // namespace nesoria
