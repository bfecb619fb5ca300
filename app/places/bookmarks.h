// Named places kept between runs, and where the program keeps its files.
//
// Bookmarks live in <data>/nesoria/bookmarks.json, <data> being $XDG_DATA_HOME, or
// ~/.local/share when that is unset, empty or not an absolute path:
//   {"format": "nesoria-bookmarks", "version": 1,
//    "bookmarks": [{"name": "World 7 at 120, -40", "place": "N1-..."}, ...]}
// Every change is saved at once, atomically (a temporary file renamed over the old one). A
// file that cannot be understood is never overwritten: it is moved aside under a fresh name
// and reported, and the list starts empty.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace nesoria {

// <data>/nesoria, as above (not created here).
std::filesystem::path NesoriaDataDirectory();

struct Bookmark {
  std::string name;
  std::string place;  // a place code; checked when flown to, not when read
  bool operator==(const Bookmark&) const = default;
};

// "World 7 at 120, -40": the world seed and the position in frame units, rounded.
std::string DefaultBookmarkName(int32_t worldSeed, double x, double z);

class Bookmarks {
public:
  // The list kept in `file` (bookmarks.json in NesoriaDataDirectory() by default). Nothing is
  // read until Load.
  explicit Bookmarks(std::filesystem::path file = NesoriaDataDirectory() / "bookmarks.json")
      : file_(std::move(file)) {}

  // Reads the file. A missing file is an empty list. A file that is not a bookmarks list
  // (not JSON, another format, a bookmark without a name or place) is moved aside to
  // "bookmarks-corrupt.json" beside it ("-2", "-3"... when taken) and the list starts empty.
  // One that cannot be read at all, or a directory standing at its name, is left where it is
  // and the list starts empty; changes are then refused rather than saved over it. Returns a
  // message for the user naming the file when something was wrong (empty otherwise); never
  // throws for what is at the file's name.
  std::string Load();

  const std::vector<Bookmark>& Items() const { return items_; }
  const std::filesystem::path& File() const { return file_; }

  // Each change saves the list at once (creating the directory when needed) and throws
  // FileWriteError naming the file when that fails; the list in memory keeps the change.
  // An index out of range throws std::out_of_range. Names are kept as given, except that an
  // empty (or all blank) name becomes "Unnamed".
  void Add(const std::string& name, const std::string& place);
  void Rename(size_t index, const std::string& name);
  void Remove(size_t index);

private:
  void Save() const;

  std::filesystem::path file_;
  std::vector<Bookmark> items_;
  // Why saving would do harm (a file there that could not be read, understood nor moved
  // aside, or a directory in its place); empty when saving is safe.
  std::string blocked_;
};

}  // namespace nesoria
