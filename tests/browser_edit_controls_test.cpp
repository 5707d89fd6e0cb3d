// The browser's edit controls in the whole program on the headless backend:
// which rows lock the "Активен" box, where "Промени" and "Добави нов запис"
// show, the roles that may not change anything, the active flag with its
// event, and the edit round trip around the record editor (played here by the
// test) with the change date, the event, the reloads and the entry-key
// table's file that never outlives the edit.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/browser_edit_controls.h"
#include "admin/record_editor.h"
#include "data/browser_state.h"
#include "data/dataset.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/layout.h"
#include "mainwindow/main_form.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "support/program_fixture.h"

namespace orvel {
namespace {

namespace headless = platform::ui::headless;
namespace ui = platform::ui;
using data::CurrentDocument;
using mainwindow::GridViewState;

const std::string kRoleRefusal = "не може да променя таблиците"_cp;
const std::string kSeparatorLine = "Но до изключване разделителят ще работи."_cp;

std::string today() { return data::NthWord(data::TodayStr(), 1); }

// What the test's record editor does in place of the dialog.
enum class EditorWrites { kNothing, kFile, kStore };

// The data set: the auditor (100, row 3 of OPERATORI and of the keys) and the
// administrator (101, row 4) the data set makes, a cashier 7 (row 5) and an
// inactive cashier 8 (row 6); workplace 0001 of site 0001 (row 3 of both),
// an inactive workplace 0002 of site 0002 (row 4 of both), and a site 0003
// without workplaces (row 5).
class EditControlsTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    testing::ProgramTest::SetUp();
    make_data_set();
    testing::TestOperator inactive;
    inactive.code = "8";
    inactive.name = "ОПЕРАТОР 8"_cp;
    inactive.key = "8Q8";
    inactive.active = "0";
    add_operators({cashier_, inactive});
    change_store([] {
      append_row(data::workplaces::kFile, {{"0002", "0002", "", "", "0"}});
      append_row(data::trading_sites::kFile, {{"0002", "ОБЕКТ 2"_cp, "", "1"}, {"0003", "ОБЕКТ 3"_cp, "", "1"}});
    });
    start();
    ASSERT_EQ(data::LastErrorCode, 0);
    // The window as the first idle moment opens it.
    form().Show();
    bool done = true;
    ui::Application.OnIdle(done);
  }

  void TearDown() override {
    admin::RecordEditor = admin::EditFileLine;
    admin::SeparatorChangedFlag = 0;
    testing::ProgramTest::TearDown();
  }

  void log_in(const std::string& key) {
    mainwindow::EndOperatorSession();
    mainwindow::OperatorLogin(key);
    ASSERT_NE(CurrentDocument.OperatorCode, 0);
    form().ShowPanel->Visible = true;
  }

  // The table in the browser with the cursor on its cell, the controls
  // prepared for it.
  static void show(const std::string& table, int32_t row, int32_t col) {
    data::BrowserTableName = table;
    mainwindow::BrowserViewId = 0;
    GridViewState = {};
    GridViewState.OnVDisk = data::VDiskContains(table);
    mainwindow::ResetViewKind(table);
    GridViewState.CurrentRow = row;
    GridViewState.CurrentColumn = col;
    GridViewState.TopRow = GridViewState.LeftColumn = 1;
    admin::UpdateBrowserButtons();
  }

  // The record of the settings table whose key (column 1) is key.
  static int32_t settings_row(const std::string& key) {
    int32_t row = 0;
    std::string value;
    data::VDiskLookup(key, data::general_settings::kFile, data::general_settings::kName, data::general_settings::kValue,
                      row, value);
    return row;
  }

  static std::string cell(const std::string& table, int32_t row, int32_t col) {
    if (data::VDiskContains(table)) return store_cell(table, row, col);
    std::string text;
    data::GetTableCell(table, row, col, text);
    return data::TrimStr(text);
  }

