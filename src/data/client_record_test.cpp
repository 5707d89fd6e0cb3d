/*
 * Checks how clients are found by key and written back, against a small client table that SetUp
 * builds again for each test. A search fills a ClientRec and leaves the record number in the
 * global FoundClientRow, which an update then takes as the place to write. Stored values are read
 * back from the table by file name, not from the record that was passed in. Card, current client
 * and browser state are globals too, so a test sets the ones it depends on before the call.
 */
#include "data/client_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/browser_state.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "platform/text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using testing::Rows;

// Goes through the data layer's own date function, so the text can be compared directly with a
// stored date cell.
std::string today() {
  std::string date, time;
  GetDateTimeStrs(0, date, time);
  return date;
}

class ClientRecordTest : public testing::TempDirTest {
 protected:
  // A fatal assertion here makes gtest skip the test body, while TearDown still runs.
  void SetUp() override {
    testing::TempDirTest::SetUp();
    VDiskInit();
    CreateDefinitionRegistries();
    InitTableKinds();
    // One width for each of the 16 titles given to InitHeader below; the two lists must stay in
    // step.
    ASSERT_TRUE(CreateTableFromWidthStr2(clients::kFile, "7,25,11,13,10,15,28,25,25,25,6,14,2,10,10,10"));
    BaseFObj t;
    ASSERT_TRUE(t.Open(clients::kFile));
    t.InitHeader("код,клиент,д.номер,булстат,ЕГН,град,адрес,МОЛ,получател,телефон,ВИД,баркод,а.,д1,д2,д3"_cp);
    // The titles and the rule take records 1 and 2, so these clients land in 3, 4 and 5, the
    // numbers the tests expect. Clients 12 and 13 share a Bulstat on purpose, and 13 is the
    // inactive one.
    const Rows rows = {
        {"1", "КЛИЕНТ БЕЗ ИМЕ"_cp, "999999999", "999999999", "", "", "", "", "", "", "", "", "1", "01.01.2024"},
        {"12", "ФИРМА ООД"_cp, "BG121212121", "121212121", "", "Варна"_cp, "ул. Първа 1"_cp, "Иванов"_cp,
         "Петров"_cp, "052111", "1", "3800000000012", "1", "02.01.2024"},
        {"13", "Друга фирма"_cp, "", "121212121", "7501010000", "", "", "", "", "", "", "", "0", "03.01.2024"},
    };
    for (const auto& row : rows) {
      // Each row gives 14 cells, so blanking the buffer is what leaves д2 and д3 empty; the update
      // test relies on an empty д2.
      t.FillBuffer(' ');
      for (std::size_t c = 0; c < row.size(); ++c) t.PutCell(static_cast<int32_t>(c + 1), row[c]);
      ASSERT_TRUE(t.WriteRecord(t.LastRecord + 1));
    }
  }
  // Undoes SetUp in reverse: the virtual disk is shut down before the base class cleans up.
  void TearDown() override {
    VDiskDone();
    testing::TempDirTest::TearDown();
  }

  static std::string cell(int32_t row, int32_t col) {
    std::string text;
    GetTableCell(clients::kFile, row, col, text);
    return text;
  }
};

