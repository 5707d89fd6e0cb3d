// Menus: the main menu (the form's menu bar) and popup menus, with items built at
// run time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/keys.h"

namespace orvel::platform::ui {

// A menu item; its sub-items make it a sub-menu. A caption "-" is a separator; "&"
// marks the following letter as the item's access key. Sender of OnClick is the item.
class MenuItem : public Component {
 public:
  // Owner is the parent item (or the menu's root item).
  explicit MenuItem(Component* owner);

  std::string Caption;
  TShortCut ShortCut = 0;
  std::string Hint;  // a text about the item; the backends do not show it
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
  TNotifyEvent OnClick;

  // Appends a sub-item.
  MenuItem* Add(std::string caption, TNotifyEvent on_click = {}, TShortCut shortcut = 0);
  int Count() const { return ComponentCount(); }
  MenuItem* Items(int index) const;  // nullptr out of range
  void Delete(int index);
  void Clear();
  // The parent item (nullptr for a root).
  MenuItem* Parent() const;
  bool IsLine() const { return Caption == "-"; }

  // Runs OnClick.
  void Click();
  // The first visible, enabled item below this one (at any depth, along visible,
  // enabled sub-menus) with the shortcut; nullptr when none.
  MenuItem* FindShortCut(TShortCut shortcut);
};

class Menu : public Component {
 public:
  explicit Menu(Component* owner);
  // The root; its sub-items are the menu's top-level items.
  MenuItem* const Items;
};

// The access letter of a caption: the character after its "&" (a doubled "&&"
// is a plain ampersand), 0 when it has none.
char access_letter(std::string_view caption);

class MainMenu : public Menu {
 public:
  using Menu::Menu;
  // Whether the menu bar has anything to show.
  bool has_visible_items() const;
  // The access letter of each top-level item, by index: its "&" letter, else the
  // first letter of its caption that no earlier visible title took (case folded,
  // Windows-1251); 0 for a hidden title, a line, or one without a free letter.
  std::vector<char> title_letters() const;
  // The caption of a top-level item as the bar shows it: "&" before its letter.
  std::string title_label(int index) const;
  // The visible, enabled top-level item whose letter is the given one (case
  // folded); -1 when none.
  int title_for_letter(char letter) const;
};

class PopupMenu : public Menu {
 public:
  using Menu::Menu;
  TNotifyEvent OnPopup;  // before the menu appears
  // Shows the menu at the screen point; the user's choice runs its item's OnClick
  // before Popup returns.
  void Popup(int x, int y);
};

}  // namespace orvel::platform::ui
