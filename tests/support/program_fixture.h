// Test support for whole-program runs on the headless backend: a fresh data
// directory as the test's current directory, a data set made there by the
// program's own start, operators added with their entry keys (stored hashed,
// as the program keeps them), and the program started as its entry starts it
// (the documents layer's hooks first, then the main window).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/install_hooks.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "documents/install_hooks.h"
#include "mainwindow/main_form.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "support/table_builder.h"
#include "support/test_files.h"

namespace orvel::testing {

// An operator with an entry key: a row of KASI_OPERATORI.TLK and one of
// OPERATORI.TLK.
struct TestOperator {
  std::string code = "7";
  std::string name = "ОПЕРАТОР 1"_cp;
  std::string key = "5Q7";
  std::string role = "1";
  std::string device_operator = "1";
  std::string device_password = "0000";
  std::string active = "1";      // data::operators::kActive
  std::string key_active = "1";  // data::cash_operators::kActive
};

// The program's command line: its parameters after the program's name, kept
// alive for the program to read.
class TestCommandLine {
 public:
  void set(const std::vector<std::string>& params) {
    args_ = {"orvel"};
    args_.insert(args_.end(), params.begin(), params.end());
    argv_.clear();
    for (auto& a : args_) argv_.push_back(a.data());
    platform::set_command_line(static_cast<int>(argv_.size()), argv_.data());
  }

 private:
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

// The rows of a disk table from record 3 on, each cell trimmed.
using data::testing::disk_table_rows;

class ProgramTest : public TempDirTest {
 protected:
  void TearDown() override {
    delete mainwindow::Form1;
    mainwindow::Form1 = nullptr;
    TempDirTest::TearDown();
  }

  void set_command_line(const std::vector<std::string>& params) { command_line_.set(params); }

  // Starts the program on the current directory with the parameters (two of
  // them make a run without interaction).
  void start(const std::vector<std::string>& params = {}) {
    set_command_line(params);
    documents::InstallDocumentHooks();
    admin::InstallAdminHooks();
    mainwindow::Form1 = new mainwindow::TForm1();
    platform::ui::Application.MainForm = mainwindow::Form1;
  }

  // A new data set made by the program's start, closed again in an orderly
  // way; the globals are then as a new process finds them.
  void make_data_set() {
    platform::ui::headless::expect_confirm("Ще бъде създаден нов комплект данни "_cp, true);
    start();
    ASSERT_EQ(data::LastErrorCode, 0);
    // The run that made the data set ends without ending the application.
    platform::ui::Application.MainForm = nullptr;
    mainwindow::Form1->Close();
    delete mainwindow::Form1;
    mainwindow::Form1 = nullptr;
    data::TerminateFlag = false;
    data::LastErrorCode = 0;
  }

  // Changes the in-memory tables of the closed data set in its state file.
  template <class Change>
  void change_store(Change change) {
    data::CreateDefinitionRegistries();
    data::VDiskInit();
    ASSERT_TRUE(data::VDiskLoadState());
    change();
    data::VDiskSaveState(data::kVDiskStateFile);
    data::VDiskDone();
  }

  static void append_row(const std::string& table, const data::testing::Rows& rows) {
    ASSERT_TRUE(data::VDiskOpenTable(table));
    data::testing::append_rows(*data::CurrentVTable, rows);
    data::VDiskPopCurrent();
  }

  // Adds the operators to the closed data set.
  void add_operators(const std::vector<TestOperator>& operators) {
    change_store([&] {
      for (const TestOperator& op : operators) {
        append_row(data::cash_operators::kFile,
                   {{op.code, op.name, data::HashEntryKey(op.key), op.key_active, "", "", op.role}});
        append_row(data::operators::kFile,
                   {{op.code, op.name, op.device_operator, op.device_password, op.active, "", "", "", op.role}});
      }
    });
  }

  // A data set with the operators, and the program started on it.
  void start_with(const std::vector<TestOperator>& operators, const std::vector<std::string>& params = {}) {
    make_data_set();
    add_operators(operators);
    start(params);
    ASSERT_EQ(data::LastErrorCode, 0);
  }

  static mainwindow::TForm1& form() { return *mainwindow::Form1; }

  static std::vector<std::vector<std::string>> disk_rows(const std::string& table) { return disk_table_rows(table); }

  // The event codes of this month's event log, in order.
  static std::vector<std::string> logged_events() {
    std::vector<std::string> events;
    for (const auto& row : disk_rows(data::CurrentLogFileName()))
      events.push_back(row[data::event_register::kEvent - 1]);
    return events;
  }

  // Every file under the data directory that holds text in its bytes (an entry
  // key must be in none).
  static std::vector<std::string> files_holding(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(".")) {
      if (!e.is_regular_file()) continue;
      std::string bytes;
      platform::read_whole_file(platform::from_system_path(e.path().string()), bytes);
      if (bytes.find(text) != std::string::npos) found.push_back(e.path().string());
    }
    return found;
  }

  // A cell of an in-memory table, trimmed.
  static std::string store_cell(const std::string& table, int32_t row, int32_t col) {
    std::string cell;
    data::VDiskGetCell(table, row, col, cell);
    return data::TrimStr(cell);
  }

 private:
  TestCommandLine command_line_;
};

}  // namespace orvel::testing
