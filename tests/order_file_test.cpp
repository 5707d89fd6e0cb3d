// Orders from a calling program on the whole program (headless, against the
// simulated fiscal device): an order file is written, ProcessOrderFile runs
// it as the first idle moment of a run without interaction does, and the
// result at the order file's path, the registers and the order's working
// table are read back.
#include <stdlib.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/dates.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/table_create.h"
#include "documents/commit.h"
#include "documents/document_state.h"
#include "documents/hooks.h"
#include "documents/order_file.h"
#include "documents/save_dialog.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/dialogs/question_form.h"
#include "platform/shell.h"
#include "mainwindow/session.h"
#include "support/table_builder.h"
#include "device/com_port.h"
#include "device/tcp_unit.h"
#include "support/finish_fixture.h"
#include "support/order_text.h"
#include "support/simulator_fixture.h"
#include "support/sale_screen_fixture.h"

namespace orvel::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class OrderFileTest : public ::testing::Test {
 protected:
  // The simulated device the orders are printed on.
  virtual device::SimulatorCase device_case() const {
    return {"DATECS FP-2000", device::simulator::Transport::kSerial};
  }

  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "orvel_order_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = std::filesystem::path(pattern);
    ASSERT_TRUE(start_program(root_.string()));
    ASSERT_TRUE(add_stock_items(test_stock()));
    ASSERT_TRUE(add_cashier());
    mainwindow::InteractiveMode = 0;
    Form1->Show();
    order_ = (root_ / "ORDER.TXT").string();

    const device::SimulatorCase c = device_case();
    device::use_simulated_device(device::family_of(c));
    device::DeviceOperatorName = "ОПЕРАТОР"_cp;
    sim_ = std::make_unique<device::simulator::DeviceSimulator>(device::family_of(c));
    // The workplace holds the device's numbers.
    const device::simulator::DeviceState state = sim_->state();
    ASSERT_TRUE(data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kDeviceSerial, state.serial_number));
    ASSERT_TRUE(
        data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kMemorySerial, state.fiscal_memory_number));
    data::FDSerial = data::WorkplaceFDSerial = state.serial_number;
    data::WorkplaceFiscalMemoryNumber = state.fiscal_memory_number;
    ASSERT_TRUE(sim_->start(device::transport_of(c)));
  }
  void TearDown() override {
    device::CloseComPort();
    device::TCPDisconnect();
    sim_.reset();
    delete Form1;
    Form1 = nullptr;
    std::error_code ec;
    std::filesystem::current_path(root_.parent_path(), ec);
    std::filesystem::remove_all(root_, ec);
  }

  // Writes the order (fields joined by TAB, Windows-1251) and runs it.
  bool run(const Rows& rows) {
    EXPECT_TRUE(platform::write_file_atomic(order_, order_text(rows)));
    return again();
  }
  bool again() {
    documents::OrderFileName = order_;
    data::TerminateFlag = false;
    const bool ok = documents::ProcessOrderFile();
    headless::verify_script_done();
    return ok;
  }
  std::string bytes() const {
    std::string bytes;
    platform::read_whole_file(order_, bytes);
    return bytes;
  }
  std::vector<std::string> result() const {
    const std::string text = bytes();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  int32_t printed() const { return sim_->state().fiscal_receipt_number; }
  static std::size_t sales() { return month_rows(data::sales_register::kKind).size(); }
  static Rows orders() { return register_rows(data::CurrentRegisterFileName(data::orders_register::kKind)); }

  std::filesystem::path root_;
  std::string order_;
  std::unique_ptr<device::simulator::DeviceSimulator> sim_;
};

const std::vector<std::string> kHead = {"", "ОПЕР"_cp, "=" + kCashierKey};
const std::vector<std::string> kLines = {"", "======="};

