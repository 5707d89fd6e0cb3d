// Pick lists as plain data: what a list or combo box offers, without the box.
// The data layer builds them from its tables; the window layers show them
// (platform/ui/pick_list_controls.h fills a control from one).
#pragma once

#include <string>
#include <vector>

namespace orvel::platform {

struct PickItem {
  std::string text;  // the line shown (Windows-1251)
  std::string code;  // what the item stands for (the key the selection is found by)
};

struct PickList {
  std::vector<PickItem> items;
  int selected = -1;  // the index of the chosen item; -1 for none
};

}  // namespace orvel::platform
