// Tests of bookmarks: the data folder, saving whole, and damaged or misplaced files.
#include "app/places/bookmarks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "platform/files/atomic_file.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string instead of failing the test.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the test's length (unset by std::nullopt).
class ScopedEnv {
public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string because setenv or unsetenv may invalidate the pointer
    // that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // Runs also when an assertion leaves the test early. A variable that was set but empty is put
  // back as empty, not unset.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

class BookmarksTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("nesoria-bookmarks-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier run left if it ended before TearDown; old files would upset the exact
    // directory listings.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::vector<std::string> Entries(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path root_;
};

TEST_F(BookmarksTest, TheDataDirectoryFollowsXdgDataHomeWhenItIsAbsolute) {
  const ScopedEnv home("HOME", "/home/tester");
  struct Case {
    std::optional<std::string> xdg;
    std::string expected;
  };
  const Case cases[] = {
      {"/data/me", "/data/me/nesoria"},
      {std::nullopt, "/home/tester/.local/share/nesoria"},
      {"", "/home/tester/.local/share/nesoria"},
      {"relative/dir", "/home/tester/.local/share/nesoria"},
  };
  for (const Case& c : cases) {
    // Made anew for each case and undone at the end of the turn, so no case sees the value of the
    // one before.
    const ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(NesoriaDataDirectory(), fs::path(c.expected)) << c.xdg.value_or("(unset)");
  }
}

TEST_F(BookmarksTest, ChangesAreSavedAtOnceAndReadBack) {
  const ScopedEnv xdg("XDG_DATA_HOME", root_.string());
  Bookmarks marks;
  EXPECT_EQ(marks.File(), root_ / "nesoria" / "bookmarks.json");
  EXPECT_EQ(marks.Load(), "");  // no file yet: an empty list, no complaint
  EXPECT_TRUE(marks.Items().empty());
  marks.Add("Bay", "N1-AAAA");
  // A blank name is accepted and stored as "Unnamed", as the second list shows below.
  marks.Add(" ", "N1-BBBB");
  marks.Add("Cliffs", "N1-CCCC");
  marks.Rename(0, "Blue bay");
  marks.Remove(2);
  // Two bookmarks are left after the removal, so index 2 is just past the end. Both refused calls
  // must leave the saved list as it was.
  EXPECT_THROW(marks.Remove(2), std::out_of_range);
  EXPECT_THROW(marks.Rename(5, "x"), std::out_of_range);

  Bookmarks again;
  EXPECT_EQ(again.Load(), "");
  const std::vector<Bookmark> expected{{"Blue bay", "N1-AAAA"}, {"Unnamed", "N1-BBBB"}};
  EXPECT_EQ(again.Items(), expected);
  // The exact listing also shows that saving left no temporary file beside the list.
  EXPECT_EQ(Entries(root_ / "nesoria"), std::vector<std::string>{"bookmarks.json"});
}

TEST_F(BookmarksTest, ASaveReplacesTheFileWholeInsteadOfWritingIntoIt) {
  const ScopedEnv xdg("XDG_DATA_HOME", root_.string());
  Bookmarks marks;
  marks.Load();
  marks.Add("First", "N1-AAAA");
  const std::string before = Read(marks.File());
  // A reader that opened the old file keeps reading the old file whole.
  std::ifstream reader(marks.File(), std::ios::binary);
  // The reader is open but has read nothing yet. Had this save written into the same file, the
  // reader would see the new contents; with the file replaced, its open handle still leads to the
  // old one.
  marks.Add("Second", "N1-BBBB");
  const std::string seen((std::istreambuf_iterator<char>(reader)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, before);
  EXPECT_NE(Read(marks.File()), before);
  EXPECT_EQ(Entries(root_ / "nesoria"), std::vector<std::string>{"bookmarks.json"});
}

TEST_F(BookmarksTest, AFailedSaveNamesTheFileAndLeavesNothingBehind) {
  // The data directory cannot be made: a plain file stands where it should be.
  std::ofstream(root_ / "nesoria") << "not a directory";
  Bookmarks marks(root_ / "nesoria" / "bookmarks.json");
  marks.Load();
  try {
    marks.Add("Bay", "N1-AAAA");
    // Reached only if Add did not throw.
    FAIL() << "saved into a file";
  } catch (const FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("bookmarks.json"), std::string::npos) << e.what();
  }
  // Just the blocking plain file may remain, with no partly written file next to it.
  EXPECT_EQ(Entries(root_), std::vector<std::string>{"nesoria"});
}

TEST_F(BookmarksTest, ADamagedFileIsKeptAsideAndReported) {
  const fs::path dir = root_ / "nesoria";
  fs::create_directories(dir);
  // Three kinds of damage: JSON that breaks off, valid JSON with another format name, and a
  // bookmark entry that has nothing but a name.
  const std::string damaged[] = {
      "{\"format\": \"nesoria-bookmarks\", \"version\": 1, \"bookmarks\": [",
      R"({"format": "something else", "version": 1, "bookmarks": []})",
      R"({"format": "nesoria-bookmarks", "version": 1, "bookmarks": [{"name": "x"}]})",
  };
  const fs::path file = dir / "bookmarks.json";
  for (size_t i = 0; i < std::size(damaged); ++i) {
    SCOPED_TRACE(damaged[i]);
    // Overwrites the good list saved in the previous turn. The temporary stream closes at the end
    // of this statement, so Load finds the whole text on disk.
    std::ofstream(file) << damaged[i];
    Bookmarks marks(file);
    const std::string message = marks.Load();
    // Files set aside in earlier turns are still there, so the name must change each time:
    // bookmarks-corrupt.json, then bookmarks-corrupt-2.json and bookmarks-corrupt-3.json.
    const std::string aside =
        i == 0 ? "bookmarks-corrupt.json" : "bookmarks-corrupt-" + std::to_string(i + 1) + ".json";
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("damaged"), std::string::npos) << message;
    EXPECT_NE(message.find(aside), std::string::npos) << message;
    EXPECT_TRUE(marks.Items().empty());
    EXPECT_EQ(Read(dir / aside), damaged[i]);
    // The next save writes a new list; what was kept aside stays as it was.
    marks.Add("Bay", "N1-AAAA");
    EXPECT_EQ(Read(dir / aside), damaged[i]);
    Bookmarks again(file);
    EXPECT_EQ(again.Load(), "");
    // Exactly the one bookmark added after the damage: nothing is carried over from the damaged
    // file.
    EXPECT_EQ(again.Items().size(), 1u);
  }
}