// The first character of a key picks the column and the rest is the text sought: "112" is kind 1
// with code 12, found in record 4.
TEST_F(ClientRecordTest, EachKeyKindSearchesItsColumnAmongTheClientsOnly) {
  struct Case {
    std::string key;
    int32_t row;
    std::string code;
  } cases[] = {
      {"112", 4, "12"},
      {"nфирма ООД"_cp, 4, "12"},  // the kind in small letters, the name in capitals
      {"NДРУГА ФИРМА"_cp, 5, "13"},
      {"TBG121212121", 4, "12"},
      {"B121212121", 4, "12"},  // two clients with this Bulstat: the first
      {"E7501010000", 5, "13"},
      {"D3800000000012", 4, "12"},
      {"X12", 0, ""},             // no such kind
      {"1код"_cp, 0, ""},         // the column's title is no client
      {"N=======", 0, ""},        // nor is the rule
      {"1999", 0, ""},            // no such client
      {"", 0, ""},
  };
  // Whatever the card holds never comes back for a search that finds nothing.
  ClientCardRecord.Name = "ОТ КАРТАТА"_cp;
  ClientCardRecord.Code = "77";
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::cp1251_to_utf8(c.key));
    ClientRec client;
    // A leftover value, so that a miss has to empty the record and not just leave it as it was.
    client.Name = "old";
    EXPECT_EQ(FindClient(c.key, client), c.row > 0);
    EXPECT_EQ(FoundClientRow, c.row);
    EXPECT_EQ(client.Code, c.code);
    if (c.row == 0) {
      EXPECT_EQ(client.Name, "");
    }
  }
  // Hits and misses alike must close the table the search opened.
  EXPECT_EQ(OpenTableCount, 0);
}

TEST_F(ClientRecordTest, AFoundClientIsTheCardsRecordWithTheRowReadIntoIt) {
  ClientCardRecord.PaymentCode = 'N';
  ClientCardRecord.PaidAmount = 12.5;
  ClientCardRecord.ClientRef = "112";
  // The table has a phone column, so this value must give way to the row's 052111, unlike the
  // three fields set above.
  ClientCardRecord.Phone = "from the card";
  ClientRec client;
  ASSERT_TRUE(FindClient("112", client));
  EXPECT_EQ(client.Code, "12");
  EXPECT_EQ(client.Name, "ФИРМА ООД"_cp);
  EXPECT_EQ(client.VATNumber, "BG121212121");
  EXPECT_EQ(client.Bulstat, "121212121");
  EXPECT_EQ(client.EGN, "");
  EXPECT_EQ(client.City, "Варна"_cp);
  EXPECT_EQ(client.Address, "ул. Първа 1"_cp);
  EXPECT_EQ(client.MOL, "Иванов"_cp);
  EXPECT_EQ(client.Recipient, "Петров"_cp);
  EXPECT_EQ(client.Phone, "052111");
  EXPECT_EQ(client.ClientKind, "1");
  EXPECT_EQ(client.Barcode, "3800000000012");
  EXPECT_EQ(client.Active, '1');
  // The fields the table does not hold come from the card.
  EXPECT_EQ(client.PaymentCode, 'N');
  EXPECT_EQ(client.PaidAmount, 12.5);
  EXPECT_EQ(client.ClientRef, "112");
  // The key read from the record being filled, as the document's client is
  // looked up again by its own reference.
  ClientRec same;
  same.ClientRef = "112";
  ASSERT_TRUE(FindClient(same.ClientRef, same));
  EXPECT_EQ(same.Code, "12");
}

TEST_F(ClientRecordTest, ASearchOnTheCurrentClientTableLeavesItOpen) {
  ASSERT_TRUE(PushTable(clients::kFile));
  ClientRec client;
  EXPECT_TRUE(FindClient("113", client));
  // The count stays at 1: the search neither stacks a second copy nor pops the caller's table,
  // which is still there for PopTable.
  EXPECT_EQ(OpenTableCount, 1);
  EXPECT_EQ(CurrentTable()->TableName, clients::kFile);
  PopTable();
}

TEST_F(ClientRecordTest, ANewClientIsAlwaysStoredActiveWithTodaysDate) {
  ClientRec client;
  client.Code = "14";
  client.Name = "Нов клиент"_cp;
  client.Bulstat = "831826092";
  // Asks for an inactive client, yet the stored cell must read 1.
  client.Active = '0';
  ClientIsNew = 1;
  // Record 6 is one past the last of the five, so a new client is appended there.
  ASSERT_TRUE(WriteClientRow(client, true, 6));
  EXPECT_EQ(cell(6, clients::kCode), "14");
  EXPECT_EQ(cell(6, clients::kName), "Нов клиент"_cp);
  EXPECT_EQ(cell(6, clients::kBulstat), "831826092");
  EXPECT_EQ(cell(6, clients::kActive), "1");
  EXPECT_EQ(cell(6, clients::kDate1), today());
  EXPECT_EQ(OpenTableCount, 0);
}

