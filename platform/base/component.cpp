// Named components, told when another component they depend on is destroyed.
#include "platform/base/component.h"

#include <algorithm>

namespace nesoria {

namespace {
void EraseOne(std::vector<Component*>& list, Component* c) {
  auto it = std::find(list.begin(), list.end(), c);
  if (it != list.end()) list.erase(it);
}
}  // namespace

Component::~Component() { BeginDestroy(); }

void Component::FreeNotification(Component* other) {
  if (!other || other == this) return;
  if (std::find(watchers_.begin(), watchers_.end(), other) == watchers_.end())
    watchers_.push_back(other);
  if (std::find(other->watchers_.begin(), other->watchers_.end(), this) == other->watchers_.end())
    other->watchers_.push_back(this);
}

void Component::RemoveFreeNotification(Component* other) {
  if (!other) return;
  EraseOne(watchers_, other);
  EraseOne(other->watchers_, this);
}

void Component::Notification(Component*, Operation) {}

void Component::BeginDestroy() {
  if (destroying_) return;
  destroying_ = true;
  // A watcher may change lists while it is told; work on a copy and unlink first.
  const std::vector<Component*> watchers = std::move(watchers_);
  watchers_.clear();
  for (Component* w : watchers)
    EraseOne(w->watchers_, this);
  for (Component* w : watchers)
    w->Notification(this, Operation::opRemove);
}

}  // namespace nesoria
