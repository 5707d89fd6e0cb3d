// Test support: the whole program on the headless backend with a cashier on
// the sale screen (support/sale_session.h) in a temporary data directory, as
// a GoogleTest fixture, with the keys, the basket lines and the working rows
// the tests look at.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/check_digits.h"
#include "data/client_record.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "documents/install_hooks.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/basket.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "mainwindow/stock_list.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"
#include "support/cashier_state.h"
#include "support/program_fixture.h"
#include "support/sale_session.h"

namespace orvel::testing {

namespace fs = std::filesystem;
namespace headless = platform::ui::headless;
namespace ui = platform::ui;
using data::CurrentDocument;
using mainwindow::Form1;
using mainwindow::GridViewState;

// A basket line as the grid holds it, trimmed.
struct Line {
  std::string code, quantity, price, value, discount;
  bool operator==(const Line&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << "{" << l.code << " " << l.quantity << " x " << l.price << " = " << l.value << " " << l.discount
            << "}";
}

// The data rows of a register file (records 3 on), trimmed.
inline std::vector<std::vector<std::string>> register_rows(const std::string& name) {
  if (!platform::file_exists(name)) return {};
  return disk_table_rows(name);
}

// The amount, text or confirmation form (TAddPFrm): types into its field when
// text is given, then presses OK, or Cancel.
inline void expect_add_p(std::optional<std::string> text, bool ok = true) {
  headless::expect_form("TAddPFrm", [text, ok](ui::Form& form) {
    auto& f = dynamic_cast<mainwindow::TAddPFrm&>(form);
    if (text) f.Edit1->user_changed_text(*text);
    headless::click(ok ? *f.OkBtn : *f.CancelBtn);
  });
}

class SaleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "orvel_sale_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = fs::path(pattern);
    ASSERT_TRUE(start_program(root_.string()));
    ASSERT_EQ(data::LastErrorCode, 0);
    ASSERT_NO_FATAL_FAILURE(add_stock(test_stock()));
    log_in();
  }

  void TearDown() override {
    delete Form1;
    Form1 = nullptr;
    std::error_code ec;
    fs::current_path(root_.parent_path(), ec);
    fs::remove_all(root_, ec);
  }

  static void add_stock(const std::vector<StockItem>& items) { ASSERT_TRUE(add_stock_items(items)); }

  // The state a cashier's log-in leaves: operator 7 on the sale screen, the
  // stock table pushed for the session, the first idle moment passed.
  void log_in() {
    device::DocNumber = 41;
    device::UNPNumberText = "0000123";
    CurrentDocument.UNP = "00000000-0007-0000124";
    ASSERT_TRUE(take_cashier_state("Иван Петров"_cp));
  }

  // Keys as the cashier types them, to the form (its focused control).
  static void type(const std::string& text) { headless::type_text(*Form1, text); }
  static void press(uint16_t key, ui::TShiftState shift = 0) { headless::press_key(*Form1, key, shift); }
  static void enter(const std::string& text) {
    type(text);
    press(ui::VK_RETURN);
  }

  static std::vector<Line> lines() {
    std::vector<Line> out;
    const mainwindow::TSGrid& g = *Form1->FGrid;
    for (int32_t r = 1; r <= CurrentDocument.LineCount; ++r)
      out.push_back(
          {data::TrimStr(g.Cell(mainwindow::kBasketCode, r)), data::TrimStr(g.Cell(mainwindow::kBasketQuantity, r)),
           data::TrimStr(g.Cell(mainwindow::kBasketPrice, r)), data::TrimStr(g.Cell(mainwindow::kBasketValue, r)),
           data::TrimStr(g.Cell(mainwindow::kBasketDiscount, r))});
    return out;
  }

  // The rows of the operator's working table of a register kind (records 1 on),
  // each cell trimmed.
  static std::vector<std::vector<std::string>> work_rows(data::RegisterKind kind) { return working_rows(kind); }

  // Back to an empty sale between cases.
  static void reset() {
    mainwindow::ResetDocument();
    Form1->CodeEdit->SetText("");
    mainwindow::ShowBasket();
  }

  static std::vector<std::string> memo_lines() { return Form1->HMemo->Lines.items(); }

  // The last self-closing message as ERROR.TXT holds it ("" without one).
  static std::string read_error_text() {
    std::string text;
    platform::read_whole_file("ERROR.TXT", text);
    return text;
  }

  fs::path root_;
};

}  // namespace orvel::testing
