/*
 * Checks the operator slots and the life of a sale against a real in-memory table store.
 * DocumentTest starts the store for each test and can write an operator table, while
 * DocumentsPortTest adds hooks that log their calls, so both results and call order can be
 * compared. The tests work on the same globals as the program, such as CurrentDocument,
 * OperatorSessions and data::CurrentClient, and therefore set the fields they depend on before
 * acting.
 */
#include "mainwindow/document.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/client_record.h"
#include "data/schema.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "mainwindow/hooks.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace orvel::mainwindow {
namespace {

// Code fields are text, as in the table cells, so a row can hold a code that is not a number.
struct OperatorRow {
  std::string code, name, device_code, password, active;
};

class DocumentTest : public data::testing::TempDirTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before the store and torn down after it, so the store is open
    // only while the base fixture is in place.
    data::testing::TempDirTest::SetUp();
    data::VDiskInit();
  }
  void TearDown() override {
    data::VDiskDone();
    data::testing::TempDirTest::TearDown();
  }
  static void make_operators(const std::vector<OperatorRow>& rows) {
    // Nine widths, one for each of the nine titles passed to InitHeader below. Both lists have to
    // change together.
    data::VDiskCreateTableFromWidthStr(data::operators::kFile, "5,40,5,5,2,10,10,11,10");
    ASSERT_TRUE(data::VDiskOpenTable(data::operators::kFile));
    data::VTableObj& t = *data::CurrentVTable;
    t.InitHeader("код,име,п.код,п.пар,а.,дата акт.,дата пп,дата деакт.,роля"_cp, 1);
    for (const OperatorRow& r : rows) {
      // The record buffer is reused from row to row. Blanking it removes the previous row's text
      // and leaves the date and role cells, which are not put here, blank.
      t.FillBuffer(' ');
      t.PutCell(data::operators::kCode, r.code);
      t.PutCell(data::operators::kName, r.name);
      t.PutCell(data::operators::kDeviceCode, r.device_code);
      t.PutCell(data::operators::kDevicePassword, r.password);
      t.PutCell(data::operators::kActive, r.active);
      // Writing one past the last record appends, so the table keeps the order of the vector.
      ASSERT_TRUE(t.WriteRecord(t.LastRecord + 1));
    }
    // Balances the open above, otherwise the open-count check in the slot test would fail.
    data::VDiskPopCurrent();
  }
};

TEST_F(DocumentTest, ActiveOperatorsFillTheSlotsInTableOrder) {
  // Four rows with one inactive give three slots: 7 goes to slot 1, "x9" to slot 2 and 12 to slot
  // 3. The skipped row leaves no gap.
  make_operators({{"7", "Иван Петров"_cp, "3", "0007", "1"},
                  {"8", "Неактивен"_cp, "4", "0008", "0"},
                  {"x9", "Без номер"_cp, "5", "0009", "1"},
                  {"12", "Мария"_cp, "", "12", "1"}});
  LoadActiveOperators();
  ASSERT_EQ(OperatorCount, 3);
  const DocumentRec& ivan = OperatorSessions[1];
  EXPECT_EQ(ivan.OperatorCode, 7);
  EXPECT_EQ(ivan.OperatorName, "Иван Петров"_cp);
  EXPECT_EQ(ivan.DevicePassword, "0007");
  EXPECT_EQ(ivan.DeviceOperatorCode, 3);
  // The prefixes are prepared while the slot is loaded: operator code 7 becomes "007" after the
  // letter.
  EXPECT_EQ(ivan.WorkPrefixU, "U007");
  EXPECT_EQ(ivan.WorkPrefixN, "N007");
  EXPECT_EQ(ivan.WorkPrefixF, "F007");
  EXPECT_EQ(OperatorSessions[2].OperatorCode, 0);  // a code that is no number
  EXPECT_EQ(OperatorSessions[3].OperatorCode, 12);
  // An empty device code reads as 0.
  EXPECT_EQ(OperatorSessions[3].DeviceOperatorCode, 0);
  // Shows that loading left no table open.
  EXPECT_EQ(data::VDiskOpenCount(), 0);

  std::string name;
  OperatorNameByCode(" 12", name);
  EXPECT_EQ(name, "Мария"_cp);
  // name still holds the previous answer here, so the empty result proves that a failed lookup
  // clears it.
  OperatorNameByCode("8", name);  // inactive: no slot
  EXPECT_EQ(name, "");
  OperatorNameByCode("abc", name);
  EXPECT_EQ(name, "");
}