  // The editor writes text into the cursor's cell (mode 1) or appends a record
  // whose first cell is text (mode 2), in the table's file or in the store.
  struct EditorCall {
    int32_t kind = 0, mode = 0, input_state = -1, permission = -1;
  };
  void install_editor(EditorWrites writes, const std::string& text, int32_t changed = 1) {
    last_call_ = {};
    admin::RecordEditor = [this, writes, text, changed](std::string& out, int32_t kind, int32_t mode, int32_t& ch) {
      out.clear();
      last_call_ = {kind, mode, mainwindow::InputState, admin::LineEditorExternalCall};
      const std::string& name = data::BrowserTableName;
      const int32_t row = GridViewState.CurrentRow;
      const int32_t col = GridViewState.CurrentColumn;
      // A disk table and a table of the store take the same calls.
      auto write = [&](auto& t) {
        if (mode == 1) {
          t.SetCell(row, col, text);
          return;
        }
        t.FillBuffer(' ');
        t.PutCell(1, text);
        t.WriteRecord(t.LastRecord + 1);
      };
      if (writes == EditorWrites::kFile && data::PushTable(name)) {
        write(*data::CurrentTable());
        data::PopTable();
      } else if (writes == EditorWrites::kStore && data::VDiskOpenTable(name)) {
        write(*data::CurrentVTable);
        data::VDiskPopCurrent();
      }
      ch = writes == EditorWrites::kNothing ? 0 : changed;
      return true;
    };
  }

  static int32_t last_record(const std::string& table) {
    if (!data::VDiskContains(table)) return static_cast<int32_t>(disk_rows(table).size()) + 2;
    data::VDiskOpenTable(table);
    const int32_t last = data::CurrentVTable->LastRecord;
    data::VDiskPopCurrent();
    return last;
  }

  static std::string last_event() {
    const auto events = logged_events();
    return events.empty() ? "" : events.back();
  }

  testing::TestOperator cashier_;
  EditorCall last_call_;
};

// Every row whose switching off would lock the system out keeps the box
// disabled, for the administrator and the auditor alike; the others enable it.
TEST_F(EditControlsTest, LockedOutRowsDisableTheBox) {
  struct Case {
    const char* who;
    std::string table;
    int32_t row;
    bool enabled;
  };
  const std::string admin = data::InitialAdminKey(), auditor = data::InitialAuditorKey();
  const Case cases[] = {
      {"own operator", data::operators::kFile, 4, false},
      {"a cashier", data::operators::kFile, 5, true},
      {"own key", data::cash_operators::kFile, 4, false},
      {"a cashier's key", data::cash_operators::kFile, 5, true},
      {"role 2 (own)", data::roles::kFile, 4, false},
      {"role 1", data::roles::kFile, 3, true},
      {"role 3", data::roles::kFile, 5, true},
      {"this workplace", data::workplaces::kFile, 3, false},
      {"another workplace", data::workplaces::kFile, 4, true},
      {"site of an active first workplace", data::trading_sites::kFile, 3, false},
      {"site of an inactive workplace", data::trading_sites::kFile, 4, true},
      {"site without workplaces", data::trading_sites::kFile, 5, true},
      {"event codes", data::events::kFile, 3, false},
  };
  const Case auditor_cases[] = {
      {"auditor: own operator", data::operators::kFile, 3, false},
      {"auditor: own role 3", data::roles::kFile, 5, false},
      {"auditor: role 2", data::roles::kFile, 4, false},
      {"auditor: role 1", data::roles::kFile, 3, true},
      {"auditor: own key", data::cash_operators::kFile, 3, false},
  };
  auto check = [&](const Case& c) {
    SCOPED_TRACE(c.who);
    show(c.table, c.row, 1);
    const ui::CheckBox& box = *form().CheckBoxActive;
    EXPECT_TRUE(box.Visible);
    EXPECT_EQ(box.Tag, GridViewState.ViewKind);
    EXPECT_EQ(box.Enabled, c.enabled);
  };
  log_in(admin);
  for (const Case& c : cases) check(c);
  log_in(auditor);
  for (const Case& c : auditor_cases) check(c);

  // This workplace's site stays locked whatever its first workplace.
  log_in(admin);
  data::SiteCode = "0002";
  show(data::trading_sites::kFile, 4, data::trading_sites::kCode);
  EXPECT_FALSE(form().CheckBoxActive->Enabled);

  // The only workplace stays locked even when it is not this one.
  data::WorkplaceCode = "0009";
  show(data::workplaces::kFile, 4, data::workplaces::kCode);
  EXPECT_TRUE(form().CheckBoxActive->Enabled);
  ASSERT_TRUE(data::VDiskOpenTable(data::workplaces::kFile));
  data::CurrentVTable->TruncateAt(4);
  data::VDiskPopCurrent();
  show(data::workplaces::kFile, 3, data::workplaces::kCode);
  EXPECT_FALSE(form().CheckBoxActive->Enabled);
}

