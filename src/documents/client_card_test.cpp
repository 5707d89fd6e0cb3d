/*
 * Drives the client card dialog through scripted key presses and clicks and checks what reaches
 * the screen, CurrentClient and the clients table. The fixture rebuilds the same three clients and
 * two payment kinds for each test. Tests put their steps into actions that run while the card is
 * shown, and check the stored rows and the accepted client after it returns. CurrentClient,
 * AllowNewClient, InputState and BeepCount are globals, so tests and loop cases reset them or
 * compare against a value read beforehand.
 */
#include "documents/client_card.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/client_record.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/startup.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::documents {
namespace {

namespace clients = data::clients;

namespace headless = platform::ui::headless;
using data::ClientRec;
using data::CurrentClient;
using Action = std::function<void(TClientDlg&)>;

// Calls GetDateTimeStrs with the format 0 and drops the time, giving the text that a new client's
// first date cell is compared with.
std::string today() {
  std::string date, time;
  data::GetDateTimeStrs(0, date, time);
  return date;
}

class ClientCardTest : public data::testing::TempDirTest {
 protected:
  // The base fixture goes first, then the table store and the registries, and then the tables that
  // are built on them. The helpers run under ASSERT_NO_FATAL_FAILURE because a fatal failure
  // inside a helper returns from the helper alone, and SetUp would go on with a table missing.
  void SetUp() override {
    data::testing::TempDirTest::SetUp();
    data::VDiskInit();
    data::CreateDefinitionRegistries();
    data::InitTableKinds();
    // Set here for each test because one test turns it off, and the global would otherwise stay
    // off for the tests after it.
    data::AllowNewClient = 1;
    ASSERT_NO_FATAL_FAILURE(data::testing::make_vtable(data::payment_kinds::kFile, "12,5,10,2,10,10,10",
                                                       "плащане,код,макс.,а."_cp,
                                                       {{"БРОЙ"_cp, "P", "5000", "1"}, {"КАРТА"_cp, "D", "300", "1"}}));
    // Clients 55 .. 57; 57 is no longer active.
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
        clients::kFile, "7,25,11,13,10,15,28,25,25,25,6,14,2,10,10,10",
        "код,клиент,д.номер,булстат,ЕГН,град,адрес,МОЛ,получател,телефон,ВИД,баркод,а.,д1,д2,д3"_cp,
        {{"55", "ФИРМА ООД"_cp, "BG121212121", "121212121", "", "ВАРНА"_cp, "УЛ. ПЪРВА 1"_cp, "ИВАНОВ"_cp, "ПЕТРОВ"_cp,
          "052111", "1", "4006381333931", "1", "01.01.2024"},
         {"56", "ИВАН ИВАНОВ"_cp, "", "", "7501010010", "", "", "", "", "", "", "", "1", "02.01.2024"},
         {"57", "СТАРА ФИРМА"_cp, "", "131313131", "", "", "", "", "", "", "", "", "0", "03.01.2024"}}));
    // A starting value that differs from the 12 expected while the list is open, so a test can see
    // that closing the card brings it back.
    mainwindow::InputState = 3;
  }
  // Undoes SetUp in reverse: the store is closed before the base fixture is torn down.
  void TearDown() override {
    data::VDiskDone();
    data::testing::TempDirTest::TearDown();
  }

  // The card over CurrentClient, answered by the actions in turn (each one an
  // answer to the card still shown).
  static bool run_card(std::vector<Action> actions) {
    // The answers are queued before the dialog runs, since ClientDialogExecute does not return
    // until the card is closed. Each handler holds its own copy of the action. The cast to a
    // reference throws if another kind of form turns up.
    for (Action& a : actions)
      headless::expect_form("TClientDlg", [a](ui::Form& form) { a(dynamic_cast<TClientDlg&>(form)); });
    const bool accepted = ClientDialogExecute();
    headless::verify_script_done();
    return accepted;
  }

  // Rows are counted from the top of the file, titles included: client 55, the first one, is in
  // row 3.
  static std::string cell(int32_t row, int32_t col) {
    std::string text;
    data::GetTableCell(clients::kFile, row, col, text);
    return text;
  }
  // Opens the table anew at each call, so the count comes from the file and not from an object
  // opened before the card wrote. EXPECT is used because gtest's ASSERT macros cannot stand in a
  // function that returns a value.
  static int32_t last_record() {
    data::BaseFObj t;
    EXPECT_TRUE(t.Open(clients::kFile));
    return t.LastRecord;
  }
  // Replaces the whole text in one change, so an empty string clears the field. Where the handling
  // of a single key matters, type_text is used instead.
  static void type(ui::Edit& field, const std::string& text) { field.user_changed_text(text); }
  // Closes the card when the list is hidden; with the list open, the same key closes the list and
  // the card stays.
  static void close_card(TClientDlg& f) { headless::press_key(f, ui::VK_ESCAPE); }
};

