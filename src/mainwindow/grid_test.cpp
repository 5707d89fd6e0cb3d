#include "mainwindow/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "data/strings.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/ui.h"

namespace orvel::mainwindow {
namespace {

namespace ui = platform::ui;
namespace headless = platform::ui::headless;
using headless::DrawOp;
using platform::ui::RGB;

// The headless canvas measures 8 pixels a character and 16 a line, so a grid on
// it has character width 8, font height 16 and rows of (0 + 1) x 2 + 16 = 18.
constexpr int kRow = 18;

// A grid on a paint box of a form, painted through the box's OnPaint.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_ = new ui::PaintBox(&form_);
    box_->SetBounds(0, 0, 400, 100);
    box_->OnPaint = [this](ui::Component*) { grid_.Paint(); };
    grid_.Canvas = box_->Canvas;
  }

  // Columns of the given widths in characters, on a client of width x height.
  void init(const std::vector<int32_t>& widths, int width, int height) {
    data::WidthArray w{};
    w[0] = static_cast<int32_t>(widths.size());
    std::copy(widths.begin(), widths.end(), w.begin() + 1);
    grid_.Init(w, width, height);
    grid_.SetClientSize(width, height);
    grid_.Clear();
    grid_.SetFirstColumn(GridViewState.LeftColumn);
  }

  const std::vector<DrawOp>& paint() {
    headless::paint(*box_);
    return headless::drawn(*box_);
  }

  static const DrawOp* find(const std::vector<DrawOp>& ops, DrawOp::Kind kind, int left, int top) {
    for (const DrawOp& op : ops)
      if (op.kind == kind && op.rect.Left == left && op.rect.Top == top) return &op;
    return nullptr;
  }
  static std::vector<const DrawOp*> texts(const std::vector<DrawOp>& ops) {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : ops)
      if (op.kind == DrawOp::Kind::kTextOut) out.push_back(&op);
    return out;
  }

  ui::Form form_;
  ui::PaintBox* box_ = nullptr;
  TSGrid grid_;
};

TEST_F(GridTest, MeasuresTheFontOnTheCanvas) {
  init({5, 10, 3}, 400, 100);
  EXPECT_EQ(grid_.CharWidth, 8);
  EXPECT_EQ(grid_.FontHeight, 16);
  EXPECT_EQ(grid_.RowHeight, kRow);
  EXPECT_EQ(grid_.VisibleRows(), 100 / kRow);
  EXPECT_EQ(grid_.ColumnCount, 4);
}

