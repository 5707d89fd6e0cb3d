// A long sort shows the progress window, and its "Стоп" stops the sort part-way
// without an error.
#include <string>

#include <gtest/gtest.h>

#include "data/disk_table.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/progress.h"
#include "data/strings.h"
#include "data/table_ops.h"
#include "data/table_stack.h"
#include "mainwindow/dialogs/progress_window.h"
#include "platform/ui/headless/headless.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel {
namespace {

namespace headless = platform::ui::headless;

class ProgressStopTest : public data::testing::TempDirTest {};

bool sorted_ascending(data::BaseFObj& t) {
  std::string previous, cell;
  for (int32_t r = 3; r <= t.LastRecord; ++r) {
    t.GetCell(r, 1, cell);
    if (r > 3 && cell < previous) return false;
    previous = cell;
  }
  return true;
}

TEST_F(ProgressStopTest, StopEndsALongSortPartWay) {
  // A scrambled order (a reversed one is sorted by the first partition alone).
  data::testing::Rows rows;
  for (int i = 0; i < 20000; ++i) rows.push_back({data::IntToStrZeroPad((i * 7919) % 20000, 8)});
  data::testing::make_disk_table("BIG.TLK", "8", "n", rows);
  // The first report of the sort shows the window; the user then presses "Стоп".
  int reports = 0;
  data::ProgressCallback = [&](const std::string& title, const std::string& text, double percent) {
    if (++reports == 1)
      headless::post([] {
        if (mainwindow::ProgressForm) headless::click(*mainwindow::ProgressForm->CancelBtn);
      });
    mainwindow::ShowProgress(title, text, percent);
  };

  ASSERT_TRUE(data::PushTable("BIG.TLK"));
  data::SortTable("+", 3, 1, data::CurrentTable()->LastRecord, 1, 1, 0, 0);

  EXPECT_EQ(data::CancelFlag, 1);
  EXPECT_EQ(data::LastErrorCode, 0);
  EXPECT_EQ(mainwindow::ProgressForm, nullptr);
  EXPECT_FALSE(sorted_ascending(*data::CurrentTable()));
  EXPECT_EQ(data::CurrentTable()->LastRecord, 20002);  // no row lost
  data::PopTable();
}

}  // namespace
}  // namespace orvel
