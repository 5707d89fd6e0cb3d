/*
 * Builds menus as trees of owned components and finds items in them by shortcut or by access
 * letter. An item's sub-items are simply the components it owns, so position in that list is the
 * index used throughout. Title letters are worked out afresh from the current captions and
 * visibility on each call, and the label and the key lookup share that one assignment, so the
 * letter shown is the letter looked up.
 */
#include "platform/ui/menus.h"

#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/text.h"

namespace orvel::platform::ui {

MenuItem::MenuItem(Component* owner) : Component(owner) {}

MenuItem* MenuItem::Add(std::string caption, TNotifyEvent on_click, TShortCut shortcut) {
  // Constructing the item with this as owner is what adds it to the list; there is no separate
  // insertion.
  auto* item = new MenuItem(this);
  item->Caption = std::move(caption);
  item->OnClick = std::move(on_click);
  item->ShortCut = shortcut;
  return item;
}

MenuItem* MenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  // The unchecked cast requires that an item owns nothing but MenuItems.
  return static_cast<MenuItem*>(Components()[static_cast<size_t>(index)]);
}

// An index out of range gives nullptr, and deleting that does nothing.
void MenuItem::Delete(int index) { delete Items(index); }

// The loop ends because deleting an item takes it off its owner's list; going from the end keeps
// the other indexes unchanged.
void MenuItem::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

// A root item is owned by its Menu, which is not a MenuItem, so the cast gives nullptr.
MenuItem* MenuItem::Parent() const { return dynamic_cast<MenuItem*>(Owner()); }

void MenuItem::Click() {
  if (OnClick) OnClick(this);
}

MenuItem* MenuItem::FindShortCut(TShortCut shortcut) {
  if (shortcut == 0) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    MenuItem* item = Items(i);
    // Skipping the item skips its whole sub-menu too.
    if (!item->Visible || !item->Enabled) continue;
    // An item with sub-items never matches by its own shortcut, but the search still goes on below
    // it.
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

namespace {

// The cast matters because Cyrillic bytes are negative in a signed char. Only codes from 0xC0 up
// count, so 0xA8 (Ё) is not a letter here.
bool is_letter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0xC0;
}

char folded(char c) { return c ? upper_cp1251(std::string_view(&c, 1))[0] : 0; }

}  // namespace

char access_letter(std::string_view caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return caption[i + 1];
    // Steps over the second ampersand so that it cannot mark the next character: "A&&B &C" gives
    // 'C'.
    ++i;
  }
  return 0;
}

// Titles are served from left to right: after "File" takes F, "Find" gets 'i'. A letter marked
// with "&" is kept even if already taken, and a disabled title still holds its letter.
std::vector<char> MainMenu::title_letters() const {
  std::vector<char> letters(static_cast<std::size_t>(Items->Count()), 0);
  std::string taken;
  auto free = [&](char c) { return is_letter(c) && taken.find(folded(c)) == std::string::npos; };
  for (int i = 0; i < Items->Count(); ++i) {
    const MenuItem& item = *Items->Items(i);
    if (!item.Visible || item.IsLine()) continue;
    char letter = access_letter(item.Caption);
    if (!letter)
      for (char c : item.Caption)
        if (free(c)) {
          letter = c;
          break;
        }
    letters[static_cast<std::size_t>(i)] = letter;
    if (letter) taken += folded(letter);
  }
  return letters;
}

std::string MainMenu::title_label(int index) const {
  const MenuItem* item = Items->Items(index);
  if (!item) return {};
  if (access_letter(item->Caption)) return item->Caption;
  const char letter = title_letters()[static_cast<std::size_t>(index)];
  std::string label = item->Caption;
  // The first occurrence is the right one, because an earlier copy of the same letter would have
  // been chosen. "Find" with 'i' becomes "F&ind".
  if (letter) label.insert(label.find(letter), 1, '&');
  return label;
}

int MainMenu::title_for_letter(char letter) const {
  if (!is_letter(letter)) return -1;
  const std::vector<char> letters = title_letters();
  for (int i = 0; i < Items->Count(); ++i) {
    const MenuItem& item = *Items->Items(i);
    // Hidden titles and lines have letter 0, so only Enabled needs its own test. When two titles
    // share a letter, the first enabled one wins.
    if (item.Enabled && letters[static_cast<std::size_t>(i)] &&
        folded(letters[static_cast<std::size_t>(i)]) == folded(letter))
      return i;
  }
  return -1;
}

void PopupMenu::Popup(int x, int y) {
  // Runs first so that the handler can still change the items about to be shown.
  if (OnPopup) OnPopup(this);
  WaitSuspension asking;
  backend().popup_menu(*this, x, y);
}

}  // namespace orvel::platform::ui
