// Feeds keystrokes to the cashier's input line: the whole program on the
// headless backend with a cashier logged in by the entry key on the sale
// screen and a small stock table; each input starts with an empty sale of a
// new session, and a log-out among the keys ("." on an empty line) is
// followed by the cashier's log-in again (see the loop below).
// The bytes are the keys, one after the other:
//   0x20 .. 0x7E  the ASCII character typed (digits, letters, ".", "*", "+",
//                 "-", "/", blank, ...)
//   0xC0 .. 0xFF  the Windows-1251 (Cyrillic) letter typed
//   0x0D Enter, 0x1B Esc, 0x08 Backspace, 0x7F Delete
//   other bytes   a key of kSpecialKeys: the function keys (also with Shift,
//                 Ctrl, Alt), Alt, Alt and "/", the cursor keys, the numeric
//                 keypad
// At most kMaxKeys keys of an input are pressed (enough for a basket of 180
// lines), so that no input runs for long. Dialogs the keys open are answered
// from the bytes that follow: a Yes/No box
// by the next byte's lowest bit; a form by the next byte: a multiple of 3
// cancels it (Esc), else up to 7 of the following bytes are typed into it and
// Enter pressed (Esc when it stays open). Message boxes are answered OK.
//
// After every key: the line count is within 0 .. 180, the basket's Total is
// the sum of its lines' amounts by data::ComputeLineAmounts, the working table
// of sold items holds one row per line, and nothing ended the program (the
// fatal-error routine throws here). Any of these failing aborts with what was
// found, which makes the input a finding.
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
#include "data/strings.h"
#include "data/vdisk.h"
#include "fuzz_support.h"
#include "mainwindow/basket.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "device/operations.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/session.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"
#include "support/sale_session.h"

namespace {

using namespace orvel;
namespace headless = platform::ui::headless;
namespace ui = platform::ui;
using data::CurrentDocument;
using mainwindow::Form1;

constexpr int kMaxKeys = 400;

struct SpecialKey {
  uint16_t key;
  ui::TShiftState shift;
};

// The keys of the bytes that are no character: index byte % the count.
constexpr SpecialKey kSpecialKeys[] = {
    {ui::VK_F1, 0},       {ui::VK_F2, 0},          {ui::VK_F3, 0},         {ui::VK_F4, 0},
    {ui::VK_F5, 0},       {ui::VK_F6, 0},          {ui::VK_F7, 0},         {ui::VK_F8, 0},
    {ui::VK_F9, 0},       {ui::VK_F10, 0},         {ui::VK_F11, 0},        {ui::VK_F12, 0},
    {ui::VK_F1, ui::ssShift},  {ui::VK_F2, ui::ssShift},  {ui::VK_F10, ui::ssShift}, {ui::VK_F11, ui::ssShift},
    {ui::VK_F11, ui::ssCtrl},  {ui::VK_F11, ui::ssAlt},   {ui::VK_MENU, ui::ssAlt},  {ui::VK_OEM_2, ui::ssAlt},
    {ui::VK_UP, 0},       {ui::VK_DOWN, 0},        {ui::VK_LEFT, 0},       {ui::VK_RIGHT, 0},
    {ui::VK_PRIOR, 0},    {ui::VK_NEXT, 0},        {ui::VK_PRIOR, ui::ssCtrl}, {ui::VK_NEXT, ui::ssCtrl},
    {ui::VK_HOME, 0},     {ui::VK_END, 0},         {ui::VK_INSERT, 0},     {ui::VK_TAB, 0},
    {ui::VK_NUMPAD0, 0},  {ui::VK_NUMPAD0 + 1, 0}, {ui::VK_NUMPAD0 + 2, 0}, {ui::VK_NUMPAD0 + 3, 0},
    {ui::VK_NUMPAD0 + 7, 0}, {ui::VK_NUMPAD0 + 8, 0}, {ui::VK_NUMPAD0 + 9, 0}, {ui::VK_DIVIDE, 0},
    {ui::VK_MULTIPLY, 0}, {ui::VK_ADD, 0},         {ui::VK_SUBTRACT, 0},   {ui::VK_DECIMAL, 0},
};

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

struct Setup {
  fuzz::FuzzFolder folder{"orvel_input_line_fuzz"};
  Setup() {
    g_data_dir = folder.path;
    headless::install();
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

// A new session of the cashier with an empty sale: the last session (if any)
// ended, the cashier logged in again, and whatever the parked document held
// (lines, a client) emptied.
void start_empty_sale() {
  fuzz::clear_error();
  headless::clear_shown_dialogs();
  // The lists closed and the input line focused first, as a cashier leaves
  // them before typing "." (a list keeps the keys while it is open).
  Form1->StockBox->Hide();
  Form1->DBox->Hide();
  if (Form1->CodeEdit->CanFocus()) Form1->CodeEdit->SetFocus();
  if (CurrentDocument.OperatorCode != 0) mainwindow::EndOperatorSession();
  log_in();
  mainwindow::ResetDocument();
  if (mainwindow::DocumentServices.ClearAllWorkRegisters) mainwindow::DocumentServices.ClearAllWorkRegisters();
}

std::string describe_key(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

void press(uint8_t byte) {
  g_last_key = describe_key(byte);
  switch (byte) {
    case 0x0D: return headless::press_key(*Form1, ui::VK_RETURN);
    case 0x1B: return headless::press_key(*Form1, ui::VK_ESCAPE);
    case 0x08: return headless::press_key(*Form1, ui::VK_BACK);
    case 0x7F: return headless::press_key(*Form1, ui::VK_DELETE);
    default: break;
  }
  if ((byte >= 0x20 && byte < 0x7F) || byte >= 0xC0)
    return headless::type_text(*Form1, std::string(1, static_cast<char>(byte)));
  const SpecialKey& k = kSpecialKeys[byte % std::size(kSpecialKeys)];
  headless::press_key(*Form1, k.key, k.shift);
}

std::string text_of(double x) { return data::FloatToStrTrimmed(x); }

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
    const auto sums = testing::working_rows(101);
    if (doc.LineCount != 1 || data::NumberOrZero(grid->Cell(3, 1)) != 1 ||
        data::NumberOrZero(grid->Cell(4, 1)) != value || !near(doc.Total, value) ||
        data::RoundFloat(2, value) != value)
      finding("a service cash document of Total " + text_of(doc.Total) + state);
    if (sums.size() != 1 || data::NumberOrZero(sums[0][3]) != value)
      finding("the service sums table holds " + std::to_string(sums.size()) + " rows for" + state);
    return;
  }
  if (!near(sum, doc.Total))
    finding("Total " + text_of(doc.Total) + " but the lines add up to " + text_of(sum) + state);
  // The sold items as the working table holds them add up to the basket.
  const auto items = testing::working_rows(3);
  double stored = 0;
  for (const auto& row : items) stored += data::NumberOrZero(row[9]);
  if (static_cast<int32_t>(items.size()) != doc.LineCount || !near(stored, doc.Total))
    finding("the sold items table holds " + std::to_string(items.size()) + " rows of " + text_of(stored) +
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
        if (mainwindow::RecoverOpenSaleHook)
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
