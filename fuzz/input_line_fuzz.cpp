// Feeds keystrokes to the cashier's input line: the whole program on the
// headless backend with a cashier logged in by the entry key on the sale
// screen and a small stock table. The program, its data set and the cashier's
// session are set up once per process; each input starts with an empty sale
// of that session, as the program leaves it after a document, and a log-out
// among the keys ("." on an empty line) is followed by the cashier's log-in
// again (see the loop below). The bytes are keys and the answers of the
// dialogs the keys open, as input_keys.h describes. At most kMaxKeys keys of
// an input are pressed (enough for a basket of 180 lines), so that no input
// runs for long.
//
// After every key: the line count is within 0 .. 180, the basket's Total is
// the sum of its lines' amounts by data::ComputeLineAmounts, the working table
// of sold items holds one row per line, and nothing ended the program (the
// fatal-error routine throws here). Any of these failing aborts with what was
// found, which makes the input a finding.
//
// What the run costs is kept to what the keys make the program do: the data
// directory lies on a tmpfs where there is one, no write waits for a flush to
// the disk, the program's own file (which the about box reads whole for its
// version record) is served from memory, the entry key's slow hash is a fast
// one (below), and a document xdg-open would show is not opened.
//
// The program works in its data directory (a temporary folder it changes
// into), so libFuzzer's corpus and artifact paths must be absolute.
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/errors.h"
#include "data/line_amounts.h"
#include "data/registers.h"
#include "data/stack_stream.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "fuzz_support.h"
#include "input_keys.h"
#include "mainwindow/basket.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/session.h"
#include "platform/memory_file_system.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"
#include "support/no_sync_files.h"
#include "support/sale_session.h"

// The entry key's hash stands in fast (fast_key_hash.cpp).

namespace {

using namespace orvel;
namespace headless = platform::ui::headless;
namespace ui = platform::ui;
using data::CurrentDocument;
using mainwindow::Form1;

constexpr int kMaxKeys = 400;

// The bytes of the input being run, read by the keys and the dialogs' answers.
struct Input {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t next() { return at < size ? bytes[at++] : 0; }
};
Input g_input;

// The key of the last step, for the report of a finding.
std::string g_last_key;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "input_line_fuzz: after key %s (byte %zu): %s\n", g_last_key.c_str(), g_input.at,
               what.c_str());
  std::fflush(stderr);
  ::abort();
}

void answer_form(ui::Form& form) {
  const uint8_t how = g_input.next();
  if (how % 3 != 0) {
    std::string text;
    for (int n = how / 3 % 8; n > 0 && g_input.more(); --n) text += static_cast<char>(g_input.next());
    headless::type_text(form, text);
    headless::press_key(form, ui::VK_RETURN);
  }
  if (form.ModalResult == ui::mrNone) headless::press_key(form, ui::VK_ESCAPE);
}

// The data directory, for the report of a finding.
std::string g_data_dir;

