/*
 * Exercises the error texts, the fatal-error routine and the report of a pending error through the
 * headless user interface. A test queues the message it expects before the call that shows it, and
 * the end of the process arrives as a ProcessExit exception whose status can be checked. The error
 * state is global and outlives a FatalError call, so the starting values matter to the tests that
 * read it.
 */
#include "data/errors.h"

#include <gtest/gtest.h>

#include "data/strings.h"
#include "support/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui/headless/headless.h"

namespace orvel::data {
namespace {

namespace headless = platform::ui::headless;

TEST(ErrorTexts, TableOfCodes) {
  InitErrorTexts();
  const char* const expected[] = {
      "File Not Found",         "Disk read/write error",  "Bad pointer",
      "File Read error",        "Too many columns",       "Too wide table",
      "Error Open File",        "Column is out of table", "Stack under bottom",
      "Line under the botton of table", "Line number is negative", "Cell is out of table",
      "Write File error",       "Bad format",             "Stack over",
      "Bad check sum 1",        "Stream overflow",        "Memory resize error",
      "Memory read error",      "Memory write error",     "unknown command",
      "unbalanced brackets",    "bad menu command",       "seek under bottom",
      "bad register check",     "bad procedure entry",    "bad sort column",
      "bad block"};
  for (int code = 1; code <= 28; ++code) {
    EXPECT_EQ(ErrorText(code), expected[code - 1]) << code;
    EXPECT_LE(ErrorText(code).size(), 30u);
  }
  // Codes 29 and 32 lie inside the table but have empty entries; the others are out of range and
  // get the shared empty text.
  for (int code : {-1, 0, 29, 32, 33, 1000}) EXPECT_EQ(ErrorText(code), "") << code;
  EXPECT_EQ(ErrorText(kErrBadBlock), "bad block");
}

// FatalError returns before it touches any state, so these checks also need the globals to be
// clean on entry.
TEST(FatalError, CodeZeroOrBelowChangesNothing) {
  for (int code : {0, -1}) {
    FatalError(code, "X");
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(LastErrorMessage, "");
    EXPECT_FALSE(TerminateFlag);
  }
  EXPECT_TRUE(headless::shown_dialogs().empty());
}

class FatalErrorTest : public testing::TempDirTest {};

TEST_F(FatalErrorTest, ShowsTheMessageAndEndsWithTheCodeAsStatus) {
  struct Case {
    int32_t code;
    std::string context;
    std::string message;
    int status;
  };
  // The statuses meet at the limit: 255 passes unchanged, while 256 and 1000 are both capped to
  // 255. In the last case the text and its blank take 17 characters, so 238 of the 300 context
  // characters fit into 255.
  const Case cases[] = {
      {5, "STOKI.FMT", "Too many columns STOKI.FMT", 5},
      {30, "CTX", " CTX", 30},  // no text of its own
      {1000, "CTX", "error 1000 CTX", 255},
      {255, "", "error 255 ", 255},
      {256, "", "error 256 ", 255},
      {13, std::string(300, 'c'), "Write File error " + std::string(238, 'c'), 13},
  };
  for (const auto& c : cases) {
    // Cleared so that the values checked below come from this case and not from the one before.
    LastErrorCode = 0;
    TerminateFlag = false;
    // Must come before the call, because the headless box throws when no message is expected.
    headless::expect_message(c.message);
    try {
      FatalError(c.code, c.context);
      ADD_FAILURE() << "FatalError returned";
    } catch (const platform::ProcessExit& e) {
      EXPECT_EQ(e.status, c.status) << c.code;
    }
    EXPECT_EQ(LastErrorCode, c.code);
    EXPECT_EQ(LastErrorMessage, c.message);
    EXPECT_TRUE(TerminateFlag);
    ASSERT_FALSE(headless::shown_messages().empty());
    EXPECT_EQ(headless::shown_messages().back(), c.message);
  }
}

TEST_F(FatalErrorTest, DeletesOnlyItsOwnProcessMarker) {
  const std::string own = IntToShortStr(platform::current_process_id());
  struct Case {
    std::string content;
    bool deleted;
  };
  // No lock is taken on the marker here, so the routine decides by the file's first line. The
  // whole trimmed line must match: the identifier with a 0 appended is another process's number,
  // though it begins with the same digits.
  const Case cases[] = {
      {own + "\r\n", true},
      {"  " + own + "  \r\nsecond line\r\n", true},
      {own, true},
      {own + "0\r\n", false},
      {"1\r\n" + own + "\r\n", false},  // only the first line counts
      {"", false},
  };
  for (const auto& c : cases) {
    testing::write_file(kLastProcessIdFile, c.content);
    headless::expect_message("File Not Found X");
    EXPECT_THROW(FatalError(1, "X"), platform::ProcessExit);
    EXPECT_EQ(platform::file_exists(kLastProcessIdFile), !c.deleted) << c.content;
  }
  platform::delete_file(kLastProcessIdFile);
  headless::expect_message("File Not Found X");
  EXPECT_THROW(FatalError(1, "X"), platform::ProcessExit);  // no marker: still ends
}

TEST_F(FatalErrorTest, EndsEvenWhenTheBoxCannotBeShown) {
  // No expectation: the headless box refuses (throws) and the process still ends.
  try {
    // The exception from the refused box is swallowed inside FatalError, so what arrives here is
    // the exit with the error's own code.
    FatalError(4, "F.TLK");
    ADD_FAILURE() << "FatalError returned";
  } catch (const platform::ProcessExit& e) {
    EXPECT_EQ(e.status, 4);
  }
  EXPECT_EQ(LastErrorMessage, "File Read error F.TLK");
}

// A message without a code is not pending: it is cleared and no box appears. LastErrorCode must be
// 0 on entry for the first half.
TEST(ReportPendingError, ShowsAndClearsOnlyAPendingError) {
  LastErrorMessage = "stale";
  ReportPendingError();
  EXPECT_EQ(LastErrorMessage, "");
  EXPECT_TRUE(headless::shown_messages().empty());

  LastErrorCode = 7;
  LastErrorMessage = "Error Open File A.TLK";
  headless::expect_message("Error Open File A.TLK");
  ReportPendingError();
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(LastErrorMessage, "");
  // One message in total shows that only the second call opened a box.
  EXPECT_EQ(headless::shown_messages().size(), 1u);
}

}  // namespace
}  // namespace orvel::data
