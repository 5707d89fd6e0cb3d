// Two workplaces sharing one registers folder commit many documents at the
// same moment, each in a process of its own (its own data directory, device
// and operator; only one copy of the program works on a data directory): no
// row is lost, doubled or interleaved with the other's, and the event log is
// whole.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/hooks.h"
#include "data/register_files.h"
#include "data/registers_lock.h"
#include "data/strings.h"
#include "device/operations.h"
#include "documents/commit.h"
#include "documents/document_state_file.h"
#include "documents/documents_test_fixture.h"
#include "documents/work_registers.h"
#include "platform/files.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "support/no_sync_files.h"

namespace orvel::documents {
namespace {

namespace fs = std::filesystem;
using data::CurrentClient;
using data::CurrentDocument;
using Cells = std::vector<std::string>;

constexpr int kDocuments = 60;  // per workplace

struct Workplace {
  const char* serial;
  const char* code;
  int32_t operator_no;
};
constexpr Workplace kWorkplaces[] = {{"DT111111", "0001", 7}, {"DT222222", "0002", 12}};

// What document i of a workplace is: its lines (each 2 x 1.25) and how it
// ends. Every fifth is annulled, every seventh a storno.
int32_t lines_of(int i) { return 1 + i % 4; }
bool annulled(int i) { return i % 5 == 0; }
bool storno(int i) { return i % 7 == 0; }
std::string unp_of(const Workplace& w, int i) {
  return std::string(w.serial) + "-" + data::IntToStrZeroPad(w.operator_no, 4) + "-" +
         data::IntToStrZeroPad(100 + i, 7);
}

class CommitWorkplacesTest : public testing::DocumentsTest {
 protected:
  // One workplace's run, in a child process; its exit status: 0 when every
  // commit went through, else the number of the document that failed.
  int run_workplace(const Workplace& w, const fs::path& dir, int ready_fd, int go_fd) {
    if (!platform::set_current_dir_system(dir.string())) return 100;
    make_data_set();
    if (::testing::Test::HasFatalFailure()) return 101;
    data::FDSerial = w.serial;
    data::WorkplaceCode = w.code;
    data::LoadOperator(CurrentDocument, w.operator_no);
    CurrentDocument.OperatorName = "Касиер"_cp;
    CurrentDocument.ScreenMode = 1;
    data::TempMessageHook = [](const std::string&, const std::string&, double) {};
    data::RegistersLockWaitHook = [](const data::RegistersLockWait&) { return data::RegistersLockChoice::kWait; };

    // The disk is not flushed for real, so the two commit back to back and
    // their appends meet as often as they can.
    orvel::testing::NoSyncFileSystem no_sync;
    platform::FileSystemOverride fast(no_sync);
    char byte = 1;
    if (::write(ready_fd, &byte, 1) != 1 || ::read(go_fd, &byte, 1) != 0) return 102;
    for (int i = 1; i <= kDocuments; ++i) {
      basket = mainwindow::TSGrid{};
      CurrentDocument.LineCount = 0;
      for (int32_t l = 1; l <= lines_of(i); ++l)
        set_line(l, data::IntToStrZeroPad(l, 6), "СТОКА "_cp + std::to_string(l), "2", "1.25");
      CurrentDocument.Total = 2.5 * lines_of(i);
      CurrentDocument.DiscountTotal = 0;
      CurrentDocument.DocType = storno(i) ? "6" : "1";
      CurrentDocument.DocNumber = i;
      CurrentDocument.UNP = unp_of(w, i);
      CurrentDocument.PaymentKindName = "БРОЙ"_cp;
      CurrentClient = data::ClientRec{};
      device::DocNumber = i;
      device::UNPNumberText = data::IntToStrZeroPad(100 + i, 7);
      SaveDocumentToRegisters(basket);
      std::string date, time;
      data::GetDateTimeStrs(0, date, time);
      const bool written = annulled(i) ? (WriteAnnulledToRegisters(basket, 0),
                                          WriteReceiptCancelled(i, CurrentDocument.UNP, date, time))
                                       : WriteReceiptClosed(i, CurrentDocument.UNP, date, time);
      CurrentDocument.CloseDate = date;
      CurrentDocument.CloseTime = time;
      if (!written || data::ErrorPending()) return i;
      if (CommitDocumentToRegisters(annulled(i) ? 5 : 0, annulled(i) ? 0 : 1) != CommitResult::kCommitted)
        return i;
      ClearAllWorkRegisters();
      if (!RemoveDocumentState()) return i;
    }
    return 0;
  }
};

TEST_F(CommitWorkplacesTest, TwoWorkplacesCommittingAtOnceLoseDoubleAndMixNothing) {
  const fs::path root = fs::current_path();
  const fs::path shared = root / "shared_regs";
  fs::create_directory(shared);
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (const Workplace& w : kWorkplaces) {
    const fs::path dir = root / w.code;
    fs::create_directory(dir);
    fs::create_directory_symlink(shared, dir / data::RegsDirName);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(go[1]);
      int status = 103;
      try {
        status = run_workplace(w, dir, ready[1], go[0]);
      } catch (...) {
      }
      ::_exit(status);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  char byte = 0;
  for (std::size_t n = 0; n < children.size(); ++n) ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(go[1]);  // both start at once
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "workplace ended with " << status;
  }
  ::close(ready[0]);
  ::close(ready[1]);

  ASSERT_TRUE(platform::set_current_dir_system((root / kWorkplaces[0].code).string()));
  EXPECT_FALSE(platform::file_exists(data::RegistersLockFileName()));
  // Every document's rows once, in one block, its lines in order.
  std::size_t expected_rows[6] = {};
  for (data::RegisterKind kind : {1, 2, 3, 4, 5}) {
    const auto rows = data::testing::disk_table_rows(data::CurrentRegisterFileName(kind), data::kHeaderRecords);
    std::map<std::string, std::vector<std::size_t>> at;  // УНП: the rows it has
    for (std::size_t r = 0; r < rows.size(); ++r) at[rows[r][0]].push_back(r);
    std::size_t expected = 0;
    for (const Workplace& w : kWorkplaces) {
      for (int i = 1; i <= kDocuments; ++i) {
        const bool here = annulled(i) ? kind == 5 : storno(i) ? kind == 4 : kind >= 1 && kind <= 3;
        const std::size_t count = !here ? 0 : kind == 3 || kind >= 4 ? lines_of(i) : 1;
        const std::string unp = unp_of(w, i);
        SCOPED_TRACE("register " + std::to_string(kind) + ", " + unp);
        const std::vector<std::size_t>& mine = at[unp];
        ASSERT_EQ(mine.size(), count);
        for (std::size_t j = 0; j < mine.size(); ++j) {
          EXPECT_EQ(mine[j], mine[0] + j);  // not interleaved
          EXPECT_EQ(rows[mine[j]][1], data::IntToStrZeroPad(i, 7));
          if (kind >= 3) {
            EXPECT_EQ(rows[mine[j]][2], data::IntToStrZeroPad(static_cast<int32_t>(j) + 1, 6));
          }
        }
        expected += count;
      }
    }
    EXPECT_EQ(rows.size(), expected) << "register " << kind;
    expected_rows[kind] = expected;
  }
  EXPECT_GT(expected_rows[3], expected_rows[1]);

  // The event log: one whole row per storno and annulment event.
  std::map<std::string, int> events;  // УНП and code
  for (const Cells& row : data::testing::disk_table_rows(data::CurrentLogFileName(), data::kHeaderRecords)) {
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[0].size(), 10u) << row[0];
    EXPECT_EQ(row[1].size(), 8u) << row[1];
    EXPECT_TRUE(row[2] == "0007" || row[2] == "0012") << row[2];
    EXPECT_EQ(row[3], "Касиер"_cp);
    EXPECT_EQ(row[5], row[4] == "7" ? "стор."_cp : "анул."_cp);
    ++events[row[6] + " " + row[4]];
  }
  std::map<std::string, int> expected_events;
  for (const Workplace& w : kWorkplaces)
    for (int i = 1; i <= kDocuments; ++i) {
      if (storno(i)) ++expected_events[unp_of(w, i) + " 7"];
      if (annulled(i)) ++expected_events[unp_of(w, i) + " 8"];
    }
  EXPECT_EQ(events, expected_events);
}

}  // namespace
}  // namespace orvel::documents