// The files of the run: every file as the system holds it (the data directory
// lies on a tmpfs where there is one) with the flushes left out, except the
// program's own file, which the about box reads whole for its version record:
// tens of megabytes in a fuzz target, so it is served from memory as the
// record alone, found once where the program's own search finds it.
class SessionFiles final : public platform::FileSystem {
 public:
  SessionFiles() {
    const std::string version = data::GetProgramVersion();
    program_ = platform::program_path_system();
    std::string bytes;
    if (!platform::read_whole_file(program_, bytes)) ::abort();
    // The record's tag in two parts, as the program writes it, so that this
    // file holds no second copy of it.
    std::string tag = "ORVEL";
    tag += "-FILEVERSION:";
    for (std::size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
      const std::size_t end = bytes.find('\0', at);
      memory_.put(program_, bytes.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
      platform::FileSystemOverride use(*this);
      if (data::GetProgramVersion() == version) return;
    }
    std::fprintf(stderr, "input_line_fuzz: no version record in %s\n", program_.c_str());
    ::abort();
  }
  std::unique_ptr<platform::File> open(const std::string& path, platform::OpenMode mode) override {
    if (mode == platform::OpenMode::kRead && path == program_) return memory_.open(path, mode);
    return files_.open(path, mode);
  }
  bool rename(const std::string& from, const std::string& to) override { return files_.rename(from, to); }
  bool link(const std::string& from, const std::string& to) override { return files_.link(from, to); }
  bool remove(const std::string& path) override { return files_.remove(path); }
  bool sync_dir(const std::string& path) override { return files_.sync_dir(path); }

 private:
  std::string program_;
  platform::MemoryFileSystem memory_;
  testing::NoSyncFileSystem files_;
};

struct Setup {
  fuzz::FuzzFolder folder{"orvel_input_line_fuzz"};
  SessionFiles files;
  platform::FileSystemOverride use_files{files};
  Setup() {
    g_data_dir = folder.path;
    headless::install();
    platform::set_shell_open_handler([](const std::string&) { return true; });
    platform::set_exit_handler([](int status) { throw platform::ProcessExit{status}; });
    try {
      if (!testing::start_program(folder.path) || !testing::add_stock_items(testing::test_stock()) ||
          !testing::add_cashier())
        ::abort();
    } catch (...) {
      std::fprintf(stderr, "input_line_fuzz: the data set could not be set up: %s\n",
                   platform::cp1251_to_utf8(data::LastErrorMessage).c_str());
      ::abort();
    }
    headless::answer_unscripted(headless::UnscriptedAnswers{
        [](const std::string&, const std::string&) { return (g_input.next() & 1) != 0; }, answer_form,
        [](const std::string&) { return std::nullopt; }});
  }
};

// The cashier's log-in by the entry key; a refused one is a finding.
void log_in() {
  std::string typed;
  if (!testing::log_in_by_key(testing::kCashierKey, &typed)) {
    std::string shown;
    for (const std::string& m : headless::shown_messages()) shown += " \"" + platform::cp1251_to_utf8(m) + "\"";
    // Whether the key itself is still taken, and where the program works.
    std::string name;
    int32_t role = 0, code = 0;
    mainwindow::CheckOperatorAccess(testing::kCashierKey, name, role, code);
    shown += "; the line held \"" + platform::cp1251_to_utf8(typed) + "\"" +
             (data::TerminateFlag ? ", the run is to end" : "") + "; the key " +
             std::string(code == 7 ? "is" : "is not") + " taken by the key check, in " +
             platform::current_dir_system() + " (the data set in " + g_data_dir + ")";
    finding("the cashier's log-in failed (operator " + std::to_string(CurrentDocument.OperatorCode) + ", screen " +
            std::to_string(CurrentDocument.ScreenMode) + ", input state " + std::to_string(mainwindow::InputState) +
            ", busy " + std::to_string(mainwindow::BusyFlag) + "/" + std::to_string(device::DeviceBusy()) +
            ", input line " + (Form1->CodeEdit->Showing() ? "shown" : "hidden") +
            (Form1->CodeEdit->Focused() ? " focused" : "") + (Form1->Enabled ? "" : ", window disabled") +
            (platform::ui::Application.Waiting() ? ", waiting" : "") + ", error " +
            std::to_string(data::LastErrorCode) + " " +
            platform::cp1251_to_utf8(data::LastErrorMessage) + "; messages" + shown + ")");
  }
}

// An empty sale of the cashier's session, as the program leaves it after a
// document: the lists closed and the input line focused, the document reset
// (its lines, client, payment and working registers gone, the store saved)
// and the input line empty. When no cashier is on the sale screen (the first
// input of the process, or one that left the program elsewhere; a log-out
// whose log-in again fails is a finding already), the session is started anew
// first: the last one ended and the cashier logged in by the entry key.
void start_empty_sale() {
  fuzz::clear_error();
  headless::clear_shown_dialogs();
  // The lists closed and the input line focused first, as a cashier leaves
  // them before typing "." (a list keeps the keys while it is open).
  Form1->StockBox->Hide();
  Form1->DBox->Hide();
  if (Form1->CodeEdit->CanFocus()) Form1->CodeEdit->SetFocus();
  const bool on_sale_screen = CurrentDocument.OperatorCode == 7 && CurrentDocument.ScreenMode == 1 &&
                              Form1->FGrid && Form1->Visible && !data::TerminateFlag;
  if (!on_sale_screen) {
    if (CurrentDocument.OperatorCode != 0) mainwindow::EndOperatorSession();
    log_in();
  }
  mainwindow::ResetDocument();
  // Esc, as a cashier empties the line: nothing typed and no Alt held over
  // from the last input.
  headless::press_key(*Form1, ui::VK_ESCAPE);
}

std::string describe_key(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

void press(uint8_t byte) {
  g_last_key = describe_key(byte);
  switch (byte) {
    case fuzz::kEnterByte: return headless::press_key(*Form1, ui::VK_RETURN);
    case fuzz::kEscByte: return headless::press_key(*Form1, ui::VK_ESCAPE);
    case fuzz::kBackspaceByte: return headless::press_key(*Form1, ui::VK_BACK);
    case fuzz::kDeleteByte: return headless::press_key(*Form1, ui::VK_DELETE);
    default: break;
  }
  if (fuzz::is_typed_byte(byte)) return headless::type_text(*Form1, std::string(1, static_cast<char>(byte)));
  const fuzz::SpecialKey& k = fuzz::special_key_of(byte);
  headless::press_key(*Form1, k.key, k.shift);
}

std::string text_of(double x) { return data::FloatToStrTrimmed(x); }

// The number of data rows (records 1 on) of the logged-in operator's working
// table of a register kind, and the sum of its column col read as numbers;
// no rows without the table.
struct ColumnSum {
  int32_t rows = 0;
  double sum = 0;
};
ColumnSum working_column_sum(data::RegisterKind kind, int32_t col) {
  data::VTableObj* t = nullptr;
  int32_t index = -1;
  data::VDiskFind(data::OperatorWorkFile(kind, CurrentDocument), t, index);
  ColumnSum out;
  std::string cell;
  for (int32_t r = 1; t && r <= t->LastRecord; ++r, ++out.rows) {
    t->GetCell(r, col, cell);
    out.sum += data::NumberOrZero(data::TrimStr(cell));
  }
  return out;
}

bool near(double a, double b) { return std::fabs(a - b) <= 0.003 + 1e-9; }

// The basket against its lines and the working tables that hold it.
void check_basket() {
  if (!Form1->Visible || data::VDiskTableCount() == 0)
    finding("the main window was closed (" + std::to_string(data::VDiskTableCount()) + " tables in the store)");
  const data::DocumentRec& doc = CurrentDocument;
  if (doc.LineCount < 0 || doc.LineCount > mainwindow::kMaxBasketLines)
    finding("line count " + std::to_string(doc.LineCount));
  const mainwindow::TSGrid* grid = Form1->FGrid;
  if (!grid) finding("no basket grid");
  double sum = 0;
  std::string lines;
  for (int32_t r = 1; r <= doc.LineCount; ++r) {
    const std::string q = grid->Cell(3, r), p = grid->Cell(4, r), d = grid->Cell(6, r);
    sum += data::ComputeLineAmounts(q, p, d).Gross;
    lines += " [" + data::TrimStr(grid->Cell(1, r)) + " " + data::TrimStr(q) + " x " + data::TrimStr(p) + " " +
             data::TrimStr(d) + " = " + data::TrimStr(grid->Cell(5, r)) + "]";
  }
  const std::string state = " (service kind " + std::to_string(doc.ServiceKind) + ", type " + doc.DocType +
                            "):" + platform::cp1251_to_utf8(lines);
  if (doc.ServiceKind == 3 && doc.LineCount > 0) {
    // A service cash document: one line of its amount, which carries no VAT.
    const double value = data::NumberOrZero(grid->Cell(5, 1));
    const ColumnSum sums = working_column_sum(101, 4);
    if (doc.LineCount != 1 || data::NumberOrZero(grid->Cell(3, 1)) != 1 ||
        data::NumberOrZero(grid->Cell(4, 1)) != value || !near(doc.Total, value) ||
        data::RoundFloat(2, value) != value)
      finding("a service cash document of Total " + text_of(doc.Total) + state);
    if (sums.rows != 1 || sums.sum != value)
      finding("the service sums table holds " + std::to_string(sums.rows) + " rows for" + state);
    return;
  }
  if (!near(sum, doc.Total))
    finding("Total " + text_of(doc.Total) + " but the lines add up to " + text_of(sum) + state);
  // The sold items as the working table holds them add up to the basket.
  const ColumnSum items = working_column_sum(3, 10);
  if (items.rows != doc.LineCount || !near(items.sum, doc.Total))
    finding("the sold items table holds " + std::to_string(items.rows) + " rows of " + text_of(items.sum) +
            " for Total " + text_of(doc.Total) + state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static Setup setup;
  g_input = Input{bytes, size, 0};
  g_last_key = "(none)";
  try {
    start_empty_sale();
    for (int keys = 0; keys < kMaxKeys && g_input.more(); ++keys) {
      press(g_input.next());
      // A log-out parks the document; the cashier logs in again, and the
      // next keys go to the document the log-in rebuilds from the working
      // tables. While the program has no rebuild of an open sale, the log-in
      // would bring back the parked line count over an empty basket, so the
      // keys go on with an empty sale instead.
      if (CurrentDocument.OperatorCode == 0) {
        if (mainwindow::Documents.RecoverOpenSaleHook)
          log_in();
        else
          start_empty_sale();
      }
      check_basket();
    }
  } catch (const platform::ProcessExit& e) {
    finding("the program ended (status " + std::to_string(e.status) + ", error " +
            std::to_string(data::LastErrorCode) + ": " + platform::cp1251_to_utf8(data::LastErrorMessage) + ")");
  } catch (const headless::UnexpectedDialog& e) {
    finding(std::string("unexpected dialog: ") + e.what());
  }
  return 0;
}