// Each identifier is checked as it is typed: its mark turns green when valid.
TEST_F(ClientCardTest, MarksEachIdentifierValidWhileItIsTyped) {
  // Pointers to members let the table name a field and its mark before a form exists; they are
  // applied to the live card inside the action.
  struct Case {
    const char* what;
    ui::Edit* TClientDlg::*field;
    ui::Shape* TClientDlg::*mark;
    std::string text;
    bool valid;
  };
  // The cases share one card and run in order, so a wrong value after a valid one also proves that
  // the green mark is taken back. Worked check digits: for 12121212 the sum weighted 1 to 8 is 56,
  // and 56 mod 11 is 1; for 750101001 the weighted sum is 54, whose remainder 10 counts as 0; for
  // 400638133393 it is 20 + 3 * 23 = 89, so 1 completes 90.
  const std::vector<Case> cases = {
      {"nine-digit ЕИК", &TClientDlg::LE_Bulstat, &TClientDlg::ValidShape1, "121212121", true},
      {"ЕИК with a wrong check digit", &TClientDlg::LE_Bulstat, &TClientDlg::ValidShape1, "121212122", false},
      {"no ЕИК", &TClientDlg::LE_Bulstat, &TClientDlg::ValidShape1, "", false},
      {"VAT number BG and the ЕИК", &TClientDlg::LE_NDR, &TClientDlg::ValidShape2, "bg121212121", true},
      {"VAT number of nine digits", &TClientDlg::LE_NDR, &TClientDlg::ValidShape2, "121212121", true},
      {"VAT number of ten digits", &TClientDlg::LE_NDR, &TClientDlg::ValidShape2, "1212121210", false},
      {"ЕГН", &TClientDlg::LE_EGN, &TClientDlg::ValidShape3, "7501010010", true},
      {"ЕГН with a wrong check digit", &TClientDlg::LE_EGN, &TClientDlg::ValidShape3, "7501010011", false},
      {"barcode of 12 digits", &TClientDlg::LE_CardBCode, &TClientDlg::ValidShape4, "400638133393", false},
      {"EAN-13", &TClientDlg::LE_CardBCode, &TClientDlg::ValidShape4, "4006381333931", true},
      {"EAN-13 with a wrong check digit", &TClientDlg::LE_CardBCode, &TClientDlg::ValidShape4, "4006381333932",
       false},
      {"a name", &TClientDlg::LE_Name, &TClientDlg::NameShape, "Х", true},
  };
  run_card({[&](TClientDlg& f) {
    EXPECT_EQ(f.Caption, "Клиенти"_cp);
    EXPECT_TRUE(f.LE_Name->Focused());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      type(*(f.*c.field), c.text);
      EXPECT_EQ((f.*c.mark)->Brush.Color, c.valid ? kValidMarkColor : ShapeDefaultColor);
    }
    // Marks only: a client with an invalid identifier can still be saved.
    type(*f.LE_Code, "70");
    type(*f.LE_EGN, "123");
    EXPECT_EQ(f.ValidShape3->Brush.Color, ShapeDefaultColor);
    EXPECT_TRUE(f.SaveBtn->Enabled);
    // A typed change that is not yet saved keeps OK disabled, even though Save is open.
    EXPECT_FALSE(f.OkBtn->Enabled);
    close_card(f);
  }});
}

