// What the window does with places: C copies the code of the place on show to the clipboard,
// V flies to the code on the clipboard (the islands around it made first, behind the waiting
// message), B saves the place as a bookmark under a default name; the F1 panel shows the code
// and the bookmarks, and flies to, renames or deletes one. Each says what it did, or why it
// could not, in a short notice; a refused code leaves the view as it was.
#pragma once

#include <functional>
#include <string>

#include "app/places/bookmarks.h"
#include "archipelago/settings_model.h"

namespace nesoria {

class World;

struct PlaceKeysHooks {
  std::function<void(const std::string& text)> setClipboard;
  std::function<std::string()> getClipboard;
  // A notice for the user; `failed` notices stay longer and also go to standard error.
  std::function<void(const std::string& text, bool failed)> notify;
};

class PlaceKeys {
public:
  // `world` and `bookmarks` must outlive the keys; `defaults` are what codes carry their
  // differences from (World::DefaultSettings()).
  PlaceKeys(World& world, Bookmarks& bookmarks, WorldSettings defaults, PlaceKeysHooks hooks);

  // The code of the place on show (the world must be activated).
  std::string CurrentCode();
  void CopyCode();      // C
  void PasteCode();     // V
  void SaveBookmark();  // B
  // The panel's actions on bookmark `index`.
  void FlyToBookmark(size_t index);
  void RenameBookmark(size_t index, const std::string& name);
  void DeleteBookmark(size_t index);
  const Bookmarks& Marks() const { return bookmarks_; }

private:
  // Flies to `code`, or says why not; `what` names where the code came from.
  void GoTo(const std::string& code, const std::string& what);
  void Failed(const std::string& text) { hooks_.notify(text, true); }

  World& world_;
  Bookmarks& bookmarks_;
  WorldSettings defaults_;
  PlaceKeysHooks hooks_;
};

}  // namespace nesoria
