/*
 * Fills boxes that already hold an item and a selection, to show what is replaced and what stays.
 */
#include "platform/ui/pick_list_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace orvel::platform::ui {
namespace {

TEST(PickListControls, FillingReplacesTheItemsAndTheComboTakesTheSelection) {
  const PickList list{{{"P    БРОЙ"_cp, "P"}, {"D    КАРТА"_cp, "D"}}, 1};
  ComboBox combo(nullptr);
  combo.Items.Add("old");
  combo.ItemIndex = 0;
  fill_combo(combo, list);
  EXPECT_EQ(combo.Items.items(), (std::vector<std::string>{"P    БРОЙ"_cp, "D    КАРТА"_cp}));
  EXPECT_EQ(combo.ItemIndex, 1);
  // A default PickList carries no items and a selection of -1, so filling from it also clears the
  // combo's selection.
  fill_combo(combo, PickList{});
  EXPECT_EQ(combo.Items.Count(), 0);
  EXPECT_EQ(combo.ItemIndex, -1);

  ListBox box(nullptr);
  box.Items.Add("old");
  box.ItemIndex = 0;
  // Three default items have empty texts, yet each must still take a row.
  fill_list(box, std::vector<PickItem>(3));
  EXPECT_EQ(box.Items.items(), std::vector<std::string>(3));
  EXPECT_EQ(box.ItemIndex, 0);  // the program moves the selection itself
}

}  // namespace
}  // namespace orvel::platform::ui
