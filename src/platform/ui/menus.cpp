#include "platform/ui/menus.h"

#include "platform/ui/application.h"
#include "platform/ui/backend.h"

namespace orvel::platform::ui {

MenuItem::MenuItem(Component* owner) : Component(owner) {}

MenuItem* MenuItem::Add(std::string caption, TNotifyEvent on_click, TShortCut shortcut) {
  auto* item = new MenuItem(this);
  item->Caption = std::move(caption);
  item->OnClick = std::move(on_click);
  item->ShortCut = shortcut;
  return item;
}

MenuItem* MenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return static_cast<MenuItem*>(Components()[static_cast<size_t>(index)]);
}

void MenuItem::Delete(int index) { delete Items(index); }

void MenuItem::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

MenuItem* MenuItem::Parent() const { return dynamic_cast<MenuItem*>(Owner()); }

void MenuItem::Click() {
  if (OnClick) OnClick(this);
}

MenuItem* MenuItem::FindShortCut(TShortCut shortcut) {
  if (shortcut == 0) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    MenuItem* item = Items(i);
    if (!item->Visible || !item->Enabled) continue;
    if (item->ShortCut == shortcut && item->Count() == 0) return item;
    if (MenuItem* found = item->FindShortCut(shortcut)) return found;
  }
  return nullptr;
}

Menu::Menu(Component* owner) : Component(owner), Items(new MenuItem(this)) {}

bool MainMenu::has_visible_items() const {
  for (int i = 0; i < Items->Count(); ++i)
    if (Items->Items(i)->Visible) return true;
  return false;
}

void PopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(this);
  WaitSuspension asking;
  backend().popup_menu(*this, x, y);
}

}  // namespace orvel::platform::ui