// Where each control shows, with its caption, state and place; nothing at all
// over a register view.
TEST_F(EditControlsTest, ControlsFollowTheKindTheCellAndTheRow) {
  struct Case {
    const char* what;
    std::string table;
    int32_t row, col, passwords;
    bool box, modi, modi_enabled, add;
  };
  const Case cases[] = {
      {"payment maximum", data::payment_kinds::kFile, 3, data::payment_kinds::kMaximum, 0, true, true, true, false},
      {"payment name", data::payment_kinds::kFile, 3, data::payment_kinds::kCode, 0, true, false, false, false},
      {"payment after row 13", data::payment_kinds::kFile, 14, data::payment_kinds::kMaximum, 0, true, false, false,
       false},
      {"cashier's device code", data::operators::kFile, 5, data::operators::kDeviceCode, 0, true, true, true, true},
      {"device password, not allowed", data::operators::kFile, 5, data::operators::kDevicePassword, 0, true, false,
       false, true},
      {"device password, allowed", data::operators::kFile, 5, data::operators::kDevicePassword, 1, true, true, true,
       true},
      {"administrator's row", data::operators::kFile, 4, data::operators::kDeviceCode, 1, true, false, false, true},
      {"inactive cashier", data::operators::kFile, 6, data::operators::kDeviceCode, 0, true, true, false, true},
      {"event codes", data::events::kFile, 3, data::events::kName, 0, true, false, false, false},
      {"workplace", data::workplaces::kFile, 4, data::workplaces::kDeviceSerial, 0, true, false, false, true},
      {"table status", data::table_status::kFile, 3, data::table_status::kScrambled, 0, false, false, false, false},
      {"setting value", data::general_settings::kFile, 3, data::general_settings::kValue, 0, false, true, true, false},
      {"setting date", data::general_settings::kFile, 3, data::general_settings::kStarted, 0, false, false, false,
       false},
      {"entry key", data::cash_operators::kFile, 5, data::cash_operators::kKeyHash, 0, true, true, true, true},
      {"client's barcode", data::clients::kFile, 3, data::clients::kBarcode, 0, true, true, true, true},
      {"client's flag", data::clients::kFile, 3, data::clients::kActive, 0, true, false, false, true},
  };
  log_in(data::InitialAdminKey());
  const ui::CheckBox& box = *form().CheckBoxActive;
  const ui::SpeedButton& modi = *form().ModiBtn;
  const ui::SpeedButton& add = *form().AddBtn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data::DevicePasswordsAllowed = c.passwords;
    show(c.table, c.row, c.col);
    ASSERT_NE(GridViewState.ViewKind, 0);
    EXPECT_EQ(box.Visible, c.box);
    EXPECT_EQ(modi.Visible, c.modi);
    if (c.modi) {
      EXPECT_EQ(modi.Enabled, c.modi_enabled);
    }
    EXPECT_EQ(add.Visible, c.add);
    if (c.box) {
      EXPECT_EQ(box.Caption, "Активен"_cp);
    }
    if (c.modi) {
      EXPECT_EQ(modi.Caption, "Промени"_cp);
    }
    if (c.add) {
      EXPECT_EQ(add.Caption, "Добави нов запис"_cp);
    }
    if (c.modi) {
      EXPECT_EQ(modi.Tag, GridViewState.ViewKind);
    }
    EXPECT_EQ(modi.Left, box.Right() + data::ScaleSize(5));
    EXPECT_EQ(add.Left, modi.Right() + data::ScaleSize(5));
    EXPECT_EQ(modi.Top, box.Top);
  }
  // The box shows the row's flag, bold when it is on.
  show(data::operators::kFile, 5, data::operators::kCode);
  EXPECT_TRUE(box.Checked());
  EXPECT_TRUE(box.Font.Bold);
  show(data::operators::kFile, 6, data::operators::kCode);
  EXPECT_FALSE(box.Checked());
  EXPECT_FALSE(box.Font.Bold);

  show(data::operators::kFile, 5, data::operators::kDeviceCode);
  mainwindow::BrowserViewId = 1;
  admin::UpdateBrowserButtons();
  EXPECT_FALSE(box.Visible);
  EXPECT_FALSE(modi.Visible);
  EXPECT_FALSE(add.Visible);
}