TEST_F(OrderFileTest, AReceiptOfTwoLinesIsPrintedOnceAndItsResultGivenAgain) {
  // The accounting export of the document goes to the folder "PAT: " names.
  std::vector<std::string> export_folders;
  documents::AccountingExportFolderHook = [&export_folders](const std::string& folder) {
    export_folders.push_back(folder);
  };
  ASSERT_TRUE(run({kHead, {"", "ЗАПИСИ"_cp, "2"}, {"", "ДОК"_cp, "A-15"}, {"", "ДАТА"_cp, "01.02.2025"},
                   {"", "НАДП."_cp, "ред 1"_cp}, {"", "надп."_cp, "ред 2"_cp}, kLines,
                   {"", "000004", "", "2", "", "1_1"}, {"", "000012", "", "1", "3.00"}}));
  const auto lines = result();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].rfind("UNP: ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("DOC: ", 0), 0u);
  EXPECT_EQ(lines[2], "AMO: 5.70");
  EXPECT_EQ(lines[4], "PAT: ACCOUNTEXPORT");
  EXPECT_EQ(export_folders, std::vector<std::string>{"ACCOUNTEXPORT"});
  documents::AccountingExportFolderHook = nullptr;
  EXPECT_EQ(lines[5], "OPE: 7");
  EXPECT_EQ(documents::OrderHeader.ExternalRef, "a-15 01.02.2025");
  EXPECT_EQ(documents::OrderHeader.HeaderText, "ред 1|ред 2"_cp);
  EXPECT_EQ(sales(), 1u);
  const Rows rows = orders();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][data::orders_register::kUnp - 1], lines[0].substr(5));
  EXPECT_EQ(rows[1][data::orders_register::kUnp - 1], lines[0].substr(5));
  EXPECT_EQ(rows[0][data::orders_register::kCode - 1], "000004");
  EXPECT_EQ(rows[1][data::orders_register::kPrice - 1], "3");
  EXPECT_EQ(rows[0][data::orders_register::kOperator - 1], "0007");
  EXPECT_FALSE(platform::file_exists(documents::kImportTable));
  struct stat st {};
  ASSERT_EQ(::stat(order_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  // The calling program sends the same order again: nothing is printed.
  ASSERT_TRUE(run({kHead, {"", "ЗАПИСИ"_cp, "2"}, {"", "ДОК"_cp, "A-15"}, {"", "ДАТА"_cp, "01.02.2025"},
                   {"", "НАДП."_cp, "ред 1"_cp}, {"", "надп."_cp, "ред 2"_cp}, kLines,
                   {"", "000004", "", "2", "", "1_1"}, {"", "000012", "", "1", "3.00"}}));
  EXPECT_EQ(result(), lines);
  EXPECT_EQ(sales(), 1u);
  EXPECT_EQ(orders().size(), 2u);
}

// Each refusal: its result word appended to the order, the operator key
// blanked, nothing printed or registered.
TEST_F(OrderFileTest, RefusedOrdersGetTheirWordAndLeaveNoDocument) {
  struct Case {
    const char* what;
    Rows rows;
    const char* word;
    const char* message;  // the message shown, or none
  };
  const std::vector<Case> cases = {
      {"too many lines", {kHead, {"", "ЗАПИСИ"_cp, "181"}, kLines, {"", "000004", "", "1"}},
       documents::kLineCountWord, "Твърде много"},
      {"no lines", {kHead, {"", "ЗАПИСИ"_cp, "0"}, kLines, {"", "000004", "", "1"}}, documents::kLineCountWord,
       nullptr},
      {"unknown key", {{"", "ОПЕР"_cp, "=999"}, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "1"}},
       documents::kBadOperatorWord, nullptr},
      {"no operator", {{"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "1"}}, documents::kNoOperatorWord,
       nullptr},
      {"nameless line", {kHead, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "", "", "1"}}, documents::kBadLineWord,
       "Празна стокова"},
      {"inactive workplace", {kHead, {"", "РАБ.М"_cp, "9999"}, {"", "ЗАПИСИ"_cp, "1"}, kLines,
                              {"", "000004", "", "1"}},
       documents::kBadWorkplaceWord, nullptr},
      // A number of a line that does not read as one.
      {"unreadable quantity",
       {kHead, {"", "ЗАПИСИ"_cp, "2"}, kLines, {"", "000004", "", "1"}, {"", "000005", "", "abc"}},
       documents::kBadLineWord, "линия 2 не може да се прочете: количеството"},
      {"no quantity", {kHead, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "", "1.20"}}, documents::kBadLineWord,
       "количеството"},
      {"unreadable price", {kHead, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "1", "1,5x"}},
       documents::kBadLineWord, "цената"},
      {"unreadable value", {kHead, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "1", "", "", "", "x5"}},
       documents::kBadLineWord, "стойността"},
      // An order written in UTF-8 (these literals have no _cp).
      {"UTF-8",
       {{"", "ОПЕР", "=" + kCashierKey}, {"", "ЗАПИСИ", "1"}, {"", "ДОК", "А-1"}, kLines, {"", "000004", "", "1"}},
       documents::kBadEncodingWord, "кодировка"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.message) headless::expect_message(platform::utf8_to_cp1251(c.message));
    EXPECT_FALSE(run(c.rows));
    const auto lines = result();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.word);
    // The key is blanked in the order file and in the imported table.
    std::string bytes, imported;
    platform::read_whole_file(order_, bytes);
    EXPECT_EQ(bytes.find(kCashierKey), std::string::npos);
    platform::read_whole_file(documents::kImportTable, imported);
    EXPECT_EQ(imported.find(kCashierKey), std::string::npos);
    EXPECT_EQ(sales(), 0u);
  }
}

