#include "platform/ui/component.h"

#include <algorithm>

namespace orvel::platform::ui {

Component::Component(Component* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

Component::~Component() {
  destroy_owned();
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void Component::destroy_owned() {
  // Each owned component takes itself off the list as it goes.
  while (!components_.empty()) delete components_.back();
  peer.reset();
}

}  // namespace orvel::platform::ui
