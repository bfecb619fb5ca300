#include "app/places/bookmarks.h"

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/format.h"

namespace nesoria {

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* cBookmarksFormat = "nesoria-bookmarks";
constexpr int cBookmarksVersion = 1;

// Throws std::runtime_error with what makes `text` no bookmarks list.
std::vector<Bookmark> ParseBookmarks(const std::string& text) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw std::runtime_error("not JSON (syntax error at byte " + std::to_string(e.byte) + ")");
  }
  if (!root.is_object() || root.value("format", Json()) != cBookmarksFormat)
    throw std::runtime_error(std::string("\"format\" is not \"") + cBookmarksFormat + "\"");
  if (root.value("version", Json()) != cBookmarksVersion)
    throw std::runtime_error("not version " + std::to_string(cBookmarksVersion));
  const Json list = root.value("bookmarks", Json());
  if (!list.is_array()) throw std::runtime_error("\"bookmarks\" is not a list");
  std::vector<Bookmark> items;
  for (const Json& b : list) {
    if (!b.is_object() || !b.value("name", Json()).is_string() ||
        !b.value("place", Json()).is_string())
      throw std::runtime_error("bookmark " + std::to_string(items.size() + 1) +
                               " has no name or place");
    items.push_back({b["name"].get<std::string>(), b["place"].get<std::string>()});
  }
  return items;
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
  blocked_ = false;
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    std::error_code error;
    if (!fs::exists(file_, error)) return {};
    blocked_ = true;
    return "Bookmarks: " + file_.string() + " cannot be read; it is left as it is";
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    items_ = ParseBookmarks(text);
    return {};
  } catch (const std::runtime_error& e) {
    // Kept aside under a fresh name, so that the next save cannot overwrite it.
    try {
      const fs::path aside = ClaimUniqueFile(file_.parent_path(), "bookmarks-corrupt", ".json");
      if (!aside.empty() && std::rename(file_.c_str(), aside.c_str()) == 0)
        return "Bookmarks: " + file_.string() + " is damaged (" + e.what() + "); kept as " +
               aside.string() + ", starting with no bookmarks";
      if (!aside.empty()) fs::remove(aside);
    } catch (const std::exception&) {
    }
    blocked_ = true;
    return "Bookmarks: " + file_.string() + " is damaged (" + e.what() +
           ") and could not be moved aside; it is left as it is and bookmarks are not saved";
  }
}

void Bookmarks::Save() const {
  if (blocked_)
    throw FileWriteError("cannot write " + file_.string() +
                         ": the file there could not be understood, and is not overwritten");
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
  items_.push_back({Tidy(name), place});
  Save();
}

void Bookmarks::Rename(size_t index, const std::string& name) {
  items_.at(index).name = Tidy(name);
  Save();
}

void Bookmarks::Remove(size_t index) {
  if (index >= items_.size()) throw std::out_of_range("no bookmark " + std::to_string(index));
  items_.erase(items_.begin() + std::ptrdiff_t(index));
  Save();
}

}  // namespace nesoria