TEST_F(OrderFileTest, AnUnknownKeyIsMarkedInTheImportedTable) {
  EXPECT_FALSE(run({{"", "ЗАПИСИ"_cp, "1"}, {"", "ОПЕР"_cp, "=999"}, kLines, {"", "000004", "", "1"}}));
  const auto rows = disk_table_rows(documents::kImportTable);
  (void)rows;
  data::BaseFObj t;
  ASSERT_TRUE(t.Open(documents::kImportTable));
  std::string mark, started, key;
  t.GetCell(2, 1, mark);
  t.GetCell(1, 4, started);
  t.GetCell(2, 3, key);
  EXPECT_EQ(data::TrimStr(mark), "-N");
  EXPECT_EQ(data::TrimStr(started), "-1");
  EXPECT_EQ(data::TrimStr(key), "");
}

// The unattended answer applies the save dialog's payment checks: an order
// paid from an advance is refused, nothing printed.
TEST_F(OrderFileTest, APaymentTheChecksRefuseEndsWithItsWord) {
  ASSERT_TRUE(data::VDiskOpenTable(data::payment_kinds::kFile));
  data::testing::append_rows(*data::CurrentVTable, {{"АВАНС"_cp, "V", "5000", "1"}});
  data::VDiskPopCurrent();
  EXPECT_TRUE(run({kHead, {"", "КЛИЕНТ"_cp, "ФИРМА"_cp}, {"", "ПЛАЩА"_cp, "АВАНС"_cp}, {"", "ЗАПИСИ"_cp, "1"},
                   kLines, {"", "000004", "", "1"}}));
  EXPECT_EQ(result(), std::vector<std::string>{documents::kPaymentWord});
  EXPECT_EQ(sales(), 0u);
  EXPECT_TRUE(orders().empty());
}

