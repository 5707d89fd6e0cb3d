// Test support without a test framework (for tests, benchmarks and fuzz
// targets): the whole program on the headless backend with a cashier on the
// sale screen. The program starts in a data directory as its entry does (a new
// data set made when the directory has none), the documents layer's hooks are
// installed, stock items are added through the table code, and a cashier
// comes to the sale screen either by the real log-in (add_cashier,
// log_in_by_key) or by the state a log-in leaves set directly
// (log_in_cashier): operator 7 on the sale screen with STOKI.TLK pushed and
// the window laid out.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/check_digits.h"
#include "data/disk_table.h"
#include "data/entry_key.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "documents/install_hooks.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/document.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "mainwindow/stock_list.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"

namespace orvel::testing {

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

// Appends the items to STOKI.TLK (codes after the last one there, so the code
// column stays sorted). False when a table error is pending afterwards.
inline bool add_stock_items(const std::vector<StockItem>& items) {
  if (!data::PushTable(data::stock::kFile)) return false;
  data::BaseFObj& t = *data::CurrentTable();
  for (const StockItem& item : items) {
    t.FillBuffer(' ');
    t.PutCell(data::stock::kCode, item.code);
    t.PutCell(data::stock::kName, data::PadField(item.name, 38, 2, " ") + item.group + " " + item.unit);
    t.PutCell(data::stock::kPrice, data::PadField(item.price, 8, 1, " "));
    t.PutCell(data::stock::kBarcode, barcode_of(item.code));
    t.PutCell(data::stock::kActive, item.active);
    t.WriteRecord(t.LastRecord + 1);
  }
  data::PopTable();
  return data::LastErrorCode == 0;
}

// The program's command line, kept for as long as the program runs.
class ProgramCommandLine {
 public:
  explicit ProgramCommandLine(std::vector<std::string> args) : args_(std::move(args)) {
    for (auto& a : args_) argv_.push_back(a.data());
    platform::set_command_line(static_cast<int>(argv_.size()), argv_.data());
  }
  ProgramCommandLine(const ProgramCommandLine&) = delete;
  ProgramCommandLine& operator=(const ProgramCommandLine&) = delete;

 private:
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

// Creates the main window in the data directory dir (its start-up runs; a new
// data set is confirmed when the directory has none) with the documents
// layer's hooks. False when the start failed (LastErrorCode says why).
inline bool start_program(const std::string& dir) {
  if (!platform::set_current_dir_system(dir)) return false;
  static std::unique_ptr<ProgramCommandLine> command_line;
  command_line.reset();
  command_line = std::make_unique<ProgramCommandLine>(std::vector<std::string>{"orvel", "P:" + dir});
  platform::ui::headless::expect_confirm("Ще бъде създаден нов комплект данни "_cp, true);
  mainwindow::Form1 = new mainwindow::TForm1();
  if (data::LastErrorCode != 0) return false;
  documents::InstallDocumentHooks();
  return true;
}

// The state a cashier's log-in leaves: operator 7 on the sale screen, the
// stock table pushed for the session (once: a repeated call leaves it pushed),
// the first idle moment passed. False when the stock table cannot be pushed
// or the basket grid is missing.
inline bool log_in_cashier() {
  using mainwindow::Form1;
  data::DocumentRec& doc = data::CurrentDocument;
  data::TaxGroupRates = {"0", "20", "20", "9", "0", "0", "0", "0"};
  data::LoadOperator(doc, 7);
  doc.OperatorName = "Иван Петров"_cp;
  doc.ScreenMode = 1;
  doc.DocType = "0";
  device::DocNumber = 41;
  device::UNPNumberText = "0000123";
  doc.UNP = "00000000-0007-0000124";
  const data::BaseFObj* top = data::CurrentTable();
  if ((!top || top->TableName != data::stock::kFile) && !data::PushTable(data::stock::kFile)) return false;
  mainwindow::LoadStockList(*Form1->StockBox, false);
  mainwindow::HiddenEntryFlag = 1;
  mainwindow::BrowseF11Flag = 1;
  mainwindow::InputState = 2;
  Form1->CodeEdit->PasswordChar = 0;
  Form1->Show();
  Form1->CodeEdit->SetFocus();
  return Form1->FGrid != nullptr;
}

// The entry key of the cashier of add_cashier.
inline const std::string kCashierKey = "5Q7";

// A cashier who logs in for real: operator 7 of role 1 (the fiscal device's
// operator 1) with the entry key, written into the running program's
// operator tables (KASI_OPERATORI.TLK with the key's hash, OPERATORI.TLK) and
// its operator slots loaded again. False when a table error is pending.
inline bool add_cashier(const std::string& key = kCashierKey) {
  const auto append = [](const std::string& table, const std::vector<std::pair<int32_t, std::string>>& cells) {
    if (!data::VDiskOpenTable(table)) return false;
    data::VTableObj& t = *data::CurrentVTable;
    t.FillBuffer(' ');
    for (const auto& [col, text] : cells) t.PutCell(col, text);
    t.WriteRecord(t.LastRecord + 1);
    data::VDiskPopCurrent();
    return !data::ErrorPending();
  };
  const std::string name = "Иван Петров"_cp;
  if (!append(data::cash_operators::kFile, {{data::cash_operators::kCode, "7"},
                                            {data::cash_operators::kName, name},
                                            {data::cash_operators::kKeyHash, data::HashEntryKey(key)},
                                            {data::cash_operators::kActive, "1"},
                                            {data::cash_operators::kRole, "1"}}) ||
      !append(data::operators::kFile, {{data::operators::kCode, "7"},
                                       {data::operators::kName, name},
                                       {data::operators::kDeviceCode, "1"},
                                       {data::operators::kDevicePassword, "0000"},
                                       {data::operators::kActive, "1"},
                                       {data::operators::kRole, "1"}}))
    return false;
  mainwindow::LoadActiveOperators();
  return true;
}

// The cashier's log-in as typed: the key on the password line and Enter, the
// program's first idle moment (which shows the input line) passed first. True
// when operator 7 is then on the sale screen. typed, when given, gets what the
// input line held before Enter.
inline bool log_in_by_key(const std::string& key = kCashierKey, std::string* typed = nullptr) {
  using mainwindow::Form1;
  using platform::ui::Application;
  Form1->Show();
  if (mainwindow::HiddenEntryFlag == 0 && Application.OnIdle) {
    bool done = true;
    Application.OnIdle(done);
  }
  Form1->CodeEdit->SetText("");
  platform::ui::headless::type_text(*Form1, key);
  if (typed) *typed = Form1->CodeEdit->Text();
  platform::ui::headless::press_key(*Form1, platform::ui::VK_RETURN);
  return data::CurrentDocument.OperatorCode == 7 && data::CurrentDocument.ScreenMode == 1 && Form1->FGrid;
}

// The rows of an in-memory table (records 1 on), each cell trimmed; none
// when it is not in the store.
inline std::vector<std::vector<std::string>> store_rows(const std::string& name) {
  std::vector<std::vector<std::string>> out;
  data::VTableObj* t = nullptr;
  int32_t index = -1;
  data::VDiskFind(name, t, index);
  for (int32_t r = 1; t && r <= t->LastRecord; ++r) {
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

// The rows of the logged-in operator's working table of a register kind as
// the store holds it; none without the table.
inline std::vector<std::vector<std::string>> working_rows(data::RegisterKind kind) {
  return store_rows(data::OperatorWorkFile(kind, data::CurrentDocument));
}

}  // namespace orvel::testing