TEST_F(ClientRecordTest, AnUpdateKeepsCodeNameAndDatesAndMarksAnActiveClient) {
  // Set to another table's name to show, after the write, that an update leaves the browser's
  // table name as it found it.
  BrowserTableName = stock::kFile;
  ClientRec client;
  ASSERT_TRUE(FindClient("112", client));
  client.Code = "99";
  client.Name = "Друго име"_cp;
  client.City = "Русе"_cp;
  // FoundClientRow still holds 4 from the search above; another search in between would redirect
  // the write.
  ASSERT_TRUE(WriteClientRow(client, false, FoundClientRow));
  EXPECT_EQ(cell(4, clients::kCode), "12");
  EXPECT_EQ(cell(4, clients::kName), "ФИРМА ООД"_cp);
  EXPECT_EQ(cell(4, clients::kTown), "Русе"_cp);
  EXPECT_EQ(cell(4, clients::kDate1), "02.01.2024");
  EXPECT_EQ(cell(4, clients::kDate2), today());  // activated today
  EXPECT_EQ(BrowserTableName, stock::kFile);

  // An inactive client is only written.
  ASSERT_TRUE(FindClient("113", client));
  client.Phone = "0888";
  ASSERT_TRUE(WriteClientRow(client, false, FoundClientRow));
  EXPECT_EQ(cell(5, clients::kPhone), "0888");
  EXPECT_EQ(cell(5, clients::kActive), "0");
  EXPECT_EQ(cell(5, clients::kDate2), "");
}

TEST_F(ClientRecordTest, TheTitlesAndRowsBeyondTheTableAreNeverWritten) {
  ClientRec client;
  client.Code = "15";
  client.Name = "X";
  for (int32_t row : {0, 1, 2}) EXPECT_FALSE(WriteClientRow(client, true, row)) << row;
  // The same record 6 is accepted for a new client, but an update has nothing there to change.
  EXPECT_FALSE(WriteClientRow(client, false, 6));  // a stored client must exist
  EXPECT_EQ(cell(1, clients::kCode), "код"_cp);
  EXPECT_EQ(cell(2, clients::kCode), "=======");
  BaseFObj t;
  ASSERT_TRUE(t.Open(clients::kFile));
  // Still two heading records and three clients: no refused write has lengthened the file.
  EXPECT_EQ(t.LastRecord, 5);
}

TEST_F(ClientRecordTest, ClientHelpersOfTheDocument) {
  CurrentClient.Name = "ФИРМА"_cp;
  CurrentClient.PaymentCode = 'N';
  CurrentClient.PaymentKindName = "банка"_cp;
  // A reference has the form of a search key, the kind and then the text; ClientRefKey gives back
  // the text alone.
  CurrentClient.ClientRef = "N" + "ФИРМА"_cp;
  EXPECT_TRUE(CurrentClientPaysOnCredit());
  EXPECT_EQ(ClientRefKey(CurrentClient.ClientRef), "ФИРМА"_cp);
  ClearClientPaymentFields();
  EXPECT_EQ(CurrentClient.Name, "");
  EXPECT_EQ(CurrentClient.PaymentKindName, "");
  // The two resets differ: this one leaves code P, while ClearCurrentClient leaves 0 and empties
  // the reference as well.
  EXPECT_EQ(CurrentClient.PaymentCode, 'P');
  EXPECT_FALSE(CurrentClientPaysOnCredit());
  ClearCurrentClient();
  EXPECT_EQ(CurrentClient.ClientRef, "");
  EXPECT_EQ(CurrentClient.PaymentCode, 0);
  EXPECT_EQ(ClientRefKey(""), "");
}

}  // namespace
}  // namespace orvel::data
