// Screenshots: the painted window read back and saved as a PNG, whole or not at all.
#include "app/window/screenshots.h"

#include <chrono>
#include <exception>
#include <system_error>

#include "app/window/screenshot_name.h"
#include "platform/files/atomic_file.h"
#include "platform/gl/render_target.h"
#include "platform/image/image_file.h"

namespace nesoria {

// Only records the request for TakeIfRequested. One is held at a time: a second before the next
// picture replaces the first's path and callback.
void Screenshots::Request(const std::filesystem::path& path, Done done) {
  path_ = path;
  // The path is the caller's: a failed save must not delete a file already there.
  claimed_ = false;
  done_ = std::move(done);
}

void Screenshots::RequestInFolder(Done done) {
  std::filesystem::path name;
  try {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec)
      throw FileWriteError("cannot make the folder " + folder_.string() + ": " + ec.message());
    name = ClaimUniqueFile(folder_, ScreenshotStem(std::chrono::system_clock::now()), ".png");
  } catch (const std::exception& e) {
    if (done) done(false, std::string("Screenshot failed: ") + e.what());
    return;
  }
  if (name.empty()) {
    if (done) done(false, "Screenshot failed: every name for this moment is taken");
    return;
  }
  Request(name, std::move(done));
  // Set after Request, which clears it; in the other order a failed save would leave the claimed
  // empty file behind.
  claimed_ = true;
}

void Screenshots::TakeIfRequested(int width, int height) {
  if (path_.empty()) return;
  const std::filesystem::path path = std::move(path_);
  // A moved-from path may hold anything, and Requested() goes by emptiness. The request is cleared
  // before the save, so a failure is not tried again at the next frame and `done` may ask for
  // another picture.
  path_.clear();
  Done done = std::move(done_);
  done_ = nullptr;
  bool ok = true;
  std::string message;
  try {
    SavePng(path.string(), ReadBackBuffer(width, height));
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    message = "Screenshot saved: " + (ec ? path.string() : absolute.string());
  } catch (const std::exception& e) {
    ok = false;
    message = std::string("Screenshot failed: ") + e.what();
    // The claimed name stays no empty file behind.
    std::error_code ec;
    if (claimed_) std::filesystem::remove(path, ec);
  }
  if (done) done(ok, message);
}

}  // namespace nesoria
