// Named components with free notification: a component can ask to be told when another
// one is destroyed, so that it never keeps a dangling reference (the terrain renderer
// watches its height data source this way). Ownership itself is held by std::unique_ptr;
// the owner recorded here is only a back reference.
#pragma once

#include <string>
#include <vector>

namespace nesoria {

enum class Operation { opInsert, opRemove };

class Component {
public:
  explicit Component(Component* owner = nullptr) : owner_(owner) {}
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  Component* Owner() const { return owner_; }
  // Hands the component to another owner (a land tile made on a worker thread, adopted by
  // the landscape that shows it). Only the back reference changes.
  void SetOwner(Component* owner) { owner_ = owner; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  // Both components are told when the other is destroyed (Notification with opRemove).
  void FreeNotification(Component* other);
  // Undoes FreeNotification in both directions.
  void RemoveFreeNotification(Component* other);
  // True from the moment destruction has started telling the watchers.
  bool IsDestroying() const { return destroying_; }

protected:
  // Called on this component when a component it watches is being destroyed.
  virtual void Notification(Component* component, Operation operation);
  // Marks the component as destroying and tells every watcher, once. A destructor that
  // wants watchers told while its object is still whole calls it first.
  void BeginDestroy();

private:
  Component* owner_;
  std::string name_;
  std::vector<Component*> watchers_;
  bool destroying_ = false;
};

}  // namespace nesoria