// Column lefts with a row-number column of 1 character and columns of 5, 10 and
// 3: each cell is its characters x 8 plus (line 1 + padding 1) x 2.
TEST_F(GridTest, PaintsTheTitleRowAndTheRowsTheHookFills) {
  init({5, 10, 3}, 400, 100);
  grid_.SetHeader("Код,Име"_cp);
  grid_.RowCount = 3;
  grid_.UpdateNumberColumnWidth();  // 1 character for 3 rows
  grid_.Clear();
  grid_.CurrentScreenRow = 2;
  grid_.CurrentColumn = 2;
  std::vector<int32_t> hooked;
  GridRowHook = [&](TSGrid& grid, int32_t r) {
    hooked.push_back(r);
    grid.SetCell(0, r, std::to_string(r));
    for (int32_t c = 1; c <= 3; ++c) grid.SetCell(c, r, "r" + std::to_string(r) + "c" + std::to_string(c) + "  ");
  };

  const std::vector<DrawOp>& ops = paint();
  GridRowHook = nullptr;

  const int left[] = {0, 12, 56, 140, 168};  // columns 0 .. 3 and the filler
  EXPECT_EQ(hooked, (std::vector<int32_t>{1, 2, 3}));
  // Texts: trailing blanks dropped, at (left + padding + line + 1, top + line + 1).
  std::vector<std::string> expected_texts = {"Код"_cp, "Име"_cp, " 3"};
  for (int r = 1; r <= 3; ++r) {
    expected_texts.push_back(std::to_string(r));
    for (int c = 1; c <= 3; ++c) expected_texts.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
  }
  std::vector<std::string> drawn_texts;
  for (const DrawOp* op : texts(ops)) drawn_texts.push_back(op->text);
  EXPECT_EQ(drawn_texts, expected_texts);
  for (int r = 1; r <= 3; ++r)
    for (int c = 0; c <= 3; ++c) {
      const DrawOp* op = find(ops, DrawOp::Kind::kTextOut, left[c] + 3, r * kRow + 2);
      ASSERT_NE(op, nullptr) << "cell " << c << "," << r;
      EXPECT_EQ(op->font.Size, grid_.TextFontSize());
      EXPECT_EQ(op->font.Color, ui::clBlack);
    }

  // Backgrounds by the cursor (screen row 2, column 2).
  const auto fill = [&](int c, int r) {
    const DrawOp* op = find(ops, DrawOp::Kind::kFillRect, left[c] + 1, r * kRow + 1);
    return op ? op->brush.Color : -1;
  };
  EXPECT_EQ(fill(1, 0), RGB(221, 221, 221));
  EXPECT_EQ(fill(2, 0), RGB(205, 205, 205));
  EXPECT_EQ(fill(0, 1), RGB(221, 221, 221));
  EXPECT_EQ(fill(0, 2), RGB(205, 205, 205));
  EXPECT_EQ(fill(1, 1), ui::clWhite);
  EXPECT_EQ(fill(2, 1), ui::clWhite);
  EXPECT_EQ(fill(1, 2), RGB(222, 222, 222));
  EXPECT_EQ(fill(2, 2), RGB(196, 196, 196));
  // The cell's interior reaches to the next cell's line.
  EXPECT_EQ(find(ops, DrawOp::Kind::kFillRect, 13, 19)->rect, (ui::TRect{13, 19, 57, 37}));
  // Each cell's left and top lines.
  const DrawOp* line = find(ops, DrawOp::Kind::kLine, 56, 2 * kRow);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->pen.Color, ui::clBlack);

  // Right of the filler each row is background, and so is everything below the
  // last row (fewer rows than the screen holds).
  const ui::TColor background = RGB(224, 232, 255);
  for (int r = 0; r <= 3; ++r) {
    const DrawOp* rest = find(ops, DrawOp::Kind::kFillRect, left[4] + 1, r * kRow);
    ASSERT_NE(rest, nullptr) << "row " << r;
    EXPECT_EQ(rest->rect, (ui::TRect{169, r * kRow, 400, (r + 1) * kRow}));
    EXPECT_EQ(rest->brush.Color, background);
  }
  const DrawOp* below = find(ops, DrawOp::Kind::kFillRect, 0, 4 * kRow);
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->rect, (ui::TRect{0, 4 * kRow, 400, 100}));
  EXPECT_EQ(below->brush.Color, background);

  // The hook's cells were put back: the page rows stay as they were.
  EXPECT_EQ(grid_.Cell(1, 2), "");
}

TEST_F(GridTest, DrawsFromTheViewsLeftColumnAndStopsAtTheClientWidth) {
  init({5, 10, 3}, 100, 100);
  grid_.SetCell(1, 0, "one");
  grid_.SetCell(2, 0, "two");
  grid_.SetCell(3, 0, "three");
  GridViewState.LeftColumn = 2;
  std::vector<std::string> drawn_texts;
  for (const DrawOp* op : texts(paint())) drawn_texts.push_back(op->text);
  // Column 0 is 28 pixels wide, column 2 84: column 3 starts beyond 100.
  EXPECT_EQ(drawn_texts, (std::vector<std::string>{"two"}));
}

// Decision: the grid font size (6 .. 50) gives the font Round(size x 1.1) pixels
// high on a 1024 x 768 screen, scaled with the screen on others, written in the
// nearest point size.
TEST_F(GridTest, FontSizeFollowsTheGridFontSize) {
  struct Case {
    int32_t size;
    double screen;  // the screen-size factor
    int32_t points;
  };
  const Case cases[] = {{20, 1, 17}, {30, 1, 25}, {6, 1, 5}, {50, 1, 41}, {80, 1, 41}, {0, 1, 5},
                        // 1920 x 1080: 16 x 1.1 x 1.40625 = 24.75, 25 pixels
                        {16, 1080 / 768.0, 19}, {16, 2, 26}};
  for (const Case& c : cases) {
    GridFontSize = c.size;
    data::SizeFactor = c.screen;
    init({4}, 200, 60);
    grid_.SetCell(1, 0, "x");
    const auto t = texts(paint());
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]->font.Size, c.points) << "grid font size " << c.size << " at " << c.screen;
  }
  GridFontSize = 20;
  data::SizeFactor = 1;
}

