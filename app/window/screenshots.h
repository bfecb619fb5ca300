// Screenshots: the window's picture as painted (view, bar and overlays), read back before it
// is shown and saved as a PNG, whole or not at all. F12 saves into the output folder under a
// name of its own ("nesoria-YYYYMMDD-HHMMSS-mmm.png", a counter added when taken), never over
// another file; --screenshot saves to the path it is given.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace nesoria {

class Screenshots {
public:
  // Told whether the picture was saved, with a message for people: where it went, or why not.
  using Done = std::function<void(bool ok, const std::string& message)>;

  // F12's pictures go into `folder`, made when first needed.
  explicit Screenshots(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& Folder() const { return folder_; }
  // Saves the next painted picture as `path`, replacing any file there.
  void Request(const std::filesystem::path& path, Done done = {});
  // Saves the next painted picture under a fresh name in the folder (F12). A name that cannot
  // be had is reported to `done` at once.
  void RequestInFolder(Done done);
  bool Requested() const { return !path_.empty(); }

  // Reads the picture of `width` x `height` pixels back from the framebuffer being painted
  // and saves it, when one was asked for; the context must be current.
  void TakeIfRequested(int width, int height);

private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
  bool claimed_ = false;  // the path is a name claimed with an empty file
  Done done_;
};

}  // namespace nesoria