// A directory where the file should be (made by hand, or by another program) is not a reason
// to refuse to start: it is named and said why, and the list starts empty. It may hold the
// user's files, so it is neither moved aside nor replaced by a save.
TEST_F(BookmarksTest, ADirectoryInPlaceOfTheFileIsReportedAndLeftAsItIs) {
  const fs::path file = root_ / "nesoria" / "bookmarks.json";
  fs::create_directories(file);
  std::ofstream(file / "mine.txt") << "kept";
  Bookmarks marks(file);
  const std::string message = marks.Load();
  EXPECT_NE(message.find(file.string()), std::string::npos) << message;
  EXPECT_NE(message.find("is a directory"), std::string::npos) << message;
  EXPECT_TRUE(marks.Items().empty());
  try {
    marks.Add("Bay", "N1-AAAA");
    FAIL() << "saved over a directory";
  } catch (const FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(Entries(root_ / "nesoria"), std::vector<std::string>{"bookmarks.json"});
  EXPECT_EQ(Entries(file), std::vector<std::string>{"mine.txt"});
  EXPECT_EQ(Read(file / "mine.txt"), "kept");
}

TEST_F(BookmarksTest, DefaultNamesGiveTheWorldAndThePosition) {
  // Coordinates become whole numbers by rounding: -40.6 gives -41, where cutting off the fraction
  // would give -40.
  EXPECT_EQ(DefaultBookmarkName(7, 120.4f, -40.6f), "World 7 at 120, -41");
  EXPECT_EQ(DefaultBookmarkName(-3, 0, 0), "World -3 at 0, 0");
}

}  // namespace
}  // namespace nesoria