// The administrator switches a row off and on again, in the store and on disk:
// the flag, the date and the event follow the box.
TEST_F(EditControlsTest, TheBoxSwitchesTheRowsFlag) {
  struct Case {
    std::string table;
    int32_t row, active, on_date, off_date;
  };
  const Case cases[] = {
      {data::operators::kFile, 5, data::operators::kActive, data::operators::kChanged, data::operators::kDeactivated},
      {data::cash_operators::kFile, 5, data::cash_operators::kActive, data::cash_operators::kActivated,
       data::cash_operators::kDeactivated},
      {data::clients::kFile, 3, data::clients::kActive, data::clients::kDate2, data::clients::kDate3}};
  log_in(data::InitialAdminKey());
  ui::CheckBox& box = *form().CheckBoxActive;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    show(c.table, c.row, 1);
    EXPECT_EQ(box.Font.Color, platform::ui::clBlack);
    ASSERT_TRUE(box.Checked());
    headless::click(box);
    EXPECT_EQ(cell(c.table, c.row, c.active), "0");
    EXPECT_EQ(cell(c.table, c.row, c.off_date), today());
    EXPECT_EQ(last_event(), "32");
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(GridViewState.CurrentRow, c.row);
    headless::click(box);
    EXPECT_EQ(cell(c.table, c.row, c.active), "1");
    EXPECT_EQ(cell(c.table, c.row, c.on_date), today());
    EXPECT_EQ(last_event(), "31");
    EXPECT_TRUE(box.Font.Bold);
  }
  // A box that already matches its row changes nothing.
  const size_t events = logged_events().size();
  box.SetChecked(true);
  EXPECT_EQ(logged_events().size(), events);
}

// The auditor sees the controls in dark red; the box goes back and neither
// button writes, with the refusal (the separator line only after a cell edit
// that chose a new separator).
TEST_F(EditControlsTest, TheAuditorCanChangeNothing) {
  log_in(data::InitialAuditorKey());
  show(data::operators::kFile, 5, data::operators::kDeviceCode);
  for (const ui::Control* c : {static_cast<ui::Control*>(form().CheckBoxActive),
                               static_cast<ui::Control*>(form().ModiBtn), static_cast<ui::Control*>(form().AddBtn)})
    EXPECT_EQ(c->Font.Color, admin::kNoEditColor);
  const size_t events = logged_events().size();

  headless::expect_message("Тази роля /одитор/ не може да променя таблиците"_cp);
  headless::click(*form().CheckBoxActive);
  headless::verify_script_done();
  EXPECT_TRUE(form().CheckBoxActive->Checked());
  EXPECT_EQ(cell(data::operators::kFile, 5, data::operators::kActive), "1");

  admin::SeparatorChangedFlag = 1;  // as the editor leaves it after a new separator
  for (ui::SpeedButton* button : {form().ModiBtn, form().AddBtn}) {
    SCOPED_TRACE(button == form().AddBtn ? "add" : "change");
    install_editor(EditorWrites::kNothing, "");
    headless::clear_shown_dialogs();
    headless::expect_message(kRoleRefusal);
    headless::click(*button);
    headless::verify_script_done();
    EXPECT_EQ(last_call_.permission, 0);
    const std::string shown = headless::shown_messages().back();
    EXPECT_EQ(shown.find(kSeparatorLine) != std::string::npos, button == form().ModiBtn);
  }
  EXPECT_EQ(cell(data::operators::kFile, 5, data::operators::kChanged), "");
  EXPECT_EQ(logged_events().size(), events);
}