TEST_F(DocumentTest, AtMostThirtyOperatorsGetASlotAndTheLastOfEqualCodesIsFound) {
  std::vector<OperatorRow> rows;
  // The code is i % 29 + 1, so row 1 gets 2, row 29 gets 1, row 30 gets 2 again and row 31 gets 3.
  // Rows 31 and 32 are beyond the slot limit.
  for (int i = 1; i <= 32; ++i) rows.push_back({std::to_string(i % 29 + 1), "op" + std::to_string(i), "", "", "1"});
  make_operators(rows);
  LoadActiveOperators();
  EXPECT_EQ(OperatorCount, kMaxOperatorSlots);
  EXPECT_EQ(OperatorSessions[30].OperatorName, "op30");
  // Code 2 is in slots 1 and 30; code 3 in slot 2 and in the 31st active row,
  // which got no slot.
  EXPECT_EQ(FindOperatorIndex(2), 30);
  EXPECT_EQ(FindOperatorIndex(3), 2);
  EXPECT_EQ(FindOperatorIndex(1), 29);
  // The formula yields codes 1 to 29 only, so 30 has no match.
  EXPECT_EQ(FindOperatorIndex(30), 0);
}

TEST_F(DocumentTest, WithoutTheOperatorTableThereAreNoSlots) {
  // A count left from an earlier load has to be reset even when there is no table to read.
  OperatorCount = 5;
  LoadActiveOperators();
  EXPECT_EQ(OperatorCount, 0);
  // Code 0 would match an empty slot record, so this also shows that slots beyond the count are
  // not searched.
  EXPECT_EQ(FindOperatorIndex(0), 0);
}

TEST_F(DocumentTest, AParkedDocumentComesBackAtTheOperatorsNextLogIn) {
  make_operators({{"1", "Първи"_cp, "1", "", "1"}, {"2", "Втори"_cp, "2", "", "1"}});
  LoadActiveOperators();
  // ASSERT_TRUE returns from the lambda only, not from the test.
  auto log_in = [](int32_t code) { ASSERT_TRUE(RestoreDocument(code)); };
  // Parking comes before the wipe. In the other order the empty record, with operator code 0,
  // would be looked up and the sale lost.
  auto log_out = [] {
    ParkDocument();
    CurrentDocument = DocumentRec{};
  };

  log_in(1);
  CurrentDocument.LineCount = 1;
  CurrentDocument.Total = 2.5;
  CurrentDocument.DocType = "0";
  CurrentDocument.UNP = "DT000001-0001-0000001";
  log_out();
  EXPECT_EQ(CurrentDocument.OperatorCode, 0);

  log_in(2);
  EXPECT_EQ(CurrentDocument.OperatorName, "Втори"_cp);
  // The second operator starts from a slot of their own, untouched by the first one's sale.
  EXPECT_EQ(CurrentDocument.LineCount, 0);
  log_out();

  log_in(1);
  EXPECT_EQ(CurrentDocument.OperatorName, "Първи"_cp);
  EXPECT_EQ(CurrentDocument.LineCount, 1);
  EXPECT_EQ(CurrentDocument.Total, 2.5);
  EXPECT_EQ(CurrentDocument.UNP, "DT000001-0001-0000001");

  // No slot: nothing is parked and the current document stays.
  CurrentDocument.OperatorCode = 99;
  ParkDocument();
  EXPECT_FALSE(RestoreDocument(99));
  EXPECT_EQ(CurrentDocument.LineCount, 1);
  EXPECT_EQ(OperatorSessions[1].OperatorCode, 1);
  EXPECT_EQ(OperatorSessions[2].OperatorCode, 2);
}

TEST_F(DocumentTest, DocumentNumberKeysReadBackIntoPartAndGroup) {
  struct Case {
    std::string key;
    int32_t part, group, storno;
  } cases[] = {
      {"0012_3001*", 12, 3001, -1},
      {"0012_3001", 12, 3001, 0},
      {"ab_cd", 5, 6, 0},      // no integers: part and group stay
      {"0007_xy*", 7, 6, -1},  // only the part reads
  };
  for (const Case& c : cases) {
    // 5 and 6 are set again for each case, so a part that cannot be read shows up as one of these
    // values.
    CurrentDocument.PartNumber = 5;
    CurrentDocument.GroupCode = 6;
    ParseDocNumberPair(c.key);
    EXPECT_EQ(CurrentDocument.PartNumber, c.part) << c.key;
    EXPECT_EQ(CurrentDocument.GroupCode, c.group) << c.key;
    EXPECT_EQ(CurrentDocument.StornoDocNumber, c.storno) << c.key;
  }
}

