/*
 * Replaces the rows of a combo or list box with the texts of pick items, in the same order, so a
 * row's index is also its item's index.
 */
#include "platform/ui/pick_list_controls.h"

namespace orvel::platform::ui {

namespace {

void set_texts(TStrings& strings, const std::vector<PickItem>& items) {
  strings.Clear();
  for (const PickItem& item : items) strings.Add(item.text);
}

}  // namespace

void fill_combo(ComboBox& combo, const PickList& list) {
  set_texts(combo.Items, list.items);
  // Set after the items, as the index counts in the new list.
  combo.ItemIndex = list.selected;
}

void fill_list(ListBox& list, const std::vector<PickItem>& items) { set_texts(list.Items, items); }

}  // namespace orvel::platform::ui