// A cell edit by the administrator: the editor runs with the write permission
// in the kind's input state on the table's file (or on the store); the change
// is kept, stamped with today's date and logged, and the settings and the
// operators are loaded again. A file made only for the edit is gone afterwards.
TEST_F(EditControlsTest, AChangedCellIsStampedLoggedAndReloaded) {
  log_in(data::InitialAdminKey());
  const int32_t passwords = settings_row("Разрешени пароли във ФУ"_cp);
  ASSERT_GT(passwords, 0);
  struct Case {
    const char* what;
    std::string table;
    int32_t row, col;
    EditorWrites writes;
    std::string text;
    int32_t date_col, input_state;
  };
  const Case cases[] = {
      {"device password", data::operators::kFile, 5, data::operators::kDevicePassword, EditorWrites::kFile, "4321",
       data::operators::kChanged, 0},
      {"printer setting", data::device_settings::kFile, 3, data::device_settings::kValue, EditorWrites::kFile, "COM7",
       data::device_settings::kChanged, 31},
      {"client on disk", data::clients::kFile, 3, data::clients::kBarcode, EditorWrites::kFile, "BC1",
       data::clients::kDate2, 0},
      {"setting in the file", data::general_settings::kFile, passwords, data::general_settings::kValue,
       EditorWrites::kFile, "1", data::general_settings::kChanged, 0},
      {"setting in the store", data::general_settings::kFile, passwords, data::general_settings::kValue,
       EditorWrites::kStore, "0", data::general_settings::kChanged, 0},
  };
  data::DevicePasswordsAllowed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    show(c.table, c.row, c.col);
    ASSERT_TRUE(form().ModiBtn->Visible && form().ModiBtn->Enabled);
    const int32_t state = mainwindow::InputState;
    install_editor(c.writes, c.text);
    headless::click(*form().ModiBtn);
    EXPECT_EQ(last_call_.kind, GridViewState.ViewKind);
    EXPECT_EQ(last_call_.mode, 1);
    EXPECT_EQ(last_call_.permission, 1);
    EXPECT_EQ(last_call_.input_state, c.input_state);
    EXPECT_EQ(mainwindow::InputState, state);
    EXPECT_EQ(cell(c.table, c.row, c.col), c.text);
    EXPECT_EQ(cell(c.table, c.row, c.date_col), today());
    EXPECT_EQ(last_event(), "33");
    EXPECT_EQ(GridViewState.CurrentRow, c.row);
    EXPECT_EQ(GridViewState.CurrentColumn, c.col);
    if (c.table != data::clients::kFile) {
      EXPECT_FALSE(platform::file_exists(c.table));
      EXPECT_FALSE(platform::file_exists(data::FormatFileName(c.table)));
    }
    if (c.table == data::general_settings::kFile) {
      EXPECT_EQ(data::DevicePasswordsAllowed, std::stoi(c.text));
    }
  }
  // The operators were loaded again: the cashier's slot has the new password.
  const int32_t slot = mainwindow::FindOperatorIndex(7);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(data::OperatorSessions[static_cast<size_t>(slot)].DevicePassword, "4321");

  // An edit the editor reports as no change is neither stamped nor logged.
  show(data::operators::kFile, 5, data::operators::kDeviceCode);
  const size_t events = logged_events().size();
  install_editor(EditorWrites::kNothing, "");
  headless::click(*form().ModiBtn);
  EXPECT_EQ(logged_events().size(), events);
}