TEST_F(ClientCardTest, FindsAClientByAnyOfItsIdentifiers) {
  struct Case {
    const char* what;
    ui::Edit* TClientDlg::*field;
    std::string text;
    std::string code;  // the client found; "" when the list opens instead
  };
  // The hits cover a match regardless of letter case and an inactive client, 57. The last case
  // types a column title, which must not be found as if it were a client.
  const std::vector<Case> cases = {
      {"name in small letters", &TClientDlg::LE_Name, "иван иванов"_cp, "56"},
      {"code", &TClientDlg::LE_Code, "55", "55"},
      {"ЕГН", &TClientDlg::LE_EGN, "7501010010", "56"},
      {"ЕИК", &TClientDlg::LE_Bulstat, "131313131", "57"},
      {"card barcode", &TClientDlg::LE_CardBCode, "4006381333931", "55"},
      {"unknown ЕГН", &TClientDlg::LE_EGN, "8001010000", ""},
      {"a title of the table", &TClientDlg::LE_Name, "клиент"_cp, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentClient = ClientRec{};
    // The counter runs on across cases, so a miss is measured as one beep more than this value.
    const int32_t beeps = mainwindow::BeepCount;
    run_card({[&](TClientDlg& f) {
      type(*(f.*c.field), c.text);
      headless::press_key(f, ui::VK_F3);
      if (c.code.empty()) {
        EXPECT_EQ(mainwindow::BeepCount, beeps + 1);
        EXPECT_TRUE(f.cBox->Visible);
        EXPECT_TRUE(f.cBox->Focused());
        EXPECT_TRUE(f.HideCBBtn->Visible);
        EXPECT_EQ(f.HideCBBtn->Left, f.CancelBtn->Right() + 10);
        EXPECT_EQ(mainwindow::InputState, 12);
        // Esc in the list closes the list only.
        headless::press_key(f, ui::VK_ESCAPE);
        EXPECT_FALSE(f.cBox->Visible);
        EXPECT_TRUE(f.Visible);
        // The focus goes to this field whichever field the search began in: the two misses start
        // from the ЕГН and the name.
        EXPECT_TRUE(f.LE_Bulstat->Focused());
      } else {
        EXPECT_EQ(f.LE_Code->Text(), c.code);
        EXPECT_EQ(f.HeadLabel->Caption, "Данни за клиент ("_cp + c.code + ")");
        EXPECT_TRUE(f.LE_Code->ReadOnly);
        EXPECT_FALSE(f.cBox->Visible);
      }
      close_card(f);
    }});
    EXPECT_TRUE(CurrentClient.Code.empty());  // a cancelled card leaves the client
  }
  EXPECT_EQ(mainwindow::InputState, 3);
}

// The list shows the clients only; Enter takes the chosen row by its code.
TEST_F(ClientCardTest, TheListShowsTheClientsAndEnterTakesTheChosenOne) {
  // A second client of the same name, further down.
  {
    // The block ends the life of this table object before the card opens the same file.
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(clients::kFile));
    ASSERT_NO_FATAL_FAILURE(data::testing::append_rows(
        t, {{"60", "ИВАН ИВАНОВ"_cp, "", "", "8001010000", "", "", "", "", "", "", "", "1", "04.01.2024"}}));
  }
  // Set before the card opens, to show that choosing a client keeps the payment kind and that its
  // letter D is looked up in the payment kinds table.
  CurrentClient.PaymentKindName = "КАРТА"_cp;
  const bool accepted = run_card({[](TClientDlg& f) {
    headless::click(*f.AllBtn);
    ASSERT_TRUE(f.cBox->Visible);
    // Clients 55, 56 and 57 and the appended 60; the title rows are left out.
    ASSERT_EQ(f.cBox->Items.Count(), 4);
    headless::paint(*f.cBox);
    std::vector<std::pair<std::string, ui::TColor>> texts;
    // Seven characters is the width of the code column, so code 55 is drawn as its two digits and
    // five spaces. One text per list row is expected, which lets the index into texts stand for
    // the row.
    for (const auto& op : headless::drawn(*f.cBox))
      if (op.kind == headless::DrawOp::Kind::kTextOut) texts.emplace_back(op.text.substr(0, 7), op.font.Color);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], std::make_pair(std::string("55     "), ui::clBlack));
    EXPECT_EQ(texts[2], std::make_pair(std::string("57     "), ui::RGB(128, 0, 0)));  // inactive

    // The last row is 60, which has the same name as 56. A choice resolved by name could land on
    // 56, so the code and the ЕГН are both checked.
    headless::press_key(*f.cBox, ui::VK_END);
    headless::press_key(*f.cBox, ui::VK_RETURN);
    EXPECT_FALSE(f.cBox->Visible);
    // The Enter that takes a row must not also press OK on the card.
    EXPECT_TRUE(f.Visible);
    EXPECT_EQ(f.LE_Code->Text(), "60");
    EXPECT_EQ(f.LE_EGN->Text(), "8001010000");
    EXPECT_TRUE(f.OkBtn->Enabled);
    headless::click(*f.OkBtn);
  }});
  EXPECT_TRUE(accepted);
  EXPECT_EQ(CurrentClient.Code, "60");
  EXPECT_EQ(CurrentClient.EGN, "8001010000");
  EXPECT_EQ(CurrentClient.ClientRef, "N"_cp + "ИВАН ИВАНОВ"_cp);
  EXPECT_EQ(CurrentClient.PaymentKindName, "КАРТА"_cp);
  EXPECT_EQ(CurrentClient.PaymentCode, 'D');
}

