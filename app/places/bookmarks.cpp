// Bookmarks: named places kept in a JSON file between runs, and the program's data folder.
#include "app/places/bookmarks.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/format.h"
#include "platform/base/scope_exit.h"
#include "platform/files/atomic_file.h"

namespace nesoria {

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Save writes both values at the top of the file and ParseBookmarks demands them, so changing
// either makes Load treat files already written as damaged.
constexpr const char* cBookmarksFormat = "nesoria-bookmarks";
constexpr int cBookmarksVersion = 1;

// Throws std::runtime_error with what makes `text` no bookmarks list.
std::vector<Bookmark> ParseBookmarks(const std::string& text) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // Turned into std::runtime_error because that is what Load catches; the JSON library's own
    // exceptions derive straight from std::exception and would pass it by.
    throw std::runtime_error("not JSON (syntax error at byte " + std::to_string(e.byte) + ")");
  }
  // The object test comes first because value() throws on anything but an object. A missing key
  // yields the null default, which equals neither the string nor the number, so absence is refused
  // like a wrong value.
  if (!root.is_object() || root.value("format", Json()) != cBookmarksFormat)
    throw std::runtime_error(std::string("\"format\" is not \"") + cBookmarksFormat + "\"");
  if (root.value("version", Json()) != cBookmarksVersion)
    throw std::runtime_error("not version " + std::to_string(cBookmarksVersion));
  const Json list = root.value("bookmarks", Json());
  if (!list.is_array()) throw std::runtime_error("\"bookmarks\" is not a list");
  std::vector<Bookmark> items;
  for (const Json& b : list) {
    // Fetching each field as Json lets a missing or wrongly typed one fail the test instead of
    // throwing inside the library. One bad entry refuses the whole list; `items` holds the good
    // ones before it, so with two read the message names bookmark 3.
    if (!b.is_object() || !b.value("name", Json()).is_string() ||
        !b.value("place", Json()).is_string())
      throw std::runtime_error("bookmark " + std::to_string(items.size() + 1) +
                               " has no name or place");
    items.push_back({b["name"].get<std::string>(), b["place"].get<std::string>()});
  }
  return items;
}

// Reads `file` whole into `text`; returns what went wrong (empty when nothing did).
std::string ReadWhole(const fs::path& file, std::string& text) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  // Runs after the returned text has been built, so close() cannot change the errno that strerror
  // reports.
  const ScopeExit closing([fd] { close(fd); });
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::strerror(errno);
    }
    text.append(buffer, size_t(n));
  }
}

std::string Tidy(const std::string& name) {
  return name.find_first_not_of(" \t\r\n") == std::string::npos ? "Unnamed" : name;
}

}  // namespace

fs::path NesoriaDataDirectory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "nesoria";
  const char* home = std::getenv("HOME");
  std::string base = home && *home ? home : "";
  if (base.empty())
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) base = pw->pw_dir;
  return fs::path(base) / ".local" / "share" / "nesoria";
}

std::string DefaultBookmarkName(int32_t worldSeed, double x, double z) {
  return Format("World %d at %.0f, %.0f", int(worldSeed), x, z);
}

std::string Bookmarks::Load() {
  items_.clear();
  blocked_.clear();
  std::error_code error;
  // The error_code overload does not throw. When the status cannot be told, for example for lack
  // of permission on a folder above, neither test below matches and ReadWhole supplies the cause.
  const fs::file_status status = fs::status(file_, error);
  if (status.type() == fs::file_type::not_found) return {};
  // A directory may hold anything of the user's: it is neither read, moved nor replaced.
  if (status.type() == fs::file_type::directory) {
    blocked_ = "a directory stands there";
    return "Bookmarks: " + file_.string() +
           " is a directory, not a bookmarks file; it is left as it is, the list starts empty "
           "and bookmarks are not saved";
  }
  std::string text;
  if (const std::string cause = ReadWhole(file_, text); !cause.empty()) {
    blocked_ = "the file there could not be read, and is not overwritten";
    return "Bookmarks: " + file_.string() + " cannot be read (" + cause +
           "); it is left as it is, the list starts empty and bookmarks are not saved";
  }
  try {
    // ParseBookmarks fills its own vector and the assignment happens only if it returns, so a
    // damaged file leaves items_ empty.
    items_ = ParseBookmarks(text);
    return {};
  } catch (const std::runtime_error& e) {
    // Kept aside under a fresh name, so that the next save cannot overwrite it.
    try {
      // On success rename replaces whatever stands at the claimed name; on failure that name is
      // removed again. An empty name, a failed rename and an exception all lead to the blocked_
      // assignment below, which makes Save refuse.
      const fs::path aside = ClaimUniqueFile(file_.parent_path(), "bookmarks-corrupt", ".json");
      if (!aside.empty() && std::rename(file_.c_str(), aside.c_str()) == 0)
        return "Bookmarks: " + file_.string() + " is damaged (" + e.what() + "); kept as " +
               aside.string() + ", starting with no bookmarks";
      if (!aside.empty()) fs::remove(aside);
    } catch (const std::exception&) {
    }
    blocked_ = "the file there could not be understood, and is not overwritten";
    return "Bookmarks: " + file_.string() + " is damaged (" + e.what() +
           ") and could not be moved aside; it is left as it is and bookmarks are not saved";
  }
}

void Bookmarks::Save() const {
  if (!blocked_.empty()) throw FileWriteError("cannot write " + file_.string() + ": " + blocked_);
  std::error_code error;
  fs::create_directories(file_.parent_path(), error);
  if (error) throw FileWriteError("cannot write " + file_.string() + ": " + error.message());
  Json list = Json::array();
  for (const Bookmark& b : items_)
    list.push_back({{"name", b.name}, {"place", b.place}});
  const Json root = {
      {"format", cBookmarksFormat}, {"version", cBookmarksVersion}, {"bookmarks", list}};
  // Names typed by hand may hold broken UTF-8: replaced, not refused.
  const std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  WriteFileAtomically(
      file_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void Bookmarks::Add(const std::string& name, const std::string& place) {
  // Save writes the whole list, so a change kept in memory after a failed save reaches the disk
  // with the next save that succeeds.
  items_.push_back({Tidy(name), place});
  Save();
}

void Bookmarks::Rename(size_t index, const std::string& name) {
  items_.at(index).name = Tidy(name);
  Save();
}

void Bookmarks::Remove(size_t index) {
  // erase() does not check its iterator, hence the test. Later bookmarks move down by one: with 1
  // removed from four, the old 2 and 3 become 1 and 2.
  if (index >= items_.size()) throw std::out_of_range("no bookmark " + std::to_string(index));
  items_.erase(items_.begin() + std::ptrdiff_t(index));
  Save();
}

}  // namespace nesoria