TEST_F(OrderFileTest, EndingModesOutsideTheDocumentsGiveTheirWords) {
  ASSERT_TRUE(run({kHead, {"", "СЪКРАТ"_cp, "11"}, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "1"}}));
  EXPECT_EQ(result(), std::vector<std::string>{documents::kFreeNoteWord});
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    headless::click(*dynamic_cast<documents::TSaveSellDlg&>(form).CancelBtn);
  });
  ASSERT_TRUE(run({kHead, {"", "СЪКРАТ"_cp, "7"}, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000005", "", "1"}}));
  EXPECT_EQ(result(), std::vector<std::string>{documents::kNoDocTypeWord});
  EXPECT_EQ(sales(), 0u);
}

TEST_F(OrderFileTest, ANewClientAndANewItemAreCreatedWithTheNextCodes) {
  ASSERT_TRUE(run({kHead, {"", "КЛИЕНТ"_cp, "НОВА ФИРМА"_cp}, {"", "ГРАД"_cp, "Варна"_cp}, {"", "ЗАПИСИ"_cp, "1"},
                   kLines, {"", "", "ЧАЙ"_cp, "1", "4.20"}}));
  ASSERT_EQ(result().size(), 6u);
  const auto clients = disk_table_rows(data::clients::kFile);
  ASSERT_FALSE(clients.empty());
  EXPECT_EQ(clients.back()[data::clients::kName - 1], "НОВА ФИРМА"_cp);
  EXPECT_EQ(clients.back()[data::clients::kTown - 1], "Варна"_cp);
  EXPECT_FALSE(clients.back()[data::clients::kCode - 1].empty());
  const auto stock = disk_table_rows(data::stock::kFile);
  ASSERT_FALSE(stock.empty());
  EXPECT_EQ(stock.back()[data::stock::kCode - 1], "999997");
  EXPECT_EQ(stock.back()[data::stock::kPrice - 1], "4.20");
}

// The order's payment date (ДАТАПЛ) is the A4 invoice's payment date, in
// place of the days the parameter file gives.
TEST_F(OrderFileTest, TheOrdersPaymentDateReachesTheA4Invoice) {
  platform::set_shell_open_handler([](const std::string&) { return true; });
  headless::expect_form("TSaveSellDlg", [](ui::Form& form) {
    auto& f = dynamic_cast<documents::TSaveSellDlg&>(form);
    headless::expect_form("TAddPFrm", [](ui::Form& input) {
      headless::click(*dynamic_cast<mainwindow::TAddPFrm&>(input).OkBtn);
    });
    headless::click(*f.SuptoInvBtn);
    EXPECT_EQ(documents::A4DocumentData.PaymentDate, "15.01.2027");
    headless::click(*f.SaveOnlyBtn);
  });
  const bool ok = run({kHead, {"", "КЛИЕНТ"_cp, "ФИРМА"_cp}, {"", "датапл"_cp, "15.01.2027"},
                       {"", "СЪКРАТ"_cp, "4"}, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "1"}});
  platform::set_shell_open_handler({});
  ASSERT_TRUE(ok);
  ASSERT_EQ(result().size(), 6u);
  std::string page;
  ASSERT_TRUE(platform::read_whole_file("INVOICEDATA\\INVOICE.HTML", page));
  EXPECT_NE(page.find("<br>\r\n15.01.2027</td>"), std::string::npos);
}

// КОМПОРТ takes only a port the settings know or a serial device under
// /dev; anything else is ignored and the settings' port stays.
TEST_F(OrderFileTest, OnlyAKnownDevicePortIsTaken) {
  const std::string own = data::ComPortName;
  struct Case {
    std::string value, port, rate;
  };
  const std::vector<Case> cases = {
      {own + " 9600", own, "9600"},
      {"/etc/passwd 9600", own, ""},
      {"../../dev/tty0 9600", own, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    data::ComPortName = own;
    // Each case its own reference, so that it is not the order before it.
    ASSERT_TRUE(run({kHead, {"", "КОМПОРТ"_cp, c.value}, {"", "ЗАПИСИ"_cp, "1"}, {"", "ДОК"_cp, c.value},
                     {"", "ДАТА"_cp, "01.02.2025"}, kLines, {"", "000004", "", "1"}}));
    EXPECT_EQ(documents::OrderRun.ComPort, c.port == own && c.rate.empty() ? "" : c.port);
    EXPECT_EQ(documents::OrderRun.BaudRate, c.rate);
    EXPECT_EQ(data::ComPortName, own);
  }
}

// A line count outside 1 .. 180 marks its row "-N" in the imported table.
TEST_F(OrderFileTest, ARefusedLineCountIsMarkedOnItsRow) {
  EXPECT_FALSE(run({kHead, {"", "ЗАПИСИ"_cp, "-3"}, kLines, {"", "000004", "", "1"}}));
  data::BaseFObj t;
  ASSERT_TRUE(t.Open(documents::kImportTable));
  std::string mark;
  t.GetCell(2, 1, mark);
  EXPECT_EQ(data::TrimStr(mark), "-N");
}

// FN naming a table of the data set, or a file inside REGS or REPORTS, is
// refused before anything is read or written.
TEST_F(OrderFileTest, AnOrderNamingAFileOfTheDataSetIsRefusedUntouched) {
  ASSERT_TRUE(platform::make_dir("REGS"));
  ASSERT_TRUE(platform::write_file_atomic("REGS\\X.TXT", "\tОПЕР\t=5Q7\r\n"));
  for (const std::string& name : {(root_ / "STOKI.TLK").string(), (root_ / "REGS" / "X.TXT").string()}) {
    SCOPED_TRACE(name);
    std::string before, after;
    ASSERT_TRUE(platform::read_whole_file(name, before));
    documents::OrderFileName = name;
    EXPECT_FALSE(documents::ProcessOrderFile());
    ASSERT_TRUE(platform::read_whole_file(name, after));
    EXPECT_EQ(after, before);
  }
  EXPECT_EQ(sales(), 0u);
}

// A known client named by the order keeps every stored field the order does
// not give; the fields it gives are stored.
TEST_F(OrderFileTest, AKnownClientKeepsWhatTheOrderDoesNotGive) {
  ASSERT_TRUE(run({kHead, {"", "КЛИЕНТ"_cp, "ФИРМА"_cp}, {"", "НДР"_cp, "BG111"}, {"", "ГРАД"_cp, "Варна"_cp},
                   {"", "АДРЕС"_cp, "ул. 1"_cp}, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "1"}}));
  ASSERT_TRUE(run({kHead, {"", "КЛИЕНТ"_cp, "фирма"_cp}, {"", "ГРАД"_cp, "Русе"_cp}, {"", "ЗАПИСИ"_cp, "1"}, kLines,
                   {"", "000005", "", "1"}}));
  const auto clients = disk_table_rows(data::clients::kFile);
  int found = 0;
  for (const auto& row : clients) {
    if (row[data::clients::kName - 1] != "ФИРМА"_cp) continue;
    ++found;
    EXPECT_EQ(row[data::clients::kVatNumber - 1], "BG111");
    EXPECT_EQ(row[data::clients::kTown - 1], "Русе"_cp);
    EXPECT_EQ(row[data::clients::kAddress - 1], "ул. 1"_cp);
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(sales(), 2u);
}

// The first idle moment of a run without interaction runs the order and
// closes the program; a named order file that does not exist closes it too,
// and both leave a status a script can test.
TEST_F(OrderFileTest, TheBatchRunsFirstIdleMomentRunsTheOrderAndCloses) {
  struct Case {
    const char* what;
    bool write;
    Rows rows;
    bool failed;
  };
  const std::vector<Case> cases = {
      {"an order", true, {kHead, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "1"}}, false},
      {"a refused order", true, {{"", "ОПЕР"_cp, "=999"}, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000005", "", "1"}},
       true},
      {"a missing order", false, {}, true},
      // Its box ("Твърде много за една кошница") waits for no one.
      {"an order of too many lines", true, {kHead, {"", "ЗАПИСИ"_cp, "181"}, kLines, {"", "000004", "", "1"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::delete_file(order_);
    if (c.write) ASSERT_TRUE(platform::write_file_atomic(order_, order_text(c.rows)));
    documents::OrderFileName = order_;
    mainwindow::HiddenEntryFlag = 0;
    mainwindow::OrderRunFailed = 0;
    data::TerminateFlag = false;
    bool closed = false;
    // The close is asked for and refused here, so the cases share the window.
    Form1->OnCloseQuery = [&closed](ui::Component*, bool& can_close) {
      closed = true;
      can_close = false;
    };
    bool done = true;
    mainwindow::AppIdle(done);
    headless::verify_script_done();
    EXPECT_TRUE(closed);
    EXPECT_EQ(mainwindow::OrderRunFailed, c.failed ? 1 : 0);
    EXPECT_EQ(mainwindow::HiddenEntryFlag, 1);
    EXPECT_EQ(platform::file_exists(order_), c.write);
  }
}

// On the receipt emulator no order runs: the calling program would get a
// УНП that no fiscal device holds. The order is left as it was sent, its key
// blanked and no result written; the standard error says why, and the run
// ends with a status that is not 0.
TEST_F(OrderFileTest, OnTheReceiptEmulatorNoOrderRuns) {
  data::EmulatorMode = 1;
  const Rows order = {kHead, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "1"}};
  ASSERT_TRUE(platform::write_file_atomic(order_, order_text(order)));
  documents::OrderFileName = order_;
  mainwindow::HiddenEntryFlag = 0;
  mainwindow::OrderRunFailed = 0;
  Form1->OnCloseQuery = [](ui::Component*, bool& can_close) { can_close = false; };
  ::testing::internal::CaptureStderr();
  bool done = true;
  mainwindow::AppIdle(done);
  const std::string said = ::testing::internal::GetCapturedStderr();
  headless::verify_script_done();
  EXPECT_NE(said.find("the fiscal device is the receipt emulator"), std::string::npos) << said;
  EXPECT_EQ(mainwindow::OrderRunFailed, 1);
  Rows blanked = order;
  blanked[0][2].clear();
  EXPECT_EQ(bytes(), order_text(blanked));
  EXPECT_EQ(sales(), 0u);
}

// A cashier's sale left in the working tables is never discarded by an
// order: the order is refused and prints nothing, and the cashier finds the
// sale again at the next log-in.
TEST_F(OrderFileTest, ACashiersSaleStaysAndTheOrderIsRefused) {
  mainwindow::InteractiveMode = 1;
  ASSERT_TRUE(log_in_by_key());
  headless::type_text(*Form1, "000004");
  headless::press_key(*Form1, ui::VK_RETURN);
  ASSERT_EQ(CurrentDocument.LineCount, 1);
  mainwindow::EndOperatorSession();

  mainwindow::InteractiveMode = 0;
  EXPECT_FALSE(run({kHead, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000012", "", "1"}}));
  ASSERT_FALSE(result().empty());
  EXPECT_EQ(result().back(), documents::kParkedWord);
  EXPECT_EQ(printed(), 0);
  EXPECT_EQ(sales(), 0u);

  mainwindow::EndOperatorSession();
  mainwindow::InteractiveMode = 1;
  data::TerminateFlag = false;
  ASSERT_TRUE(log_in_by_key());
  ASSERT_EQ(CurrentDocument.LineCount, 1);
  EXPECT_EQ(data::TrimStr(Form1->FGrid->Cell(mainwindow::kBasketCode, 1)), "000004");
}

// The same orders on the simulated device of two families, one on each
// transport: the receipt printed once on the device, and the same order sent
// again prints nothing.
class OrderDeviceTest : public OrderFileTest, public ::testing::WithParamInterface<device::SimulatorCase> {
 protected:
  device::SimulatorCase device_case() const override { return GetParam(); }
};

TEST_P(OrderDeviceTest, TheReceiptIsPrintedOnceOnTheDevice) {
  const Rows order = {kHead, {"", "ЗАПИСИ"_cp, "2"}, kLines, {"", "000004", "", "2"}, {"", "000012", "", "1"}};
  ASSERT_TRUE(run(order)) << ::testing::PrintToString(result()) << " " << data::LastErrorMessage;
  const auto lines = result();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "AMO: 5.19");
  EXPECT_EQ(sim_->state().fiscal_receipt_number, 1);
  EXPECT_EQ(sales(), 1u);
  ASSERT_TRUE(run(order));
  EXPECT_EQ(result(), lines);
  EXPECT_EQ(sim_->state().fiscal_receipt_number, 1);
  EXPECT_EQ(sales(), 1u);
}

// Orders on the simulated device of one family.
class OrderOnTheDeviceTest : public OrderDeviceTest {};

// A table order (ORDER.TLK with its ORDER.FMT) in a folder whose name is not
// in upper case is read where it stands and run.
TEST_P(OrderOnTheDeviceTest, ATableOrderIsRunInAFolderOfAnyCase) {
  const Rows rows = {kHead, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "000004", "", "2"}};
  ASSERT_TRUE(platform::make_dir("CALLER"));
  ASSERT_TRUE(data::CreateTableFromWidthStr2("CALLER\\ORDER", documents::kImportTableWidths));
  {
    data::BaseFObj t;
    ASSERT_TRUE(t.Open("CALLER\\ORDER"));
    for (std::size_t r = 0; r < rows.size(); ++r) {
      t.FillBuffer(' ');
      for (std::size_t c = 0; c < rows[r].size(); ++c) t.PutCell(static_cast<int32_t>(c + 1), rows[r][c]);
      t.WriteRecord(static_cast<int32_t>(r + 1));
    }
    t.Close();
  }
  std::filesystem::rename(root_ / "CALLER", root_ / "Caller");
  const std::filesystem::path order = root_ / "Caller" / "ORDER.TLK";
  documents::OrderFileName = order.string();
  ASSERT_TRUE(documents::ProcessOrderFile()) << data::LastErrorMessage;
  EXPECT_EQ(sim_->state().fiscal_receipt_number, 1);
  EXPECT_EQ(sales(), 1u);
  // A table order gets no result; its files are deleted.
  EXPECT_FALSE(std::filesystem::exists(order));
  EXPECT_FALSE(std::filesystem::exists(root_ / "Caller" / "ORDER.FMT"));
}

// A new stock item made from an order is built as the record editor builds
// one, and the same bare name in a later order finds it again.
TEST_P(OrderOnTheDeviceTest, ANewItemIsBuiltAsTheRecordEditorBuildsOne) {
  // The last item carries dates a new one must not copy.
  {
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(data::stock::kFile));
    t.SetCell(t.LastRecord, data::stock::kDate1, "01.01.2020");
    t.SetCell(t.LastRecord, data::stock::kDate2, "02.01.2020");
    t.SetCell(t.LastRecord, data::stock::kDate3, "03.01.2020");
    t.Close();
  }
  const std::size_t items = disk_table_rows(data::stock::kFile).size();
  ASSERT_TRUE(run({kHead, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "", "Чай Зелен"_cp, "1", "4.20"}}));
  ASSERT_EQ(result().size(), 6u);
  auto stock = disk_table_rows(data::stock::kFile);
  ASSERT_EQ(stock.size(), items + 1);
  const auto& item = stock.back();
  EXPECT_EQ(item[data::stock::kName - 1], data::PadField("ЧАЙ ЗЕЛЕН"_cp, 38, 2, " ") + "  " + "БР"_cp);
  EXPECT_EQ(item[data::stock::kPrice - 1], "4.20");
  EXPECT_EQ(item[data::stock::kActive - 1], "1");
  EXPECT_EQ(item[data::stock::kDate1 - 1], data::NthWord(data::TodayStr(), 1));
  EXPECT_EQ(item[data::stock::kDate2 - 1], "");
  EXPECT_EQ(item[data::stock::kDate3 - 1], "");

  ASSERT_TRUE(run({kHead, {"", "ЗАПИСИ"_cp, "1"}, kLines, {"", "", "чай зелен"_cp, "2"}}));
  ASSERT_EQ(result().size(), 6u);
  EXPECT_EQ(result()[2], "AMO: 8.40");
  EXPECT_EQ(disk_table_rows(data::stock::kFile).size(), items + 1);
  EXPECT_EQ(sales(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Serial, OrderOnTheDeviceTest,
    ::testing::Values(device::SimulatorCase{"DATECS FP-2000", device::simulator::Transport::kSerial}),
    device::simulator_case_name);

INSTANTIATE_TEST_SUITE_P(Families, OrderDeviceTest,
                         ::testing::Values(device::SimulatorCase{"DATECS FP-2000", device::simulator::Transport::kSerial},
                                           device::SimulatorCase{"TREMOL", device::simulator::Transport::kTcp}),
                         device::simulator_case_name);

}  // namespace
}  // namespace orvel::testing