TEST_F(ClientCardTest, OkOnAChosenRowShowsItAndASecondOkAcceptsIt) {
  struct Case {
    const char* what;
    int row;  // list item chosen
    bool accepted;
  };
  // The indexes follow the list order: 0 is client 55 and 2 is the inactive 57.
  for (const Case& c : {Case{"active client", 0, true}, Case{"inactive client", 2, false}}) {
    SCOPED_TRACE(c.what);
    CurrentClient = ClientRec{};
    std::vector<Action> actions = {[&](TClientDlg& f) {
      // Sent as a keystroke so that the field's key handling sees the slash and swallows it,
      // leaving the text empty.
      headless::type_text(*f.LE_Bulstat, "/");  // the slash opens the list
      ASSERT_TRUE(f.cBox->Visible);
      EXPECT_EQ(f.LE_Bulstat->Text(), "");
      f.cBox->ItemIndex = c.row;
      headless::click(*f.OkBtn);  // the list loses the focus: the row is chosen
      EXPECT_TRUE(f.Visible);
      EXPECT_FALSE(f.cBox->Visible);
      // An inactive client can be shown but not accepted: OK stays disabled, and the card is left
      // with Esc.
      EXPECT_EQ(f.OkBtn->Enabled, c.accepted);
      if (c.accepted)
        headless::click(*f.OkBtn);
      else
        close_card(f);
    }};
    EXPECT_EQ(run_card(actions), c.accepted);
    EXPECT_EQ(CurrentClient.Code, c.accepted ? "55" : "");
  }

  // OK on an empty card accepts the empty client.
  CurrentClient.Name = "ПРЕДИШЕН"_cp;
  EXPECT_TRUE(run_card({[](TClientDlg& f) {
    headless::click(*f.ClearBtn);
    headless::click(*f.OkBtn);
  }}));
  EXPECT_EQ(CurrentClient.Name, "");
  EXPECT_EQ(CurrentClient.ClientRef, "");
}