TEST_F(EditControlsTest, EnterOnACellEditsItAsTheChangeButtonDoes) {
  log_in(data::InitialAdminKey());
  data::DevicePasswordsAllowed = 1;
  show(data::operators::kFile, 5, data::operators::kDevicePassword);
  ASSERT_TRUE(form().ModiBtn->Visible && form().ModiBtn->Enabled);
  install_editor(EditorWrites::kFile, "4321");
  headless::press_key(form(), ui::VK_RETURN);
  EXPECT_EQ(last_call_.kind, GridViewState.ViewKind);
  EXPECT_EQ(cell(data::operators::kFile, 5, data::operators::kDevicePassword), "4321");
}

// A new record: the editor runs in record mode in the kind's input state; the
// cursor goes to the new last record and "34" is logged.
TEST_F(EditControlsTest, AnAddedRecordTakesTheCursor) {
  log_in(data::InitialAdminKey());
  struct Case {
    std::string table;
    int32_t input_state;
    EditorWrites writes;
  };
  const Case cases[] = {{data::operators::kFile, 26, EditorWrites::kFile},
                        {data::workplaces::kFile, 28, EditorWrites::kStore},
                        {data::clients::kFile, 32, EditorWrites::kFile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    show(c.table, 3, 1);
    const int32_t last = last_record(c.table);
    install_editor(c.writes, "77");
    headless::click(*form().AddBtn);
    EXPECT_EQ(last_call_.mode, 2);
    EXPECT_EQ(last_call_.input_state, c.input_state);
    EXPECT_EQ(GridViewState.CurrentRow, last + 1);
    EXPECT_EQ(cell(c.table, last + 1, 1), "77");
    EXPECT_EQ(last_event(), "34");
  }
}

// The entry-key table is on disk only while the editor is open, owner-only,
// and gone afterwards: after a change, after a stale copy was found there, and
// when the edit ends in a fatal error.
TEST_F(EditControlsTest, TheEntryKeyTableNeverStaysOnDisk) {
  log_in(data::InitialAdminKey());
  const std::string keys = data::cash_operators::kFile;
  const std::string format = data::FormatFileName(keys);
  auto gone = [&] { return !platform::file_exists(keys) && !platform::file_exists(format); };
  const std::string hash = data::HashEntryKey("424242");

  show(keys, 5, 3);
  install_editor(EditorWrites::kFile, hash);
  auto editor = admin::RecordEditor;
  bool private_file = false;
  admin::RecordEditor = [&](std::string& text, int32_t kind, int32_t mode, int32_t& changed) {
    struct stat st {};
    private_file = ::stat(platform::to_system_path(keys).c_str(), &st) == 0 && (st.st_mode & 0777) == 0600;
    return editor(text, kind, mode, changed);
  };
  headless::click(*form().ModiBtn);
  EXPECT_TRUE(private_file);
  EXPECT_EQ(store_cell(keys, 5, 3), hash);
  EXPECT_EQ(last_event(), "33");
  EXPECT_TRUE(gone());

  // A copy left by an earlier run is not taken for the table and goes too.
  ASSERT_TRUE(platform::write_file_atomic(keys, "stale"));
  install_editor(EditorWrites::kFile, data::HashEntryKey("515151"));
  headless::click(*form().ModiBtn);
  EXPECT_EQ(store_cell(keys, 5, 3), data::HashEntryKey("515151"));
  EXPECT_TRUE(gone());

  admin::RecordEditor = [](std::string&, int32_t, int32_t, int32_t&) -> bool {
    data::FatalError(data::kErrWriteFile, "X");
    return false;
  };
  headless::expect_message("Write File error");
  EXPECT_THROW(headless::click(*form().ModiBtn), platform::ProcessExit);
  EXPECT_TRUE(gone());
  data::LastErrorCode = 0;
  data::TerminateFlag = false;
}

}  // namespace
}  // namespace orvel
