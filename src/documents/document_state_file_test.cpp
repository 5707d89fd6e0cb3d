/*
 * Drives the document state file through its writers, reader and removal, and compares both the
 * raw bytes on disk and the parsed fields. The fixture fills the global CurrentDocument, from
 * which the writers take the receipt's own fields, so a changed fixture value changes the expected
 * bytes too. One test walks through the stages in order, one feeds the reader damaged contents,
 * and one makes a write fail at successive points and reads the state after a simulated power cut.
 */
#include "documents/document_state_file.h"

#include <gtest/gtest.h>

#include <string>

#include "data/document_record.h"
#include "platform/files.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace orvel::documents {
namespace {

using data::CurrentDocument;

class DocumentStateFileTest : public data::testing::TempDirTest {
 protected:
  void SetUp() override {
    data::testing::TempDirTest::SetUp();
    // The short numbers make the zero padding visible: 7 is written as 0007 and 41 as 0000041.
    CurrentDocument.OperatorCode = 7;
    CurrentDocument.DocNumber = 41;
    CurrentDocument.UNP = "DT123456-0007-0000124";
    CurrentDocument.DocDate = "05.03.2024";
    CurrentDocument.DocTime = "14:07:09";
    CurrentDocument.CloseDate = "05.03.2024";
    CurrentDocument.CloseTime = "14:08:30";
  }
  // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. After a
  // failed read the caller still gets a state, so its own comparisons may fail as well.
  static DocumentState read_back() {
    DocumentState state;
    std::string problem;
    EXPECT_EQ(ReadDocumentState(state, problem), StateRead::kRead) << problem;
    return state;
  }
};

// Each step of a receipt replaces the whole file; its first six fields stay
// as they always were.
TEST_F(DocumentStateFileTest, EveryStageIsWrittenWholeAndReadBack) {
  DocumentState none;
  std::string problem;
  // A missing file is a result of its own, kNone, distinct from kDamaged.
  EXPECT_EQ(ReadDocumentState(none, problem), StateRead::kNone);

  ASSERT_TRUE(WriteReceiptStarted());
  EXPECT_EQ(data::testing::read_file(kPrinterStateFile), "0007,0000041,DT123456-0007-0000124,05.03.2024,14:07:09,01\r\n");
  EXPECT_EQ(read_back().Stage, DocumentStage::kStarted);
  ASSERT_TRUE(WriteReceiptPaid());
  EXPECT_EQ(data::testing::read_file(kPrinterStateFile), "0007,0000041,DT123456-0007-0000124,05.03.2024,14:07:09,02\r\n");

  // Closing appends four device fields after stage 03. Their values differ from the document's
  // own, 42 against 41 for the number, so a mix-up of the two sets would show.
  ASSERT_TRUE(WriteReceiptClosed(42, "DT123456-0007-0000125", "05.03.2024", "14:08:31"));
  EXPECT_EQ(data::testing::read_file(kPrinterStateFile),
            "0007,0000041,DT123456-0007-0000124,05.03.2024,14:07:09,03,0000042,DT123456-0007-0000125,05.03.2024,"
            "14:08:31\r\n");
  DocumentState closed = read_back();
  EXPECT_EQ(closed.Stage, DocumentStage::kClosed);
  EXPECT_EQ(closed.OperatorCode, 7);
  EXPECT_EQ(closed.DocNumber, 41);
  EXPECT_EQ(closed.UNP, "DT123456-0007-0000124");
  EXPECT_EQ(closed.DeviceDocNumber, 42);
  EXPECT_EQ(closed.DeviceUNP, "DT123456-0007-0000125");
  EXPECT_EQ(closed.CloseTime, "14:08:31");

  ASSERT_TRUE(WriteReceiptCancelled(43, "DT123456-0007-0000125", "05.03.2024", "14:09:00"));
  EXPECT_EQ(read_back().Stage, DocumentStage::kCancelled);

  // Committing: what the commit fixed and how far it got, texts with "," and
  // "%" kept.
  DocumentState committing = DocumentStateOfCurrent(DocumentStage::kCommitting);
  // A reference, so the assignments below fill committing itself.
  CommitProgress& c = committing.Commit;
  c.Mode = 5;
  c.Flag = 2;
  c.Class = 61;
  c.DocType = "6";
  c.PaymentCode = 'N';
  c.Period = "2403";
  // Commas separate fields and the percent sign starts an escape, so both are encoded: S0,00%89 is
  // stored as S0%2C00%2589.
  c.NumberText = "S0,00%89";
  c.Done = {1, 2, 601};
  c.InProgress = 3;
  c.InProgressAfter = 120002;
  c.SavedOnly = true;
  ASSERT_TRUE(WriteDocumentState(committing));
  // No device values were passed here, so those four fields repeat the document's number and UNP
  // with its close date and time. Done becomes a space-separated list, and InProgress and
  // InProgressAfter share one field as 3@120002.
  EXPECT_EQ(data::testing::read_file(kPrinterStateFile),
            "0007,0000041,DT123456-0007-0000124,05.03.2024,14:07:09,05,0000041,DT123456-0007-0000124,05.03.2024,"
            "14:08:30,5,2,61,6,N,2403,S0%2C00%2589,1 2 601,3@120002,1\r\n");
  const DocumentState back = read_back();
  EXPECT_EQ(back.Stage, DocumentStage::kCommitting);
  EXPECT_EQ(back.Commit.Mode, 5);
  EXPECT_EQ(back.Commit.Flag, 2);
  EXPECT_EQ(back.Commit.Class, 61);
  EXPECT_EQ(back.Commit.DocType, "6");
  EXPECT_EQ(back.Commit.PaymentCode, 'N');
  EXPECT_EQ(back.Commit.Period, "2403");
  EXPECT_EQ(back.Commit.NumberText, "S0,00%89");
  EXPECT_EQ(back.Commit.Done, (std::vector<data::RegisterKind>{1, 2, 601}));
  EXPECT_TRUE(back.Commit.done(601));
  EXPECT_FALSE(back.Commit.done(3));
  EXPECT_EQ(back.Commit.InProgress, 3);
  EXPECT_EQ(back.Commit.InProgressAfter, 120002);
  EXPECT_TRUE(back.Commit.SavedOnly);

  ASSERT_TRUE(RemoveDocumentState());
  EXPECT_FALSE(platform::file_exists(kPrinterStateFile));
  // Removing a state that is already gone counts as success, so removal can be repeated.
  EXPECT_TRUE(RemoveDocumentState());
}

TEST_F(DocumentStateFileTest, ADamagedFileIsReportedAndNeverTakenAsNoState) {
  // Ends with a comma after the fifth field, so each case built on it continues with the stage.
  const std::string base = "0007,0000041,DT123456-0007-0000124,05.03.2024,14:07:09,";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no line end", base + "01"},
      {"two lines", base + "01\r\n" + base + "02\r\n"},
      {"too few fields", "0007,0000041,X\r\n"},
      {"unknown stage", base + "07\r\n"},
      {"closed without the device's fields", base + "03\r\n"},
      {"started with a device's fields", base + "01,0000042,X,05.03.2024,14:08:31\r\n"},
      {"a letter in a number", "0007,00A0041,X,05.03.2024,14:07:09,01\r\n"},
      {"a bad escape", "0007,0000041,X%2,05.03.2024,14:07:09,01\r\n"},
      {"a bad kind", base + "05,0000041,X,d,t,0,1,1,1,,2403,0000041,1 x,,0\r\n"},
      {"a bad kind under way", base + "05,0000041,X,d,t,0,1,1,1,,2403,0000041,1,3,0\r\n"},
      {"a bad saved-only mark", base + "05,0000041,X,d,t,0,1,1,1,,2403,0000041,1,,2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data::testing::write_file(kPrinterStateFile, c.bytes);
    DocumentState state;
    std::string problem;
    EXPECT_EQ(ReadDocumentState(state, problem), StateRead::kDamaged);
    // Searching backwards from position 0 can match only at the start, so this requires the
    // message to begin with the file's name.
    EXPECT_EQ(problem.rfind(kPrinterStateFile + ": ", 0), 0u) << problem;
    EXPECT_TRUE(platform::file_exists(kPrinterStateFile));  // left for whoever settles it
  }
}

// A write that fails leaves the state before it, whole; a power cut after a
// write that returned keeps the new one.
TEST_F(DocumentStateFileTest, AFailedWriteKeepsTheStateBeforeIt) {
  ASSERT_TRUE(WriteReceiptStarted());
  const std::string started = data::testing::read_file(kPrinterStateFile);
  // The argument of stop_after grows from 0 by one each round, moving the failure point along
  // until the write succeeds.
  for (int step = 1;; ++step) {
    platform::FaultInjectingFileSystem faults;
    // The override lasts to the end of the round, so the read after the power cut goes through the
    // same faulty file system.
    platform::FileSystemOverride use(faults);
    faults.stop_after(step - 1);
    const bool written = WriteReceiptPaid();
    faults.power_cut();
    DocumentState state;
    std::string problem;
    ASSERT_EQ(ReadDocumentState(state, problem), StateRead::kRead) << step;
    EXPECT_EQ(state.Stage, written ? DocumentStage::kPaid : DocumentStage::kStarted) << step;
    if (written) break;
    // Bounds the loop: if the write still fails in round 20, the test fails instead of running
    // forever.
    ASSERT_LT(step, 20);
  }
}

}  // namespace
}  // namespace orvel::documents