// A new client takes the next code and is written active with today's date;
// a client of the same code, or else of the same name, among the clients (not
// the titles) is not written twice.
TEST_F(ClientCardTest, CreatesANewClientOnceByCodeAndName) {
  struct Case {
    const char* what;
    std::string code;  // typed on the empty card; "" for the code "Създай нов" proposes
    std::string name;
    std::string existing;  // the code reported; "" when it is written
  };
  // Covers both ways to a code, proposed and typed. A duplicate name is found regardless of letter
  // case, and a typed code that is taken is reported even though the name is new.
  const std::vector<Case> cases = {
      {"a new name", "", "НОВА ФИРМА"_cp, ""},
      {"a name that is a title", "", "клиент"_cp, ""},
      {"the name of a client", "", "фирма оод"_cp, "55"},
      {"a new code typed", "58", "ДРУГА ФИРМА"_cp, ""},
      {"the code of a client typed", "56", "ДРУГА ФИРМА"_cp, "56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentClient = ClientRec{};
    const int32_t before = last_record();
    run_card({[&](TClientDlg& f) {
      if (c.code.empty()) {
        headless::click(*f.NewBtn);
        // One above the highest code in the table, 57, although that client is inactive.
        EXPECT_EQ(f.LE_Code->Text(), "58");
      } else {
        ASSERT_FALSE(f.LE_Code->ReadOnly);
        type(*f.LE_Code, c.code);
      }
      type(*f.LE_Name, c.name);
      type(*f.LE_Grad, "РУСЕ"_cp);
      ASSERT_TRUE(f.SaveBtn->Enabled);
      // Queued before the click, because the message is answered while the click is still being
      // handled.
      if (!c.existing.empty()) headless::expect_message("Има такъв - кода е "_cp + c.existing);
      headless::click(*f.SaveBtn);
      if (c.existing.empty()) {
        EXPECT_FALSE(f.SaveBtn->Enabled);
        EXPECT_TRUE(f.OkBtn->Enabled);
        EXPECT_TRUE(f.LE_Code->ReadOnly);
        // The list leaves out two title rows: with 5 records before, the save makes 6, and 6 - 2 =
        // 4 = before - 1.
        EXPECT_EQ(f.cBox->Items.Count(), before - 1);
      } else {
        // The code is cleared for another; the card is still a new client.
        EXPECT_EQ(f.LE_Code->Text(), "");
        EXPECT_FALSE(f.LE_Code->ReadOnly);
      }
      close_card(f);
    }});
    if (c.existing.empty()) {
      ASSERT_EQ(last_record(), before + 1);
      EXPECT_EQ(cell(before + 1, clients::kCode), "58");
      EXPECT_EQ(cell(before + 1, clients::kName), c.name);
      EXPECT_EQ(cell(before + 1, clients::kTown), "РУСЕ"_cp);
      EXPECT_EQ(cell(before + 1, clients::kActive), "1");
      EXPECT_EQ(cell(before + 1, clients::kDate1), today());
      // The next new client follows it.
      data::BaseFObj t;
      ASSERT_TRUE(t.Open(clients::kFile));
      // Drops the row just written, so the next case starts from the same records and is offered
      // 58 again.
      t.TruncateAt(before + 1);
    } else {
      EXPECT_EQ(last_record(), before);
    }
  }
}

// Saving refuses, and says why, an ЕИК or ЕГН holding anything but digits and
// a text longer than its column (which writing would cut); the card keeps what
// was typed and nothing is written.
TEST_F(ClientCardTest, SaveRefusesALetterInAnIdentifierAndATextItsColumnWouldCut) {
  struct Case {
    const char* what;
    ui::Edit* TClientDlg::*field;
    std::string text;
    const char* message;
  };
  // The limits are the column widths given in SetUp: 25 for the name, 11 for the VAT number and 6
  // for the type. The second and third cases have the usual length of nine and ten characters, so
  // only the letter can be the reason for refusal; the ЕГН one holds a small L in place of a
  // digit.
  const std::vector<Case> cases = {
      {"letters in the ЕИК", &TClientDlg::LE_Bulstat, "abc12345", "ЕИК трябва да е само цифри"},
      {"a letter among nine", &TClientDlg::LE_Bulstat, "1212A2121", "ЕИК трябва да е само цифри"},
      {"a letter in the ЕГН", &TClientDlg::LE_EGN, "75010l0010", "ЕГН трябва да е само цифри"},
      {"a name of 26", &TClientDlg::LE_Name, "ФИРМА С ИМЕ ОТ 26 СИМВОЛА!"_cp, "Име: до 25 символа"},
      {"a VAT number of 13", &TClientDlg::LE_NDR, "BG12121212100", "ДДС ИД: до 11 символа"},
      {"a client type of 8", &TClientDlg::LE_ClientType, "ТЪРГОВЕЦ"_cp, "Вид: до 6 символа"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentClient = ClientRec{};
    const int32_t before = last_record();
    run_card({[&](TClientDlg& f) {
      headless::click(*f.NewBtn);
      // A valid name leaves the field under test as the sole cause of refusal; the case for a long
      // name overwrites it.
      type(*f.LE_Name, "НОВА ФИРМА"_cp);
      type(*(f.*c.field), c.text);
      ASSERT_TRUE(f.SaveBtn->Enabled);
      // The messages are kept as plain UTF-8 literals in the table and are converted here to the
      // code page the card's texts use.
      headless::expect_message(platform::utf8_to_cp1251(c.message));
      headless::click(*f.SaveBtn);
      EXPECT_EQ((f.*c.field)->Text(), c.text);
      EXPECT_TRUE(f.SaveBtn->Enabled);
      close_card(f);
    }});
    EXPECT_EQ(last_record(), before);
  }
}

TEST_F(ClientCardTest, WithoutThePermissionNoClientIsCreated) {
  // Must precede the card, whose button is already disabled when the action first looks at it.
  data::AllowNewClient = 0;
  const int32_t before = last_record();
  const int32_t beeps = mainwindow::BeepCount;
  run_card({[](TClientDlg& f) {
    EXPECT_FALSE(f.NewBtn->Enabled);
    EXPECT_EQ(f.NewBtn->Caption, "Създай нов /забранен"_cp);
    EXPECT_EQ(f.NewBtn->Font.Color, ui::RGB(155, 0, 0));
    type(*f.LE_Code, "70");
    type(*f.LE_Name, "НОВА"_cp);
    headless::click(*f.SaveBtn);
    close_card(f);
  }});
  EXPECT_EQ(last_record(), before);
  // The refused save gives one beep and no message, and leaves the number of records unchanged.
  EXPECT_EQ(mainwindow::BeepCount, beeps + 1);
}

// A known client's change is saved into its row; until then OK waits.
TEST_F(ClientCardTest, SavesTheChangeOfAKnownClient) {
  // The key is longer than the code: the leading 1 is not part of it, and the row checked below is
  // that of client 55.
  ASSERT_TRUE(data::FindClient("155", CurrentClient));
  const bool accepted = run_card({[](TClientDlg& f) {
    EXPECT_TRUE(f.OkBtn->Enabled);
    EXPECT_FALSE(f.SaveBtn->Enabled);
    EXPECT_TRUE(f.LE_Name->ReadOnly);
    EXPECT_TRUE(f.CBActive->Checked());
    type(*f.LE_PHONE, "052999");
    // Save and OK take turns with this flag: an edit sets it, opening Save and closing OK, and a
    // successful save clears it again.
    EXPECT_EQ(CardChanged, 1);
    EXPECT_FALSE(f.OkBtn->Enabled);
    EXPECT_TRUE(f.SaveBtn->Enabled);
    headless::click(*f.SaveBtn);
    EXPECT_EQ(CardChanged, 0);
    EXPECT_TRUE(f.OkBtn->Enabled);
    headless::click(*f.OkBtn);
  }});
  EXPECT_TRUE(accepted);
  EXPECT_EQ(cell(3, clients::kPhone), "052999");
  // The name and the first date must survive the save; unlike a new client, a changed one is not
  // stamped with today's date.
  EXPECT_EQ(cell(3, clients::kName), "ФИРМА ООД"_cp);
  EXPECT_EQ(cell(3, clients::kDate1), "01.01.2024");
  EXPECT_EQ(CurrentClient.Phone, "052999");
}

}  // namespace
}  // namespace orvel::documents