TEST_F(DocumentTest, ResetDocTypeFollowsTheStornoNumber) {
  // The type is not empty, so the line text has to survive while the negative number still selects
  // "6".
  CurrentDocument.DocType = "1";
  CurrentDocument.StornoDocNumber = -1;
  CurrentDocument.DocLineText = "line";
  ResetDocType();
  EXPECT_EQ(CurrentDocument.DocType, "6");
  EXPECT_EQ(CurrentDocument.DocLineText, "line");

  // With an empty type, the line text left from above and the service kind are both cleared.
  CurrentDocument.DocType.clear();
  CurrentDocument.StornoDocNumber = 0;
  CurrentDocument.ServiceKind = 2;
  ResetDocType();
  EXPECT_EQ(CurrentDocument.DocType, "0");
  EXPECT_EQ(CurrentDocument.DocLineText, "");
  EXPECT_EQ(CurrentDocument.ServiceKind, 0);
}

// Records the calls the document routines make to the documents layer.
class DocumentsPortTest : public DocumentTest {
 protected:
  // The hooks for the UNP and the credit counter return fixed values and log nothing, so the
  // expected call lists below do not contain them.
  void SetUp() override {
    DocumentTest::SetUp();
    Documents.ClearA4DocumentRefHook = [this] { calls.push_back("a4"); };
    Documents.ReadDeviceDateTimeHook = [this](std::string& date, std::string& time) {
      calls.push_back("clock");
      date = "05.03.2024";
      time = "14:07:09";
    };
    Documents.NextDocumentUNPTextHook = [] { return std::string("DT123456-0001-0000124"); };
    Documents.ClearAllWorkRegistersHook = [this] { calls.push_back("work"); };
    Documents.ClearStornoSourceHook = [this] { calls.push_back("storno"); };
    // 4567 and 88 differ so that a number line reveals which counter it came from.
    device::DocNumber = 4567;
    Documents.SuptoNumberHook = [] { return 88; };
  }

  std::vector<std::string> calls;
};

TEST_F(DocumentsPortTest, ANewDocumentTakesTheDeviceClockTheNextNumberAndUnp) {
  CurrentDocument.DocNumber = 41;
  CurrentDocument.InvoiceNumberText = "Ф.0000000001"_cp;
  CurrentDocument.InvoiceDateText = "01.03.2024";
  CurrentDocument.OrigInvoiceText = "0000000001";
  StartNewDocument();
  // The work registers are cleared last, after the clock has been read.
  EXPECT_EQ(calls, (std::vector<std::string>{"a4", "clock", "work"}));
  EXPECT_EQ(CurrentDocument.DocDate, "05.03.2024");
  EXPECT_EQ(CurrentDocument.DocTime, "14:07:09");
  EXPECT_EQ(CurrentDocument.DocNumber, 42);
  EXPECT_EQ(CurrentDocument.UNP, "DT123456-0001-0000124");
  EXPECT_EQ(CurrentDocument.InvoiceNumberText, "");
  EXPECT_EQ(CurrentDocument.InvoiceDateText, "");
  EXPECT_EQ(CurrentDocument.OrigInvoiceText, "");
}