// Decision: however tall the box, the visible rows never exceed the page's 180
// data rows, and painting never asks for a row beyond them.
TEST_F(GridTest, VisibleRowsNeverExceedThePage) {
  init({4}, 200, 180 * kRow * 3);
  EXPECT_EQ(grid_.VisibleRows(), 180);
  grid_.RowCount = 1000;
  int32_t highest = 0;
  int calls = 0;
  GridRowHook = [&](TSGrid& grid, int32_t r) {
    ++calls;
    highest = std::max(highest, r);
    grid.SetCell(1, r, "x");
  };
  paint();
  GridRowHook = nullptr;
  EXPECT_EQ(calls, 180);
  EXPECT_EQ(highest, 180);

  grid_.SetClientSize(200, 180 * kRow + kRow - 1);
  EXPECT_EQ(grid_.VisibleRows(), 180);
  grid_.SetClientSize(200, 10 * kRow);
  EXPECT_EQ(grid_.VisibleRows(), 10);
}

TEST_F(GridTest, TitlesFromTheHeaderSkipEmptyPieces) {
  struct Case {
    std::string header;
    std::vector<std::string> titles;  // cells 1 .. 3 of row 0
  };
  const Case cases[] = {
      {"", {"  1  ", "  2  ", "  3  "}},
      {"A,,B,C", {"A", "B", "C"}},
      {",X", {"X", "  2  ", "  3  "}},
      {" a , b", {" a ", " b", "  3  "}},
  };
  for (const Case& c : cases) {
    init({5, 5, 5}, 300, 100);
    grid_.SetHeader(c.header);
    grid_.SetColumnTitles();
    for (int32_t col = 1; col <= 3; ++col)
      EXPECT_EQ(grid_.Cell(col, 0), c.titles[col - 1]) << "header \"" << c.header << "\" column " << col;
  }
}

TEST_F(GridTest, RowNumberColumnWidthFollowsTheRowCount) {
  struct Case {
    int32_t rows;
    int32_t width;
  };
  for (Case c : {Case{0, 3}, Case{1, 1}, Case{3, 1}, Case{5, 2}, Case{10, 2}, Case{31, 2}, Case{32, 3}, Case{100, 3}, Case{99999, 6}}) {
    init({4}, 200, 100);
    grid_.RowCount = c.rows;
    grid_.UpdateNumberColumnWidth();
    EXPECT_EQ(grid_.Widths[0], c.width) << c.rows << " rows";
    EXPECT_EQ(grid_.ColumnEdges[0], c.width * 8 + 4) << c.rows << " rows";
  }
}

// Client 400 x 100: screen rows 1 .. 4 are whole, row 5 is cut by the bottom.
TEST_F(GridTest, HitTestFindsOnlyWholeDataCells) {
  init({5, 10, 3}, 400, 100);
  grid_.SetFirstColumn(1);
  struct Case {
    int x, y;
    int32_t row, column;
  };
  const Case cases[] = {
      {30, 20, 1, 1},          // column 1 starts after the 28-pixel number column
      {72, 4 * kRow + 5, 4, 2},  // column 2 starts at 72
      {170, 40, 2, 3},
      {10, 40, 0, 0},          // row-number column
      {50, 5, 0, 0},           // title row
      {50, 5 * kRow + 2, 0, 0},  // the cut row below the last whole one
      {300, 40, 0, 0},         // right of the last column
  };
  for (const Case& c : cases) {
    bool scrolled = true;
    int32_t row = -1, column = -1;
    grid_.HitTest(c.x, c.y, scrolled, row, column);
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(column, c.column) << c.x << "," << c.y;
    EXPECT_FALSE(scrolled);
  }
}

