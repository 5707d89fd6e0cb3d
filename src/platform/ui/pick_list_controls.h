// Filling list and combo boxes from pick lists (platform/pick_list.h).
#pragma once

#include <vector>

#include "platform/pick_list.h"
#include "platform/ui/controls.h"

namespace orvel::platform::ui {

// The combo's items := the list's texts; ItemIndex := list.selected. Fires nothing.
void fill_combo(ComboBox& combo, const PickList& list);
// The list box's items := the texts of items; ItemIndex and TopIndex stay.
void fill_list(ListBox& list, const std::vector<PickItem>& items);

}  // namespace orvel::platform::ui
