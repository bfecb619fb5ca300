// The place keys: C copies the place code, V flies to one, B saves a bookmark; the panel's list.
#include "app/places/place_keys.h"

#include <exception>

#include "app/world/world.h"
#include "archipelago/place_code.h"

namespace nesoria {

PlaceKeys::PlaceKeys(World& world, Bookmarks& bookmarks, WorldSettings defaults,
                     PlaceKeysHooks hooks)
    : world_(world), bookmarks_(bookmarks), defaults_(defaults), hooks_(std::move(hooks)) {}

std::string PlaceKeys::CurrentCode() { return EncodePlace(world_.CurrentPlace(), defaults_); }

void PlaceKeys::CopyCode() {
  const std::string code = CurrentCode();
  // The clipboard hooks may be left empty, but `notify` is called untested throughout, so it must
  // be set.
  if (hooks_.setClipboard) hooks_.setClipboard(code);
  hooks_.notify("Place code copied: " + code, false);
}

void PlaceKeys::GoTo(const std::string& code, const std::string& what) {
  try {
    // DecodePlace finishes or throws before GoToPlace is called, so a refused code never reaches
    // the world. Only PlaceCodeError is handled here; anything else goes on to the caller.
    world_.GoToPlace(DecodePlace(code, defaults_));
    hooks_.notify("Flying to the place of " + what, false);
  } catch (const PlaceCodeError& e) {
    Failed(e.what());
  }
}

void PlaceKeys::PasteCode() {
  const std::string text = hooks_.getClipboard ? hooks_.getClipboard() : std::string();
  // DecodePlace would refuse blank text as well; this test names the clipboard as the reason, and
  // a missing getClipboard hook ends here too.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    Failed("Place code refused: the clipboard holds no text");
    return;
  }
  GoTo(text, "the code on the clipboard");
}

void PlaceKeys::SaveBookmark() {
  const Place p = world_.CurrentPlace();
  const std::string name = DefaultBookmarkName(p.settings.worldSeed, p.x, p.z);
  try {
    // Name and code come from the same `p`, so they describe one spot. If saving throws, the
    // bookmark is still in the list for this run.
    bookmarks_.Add(name, EncodePlace(p, defaults_));
    hooks_.notify("Bookmark saved: " + name, false);
  } catch (const std::exception& e) {
    Failed(std::string("Bookmark not saved: ") + e.what());
  }
}

void PlaceKeys::FlyToBookmark(size_t index) {
  if (index >= bookmarks_.Items().size()) return;
  // Copied, so that the name and code stay valid whatever happens to the list during the flight.
  const Bookmark b = bookmarks_.Items()[index];
  GoTo(b.place, "\"" + b.name + "\"");
}

void PlaceKeys::RenameBookmark(size_t index, const std::string& name) {
  if (index >= bookmarks_.Items().size()) return;
  try {
    bookmarks_.Rename(index, name);
  } catch (const std::exception& e) {
    Failed(std::string("Bookmarks not saved: ") + e.what());
  }
}

void PlaceKeys::DeleteBookmark(size_t index) {
  if (index >= bookmarks_.Items().size()) return;
  try {
    // The entry is gone from the list even when the notice says saving failed.
    bookmarks_.Remove(index);
  } catch (const std::exception& e) {
    Failed(std::string("Bookmarks not saved: ") + e.what());
  }
}

}  // namespace nesoria