TEST_F(GridTest, MoveRowClampsToTheDataAndKeepsTheCursorVisible) {
  init({5}, 200, 6 * kRow);  // 6 visible rows: data rows 1 .. 5 whole
  grid_.RowCount = 5;
  int32_t screen_row = 9;
  grid_.MoveRow(screen_row);
  EXPECT_EQ(GridViewState.CurrentRow, 5);
  EXPECT_EQ(screen_row, 5);
  EXPECT_EQ(grid_.CurrentScreenRow, 5);
  EXPECT_EQ(GridViewState.TopRow, 1);

  // Past the bottom the view scrolls so that the cursor is the last whole row.
  grid_.RowCount = 50;
  screen_row = 7;
  grid_.MoveRow(screen_row);
  EXPECT_EQ(GridViewState.CurrentRow, 7);
  EXPECT_EQ(GridViewState.TopRow, 3);
  EXPECT_EQ(grid_.CurrentScreenRow, 5);
  EXPECT_EQ(grid_.Widths[0], 3);  // Round(log10(50) + 1)

  // Above the top it becomes the first.
  screen_row = 0;
  grid_.MoveRow(screen_row);
  EXPECT_EQ(GridViewState.CurrentRow, 2);
  EXPECT_EQ(GridViewState.TopRow, 2);
  EXPECT_EQ(grid_.CurrentScreenRow, 1);

  // An empty source: the cursor has no row, the view still starts at row 1.
  grid_.RowCount = 0;
  screen_row = 3;
  grid_.MoveRow(screen_row);
  EXPECT_EQ(GridViewState.TopRow, 1);
}

// Ten columns of 10 characters (84 pixels each) after a 28-pixel number column
// on a client 300 wide: columns 1 .. 3 fit whole.
TEST_F(GridTest, MoveColumnScrollsRightAndBackLeft) {
  init(std::vector<int32_t>(10, 10), 300, 100);
  grid_.RowCount = 20;
  int32_t column = 8;
  grid_.MoveColumn(column);
  EXPECT_EQ(column, 8);
  EXPECT_EQ(GridViewState.CurrentColumn, 8);
  // Column 8 ends 28 + 8 x 84 = 700 from the left; left column 6 keeps it within
  // 300 - 28.
  EXPECT_EQ(GridViewState.LeftColumn, 6);

  column = 99;
  grid_.MoveColumn(column);
  EXPECT_EQ(column, 10);
  EXPECT_EQ(GridViewState.CurrentColumn, 10);
  EXPECT_EQ(GridViewState.LeftColumn, 8);

  // Back to the first column: the view follows it to the left.
  grid_.SetFirstColumn(GridViewState.LeftColumn);
  column = 1;
  grid_.MoveColumn(column);
  EXPECT_EQ(GridViewState.CurrentColumn, 1);
  EXPECT_EQ(GridViewState.LeftColumn, 1);
}


// A row's stamp is what readers of the basket trust instead of reading its
// cells again: every write of a cell of the row must give it a new one, and
// no other row (of this grid or another) may ever hold it.
TEST_F(GridTest, EveryWriteOfARowGivesItAStampNoRowHadBefore) {
  TSGrid other;
  std::set<uint64_t> seen;
  for (int32_t r = 0; r < kGridPageRows; ++r) {
    EXPECT_TRUE(seen.insert(grid_.RowStamp(r)).second) << r;
    EXPECT_TRUE(seen.insert(other.RowStamp(r)).second) << r;
  }
  struct Case {
    const char* what;
    std::function<void()> write;
    std::vector<int32_t> rows;  // the rows written
    bool every_row = false;
  } cases[] = {
      {"a cell", [&] { grid_.SetCell(3, 5, "2"); }, {5}},
      {"another text in it", [&] { grid_.SetCell(3, 5, "3"); }, {5}},
      {"the row number column", [&] { grid_.SetCell(0, 7, "7"); }, {7}},
      {"a text cut to the cell's length", [&] { grid_.SetCell(1, 9, std::string(100, 'x')); }, {9}},
      {"the last row of the page", [&] { grid_.SetCell(2, kGridPageRows - 1, "z"); }, {kGridPageRows - 1}},
      {"outside the page", [&] { grid_.SetCell(2, kGridPageRows, "z"); }, {}},
      {"every cell cleared", [&] { grid_.Clear(); }, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint64_t> before;
    for (int32_t r = 0; r < kGridPageRows; ++r) before.push_back(grid_.RowStamp(r));
    c.write();
    for (int32_t r = 0; r < kGridPageRows; ++r) {
      const bool written = c.every_row || std::find(c.rows.begin(), c.rows.end(), r) != c.rows.end();
      const uint64_t now = grid_.RowStamp(r);
      if (written)
        EXPECT_TRUE(seen.insert(now).second) << "row " << r << " kept or reused a stamp";
      else
        EXPECT_EQ(now, before[static_cast<std::size_t>(r)]) << "row " << r << " was not written";
    }
  }
  EXPECT_EQ(grid_.RowStamp(kGridPageRows), grid_.RowStamp(-1));
}

}  // namespace
}  // namespace orvel::mainwindow