TEST_F(DocumentsPortTest, AResetKeepsTheOperatorAndNumbersAndClearsTheSale) {
  // A reference to the global itself, so the checks after the reset see the changed record.
  DocumentRec& d = CurrentDocument;
  d.OperatorCode = 7;
  d.OperatorName = "Иван"_cp;
  d.DocNumber = 42;
  d.UNP = "DT123456-0001-0000124";
  d.DocDate = "05.03.2024";
  d.LineCount = 3;
  d.Total = 12.5;
  d.DiscountTotal = 1;
  d.PaymentKindName = "в брой"_cp;
  d.PaymentParts = "в брой:12.5"_cp;
  d.ServiceKind = 1;
  d.PartNumber = 12;
  d.GroupCode = 3005;
  d.DocType = "6";
  d.StornoDocNumber = 9;
  d.UseDeviceUNP = 1;
  d.ClientRef = "1123";
  d.ClientCode = "123";
  d.ScreenMode = 1;
  InputState = 1;
  // A named client with code 'N' pays on credit. If the reset built the number line before
  // clearing this client, the line would begin with 0000088 instead of the 0004567 expected below.
  data::CurrentClient.Name = "ФИРМА"_cp;
  data::CurrentClient.ClientRef = "1123";
  data::CurrentClient.PaymentCode = 'N';

  ResetDocument();
  EXPECT_EQ(calls, (std::vector<std::string>{"work", "storno", "a4"}));
  EXPECT_EQ(data::CurrentClient.Name, "");
  EXPECT_EQ(data::CurrentClient.PaymentCode, 0);
  EXPECT_EQ(InputState, 2);
  EXPECT_EQ(d.LineCount, 0);
  EXPECT_EQ(d.Total, 0);
  EXPECT_EQ(d.DiscountTotal, 0);
  EXPECT_EQ(d.PaymentKindName, "");
  EXPECT_EQ(d.PaymentParts, "");
  EXPECT_EQ(d.ServiceKind, 0);
  EXPECT_EQ(d.PartNumber, 0);
  EXPECT_EQ(d.GroupCode, 0);
  EXPECT_EQ(d.DocType, "0");
  EXPECT_EQ(d.StornoDocNumber, 0);
  EXPECT_EQ(d.UseDeviceUNP, 0);
  EXPECT_EQ(d.ClientRef, "");
  EXPECT_EQ(d.ClientCode, "");
  // Part and group are already 0 when the line is built, so nothing follows the blank.
  EXPECT_EQ(d.DocLineText, "0004567 ");
  EXPECT_EQ(d.OperatorCode, 7);
  EXPECT_EQ(d.OperatorName, "Иван"_cp);
  EXPECT_EQ(d.DocNumber, 42);
  EXPECT_EQ(d.UNP, "DT123456-0001-0000124");
  EXPECT_EQ(d.DocDate, "05.03.2024");
  // On the sale screen the in-memory store is saved.
  EXPECT_TRUE(platform::file_exists(data::kVDiskStateFile));
}

TEST_F(DocumentsPortTest, TheDocumentNumberLineCountsCreditDocumentsSeparately) {
  CurrentDocument.PartNumber = 12;
  CurrentDocument.GroupCode = 3005;
  // Credit counts only for a named client.
  struct Case {
    std::string name;
    char code;
    bool next;
    std::string line;
  } cases[] = {
      {"", 0, false, "0004567 0012_3005"},
      {"", 0, true, "0004568 0012_3005"},
      {"", 'N', false, "0004567 0012_3005"},
      {"ФИРМА"_cp, 'P', false, "0004567 0012_3005"},
      {"ФИРМА"_cp, 'N', false, "0000088 0012_3005"},
      {"ФИРМА"_cp, 'N', true, "0000089 0012_3005"},
  };
  for (const Case& c : cases) {
    data::CurrentClient.Name = c.name;
    data::CurrentClient.PaymentCode = c.code;
    MakeDocumentNumberText(c.next);
    EXPECT_EQ(CurrentDocument.DocLineText, c.line);
  }
}

TEST_F(DocumentsPortTest, ClearingTheClientPaymentEmptiesThePaymentTexts) {
  CurrentDocument.PaymentKindName = "карта"_cp;
  CurrentDocument.PaymentParts = "карта:5"_cp;
  data::CurrentClient.Name = "ФИРМА"_cp;
  data::CurrentClient.PaymentKindName = "карта"_cp;
  data::CurrentClient.PaymentCode = 'D';
  data::CurrentClient.Code = "12";
  ClearClientPayment();
  // Clearing the payment involves none of the logged hooks.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(data::CurrentClient.Name, "");
  EXPECT_EQ(data::CurrentClient.PaymentKindName, "");
  EXPECT_EQ(data::CurrentClient.PaymentCode, 'P');
  // The client's own code is kept, so this is less than a full client reset.
  EXPECT_EQ(data::CurrentClient.Code, "12");
  EXPECT_EQ(CurrentDocument.PaymentKindName, "");
  EXPECT_EQ(CurrentDocument.PaymentParts, "");
}

}  // namespace
}  // namespace orvel::mainwindow
