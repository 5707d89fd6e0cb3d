// Test support: the whole program on the headless backend with a cashier on
// the sale screen. A new data set made by the program in a temporary data
// directory, a few stock items added through the table code, the documents
// layer's hooks installed, and the logged-in state set as a log-in leaves it:
// operator 7 on the sale screen with STOKI.TLK pushed and the window laid out.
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
#include "mainwindow/add_p_frm.h"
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

namespace orvel::testing {

namespace fs = std::filesystem;
namespace headless = platform::ui::headless;
namespace ui = platform::ui;
using data::CurrentDocument;
using mainwindow::Form1;
using mainwindow::GridViewState;

// A stock item of the test data set.
struct StockItem {
  std::string code, name, group, unit, price;
  std::string active = "1";
};

// The items after the three service items of a new data set (000001 ..
// 000003), in code order.
inline std::vector<StockItem> test_stock() {
  return {{"000004", "ХЛЯБ"_cp, "Б"_cp, "БР"_cp, "1.35"},
          {"000005", "СИРЕНЕ"_cp, "Б"_cp, "КГ"_cp, "10.00"},
          {"000006", "ВОДА"_cp, "Б"_cp, "БР"_cp, "1.005"},
          {"000007", "СТАРА СТОКА"_cp, "Б"_cp, "БР"_cp, "2.00", "0"},
          {"000008", "НЕОПИСАНА МЯРКА"_cp, "Б"_cp, "ХХ"_cp, "3.00"},
          {"000009", "БЕЗ ЦЕНА"_cp, "Б"_cp, "БР"_cp, "0"},
          {"000012", "МЛЯКО ПРЯСНО"_cp, "Б"_cp, "БР"_cp, "2.49"},
          {"999996", "АВАНС"_cp, "-", "НР"_cp, "1.00"}};
}

// The EAN-13 of a stock code: 200000 + the code, and the check digit.
inline std::string barcode_of(const std::string& code) {
  const std::string twelve = "200000" + code;
  return twelve + data::Ean13CheckDigit(twelve);
}

// Appends the items to STOKI.TLK of the program's data set (the name field
// carries the group letter and the unit at its end, as the program keeps it).
inline void add_stock_items(const std::vector<StockItem>& items) {
  ASSERT_TRUE(data::PushTable("STOKI.TLK"));
  data::BaseFObj& t = *data::CurrentTable();
  for (const StockItem& item : items) {
    t.FillBuffer(' ');
    t.PutCell(1, item.code);
    t.PutCell(2, data::PadField(item.name, 38, 2, " ") + item.group + " " + item.unit);
    t.PutCell(3, data::PadField(item.price, 8, 1, " "));
    t.PutCell(4, barcode_of(item.code));
    t.PutCell(5, item.active);
    t.WriteRecord(t.LastRecord + 1);
  }
  data::PopTable();
  ASSERT_EQ(data::LastErrorCode, 0);
}

// The rows of an in-memory table (records 1 on), each cell trimmed; none
// when it is not in the store.
inline std::vector<std::vector<std::string>> store_rows(const std::string& name) {
  std::vector<std::vector<std::string>> out;
  data::VTableObj* t = nullptr;
  int32_t index = -1;
  data::VDiskFind(name, t, index);
  if (!t) return out;
  for (int32_t r = 1; r <= t->LastRecord; ++r) {
    std::vector<std::string> row;
    for (int32_t c = 1; c <= t->column_count(); ++c) {
      std::string cell;
      t->GetCell(r, c, cell);
      row.push_back(data::TrimStr(cell));
    }
    out.push_back(row);
  }
  return out;
}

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
    ASSERT_TRUE(platform::set_current_dir_system(root_.string()));
    args_ = {"orvel", "P:" + root_.string()};
    for (auto& a : args_) argv_.push_back(a.data());
    platform::set_command_line(static_cast<int>(argv_.size()), argv_.data());
    headless::expect_confirm("Ще бъде създаден нов комплект данни "_cp, true);
    Form1 = new mainwindow::TForm1();
    ASSERT_EQ(data::LastErrorCode, 0);
    documents::InstallDocumentHooks();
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

  static void add_stock(const std::vector<StockItem>& items) { add_stock_items(items); }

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
      out.push_back({data::TrimStr(g.Cell(1, r)), data::TrimStr(g.Cell(3, r)), data::TrimStr(g.Cell(4, r)),
                     data::TrimStr(g.Cell(5, r)), data::TrimStr(g.Cell(6, r))});
    return out;
  }

  // The rows of the operator's working table of a register kind (records 1 on),
  // each cell trimmed.
  static std::vector<std::vector<std::string>> work_rows(data::RegisterKind kind) {
    return store_rows(data::OperatorWorkFile(kind, CurrentDocument));
  }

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
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

}  // namespace orvel::testing
