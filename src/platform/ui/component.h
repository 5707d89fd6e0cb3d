// Component: the base of everything a form carries (controls, menus, timers,
// dialogs), with ownership and the event signatures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace orvel::platform::ui {

class Component;
class Control;
class TCanvas;

// Event handlers, as std::function members of the components. The sender is the
// component whose event it is.
using TNotifyEvent = std::function<void(Component* sender)>;
using TKeyEvent = std::function<void(Component* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(Component* sender, char& key)>;
using TMouseEvent =
    std::function<void(Component* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TCloseQueryEvent = std::function<void(Component* sender, bool& can_close)>;
// The mouse wheel turned: delta is positive away from the user (up), negative
// towards the user (down), 120 for one notch; (x, y) the pointer in the form's
// client area.
using TMouseWheelEvent = std::function<void(Component* sender, TShiftState shift, int delta, int x, int y)>;

// The backend's own object for a component (a widget, a timer registration). The
// component owns it and destroys it before it goes itself.
class Peer {
 public:
  virtual ~Peer() = default;
};

// A component is owned by the component it was created with and destroyed with it
// (owned ones first, the newest first). Deleting a component takes it off its
// owner's list.
class Component {
 public:
  explicit Component(Component* owner);
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  std::string Name;
  int Tag = 0;

  Component* Owner() const { return owner_; }
  // The components this one owns, in the order they were created.
  const std::vector<Component*>& Components() const { return components_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }

  // The backend's object; set and used by the backend only.
  std::unique_ptr<Peer> peer;

  // This component as a control; null for one that is not. Asked wherever the
  // controls of a tree are walked (each key the form handles walks them), so
  // it is a virtual call rather than a cast that searches the class tree.
  virtual Control* as_control() { return nullptr; }

 protected:
  // Destroys the owned components and the peer now (a derived destructor calls it
  // when they must go before its own members).
  void destroy_owned();

 private:
  Component* owner_;
  std::vector<Component*> components_;
};

}  // namespace orvel::platform::ui
