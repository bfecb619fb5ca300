// Tests of components told when a watched one is destroyed.
#include "platform/base/component.h"

#include <memory>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

class Watcher : public Component {
public:
  Component* watched = nullptr;
  int removals = 0;

protected:
  void Notification(Component* c, Operation op) override {
    if (op == Operation::opRemove && c == watched) {
      // Cleared at once, since the pointer dangles after the source is gone. A second call would
      // no longer match, or be counted.
      watched = nullptr;
      ++removals;
    }
  }
};

TEST(Component, WatcherIsToldOnceWhenTheWatchedComponentDies) {
  Watcher w;
  auto source = std::make_unique<Component>();
  w.watched = source.get();
  source->FreeNotification(&w);
  source.reset();
  EXPECT_EQ(w.watched, nullptr);
  EXPECT_EQ(w.removals, 1);
}

TEST(Component, DeadWatcherIsNotToldLater) {
  auto source = std::make_unique<Component>();
  {
    Watcher w;
    w.watched = source.get();
    source->FreeNotification(&w);
  }
  source.reset();  // must not touch the destroyed watcher (ASan would report it)
}

TEST(Component, RemovedNotificationIsSilent) {
  Watcher w;
  auto source = std::make_unique<Component>();
  w.watched = source.get();
  source->FreeNotification(&w);
  source->RemoveFreeNotification(&w);
  source.reset();
  EXPECT_EQ(w.removals, 0);
}

}  // namespace
}  // namespace nesoria
