// Reads back what the program wrote into a data directory, with the program's
// own code: the in-memory store loaded from its state file "DStack.set", and
// this month's event log register. For scripts that check a run of the real
// program.
//
//   orvel_inspect DATA_DIR OPERATOR_CODE
//
// Prints, as UTF-8 text, for the operator (1 .. 999) the rows of the working
// tables of registers 3 (sold items), 1 (sales), 2 (payments) and 101 (service
// sums), records 1 on, then the rows of this month's event log (REGS\LOG_YYMM.TLK
// by the local clock), records 3 on. Each table starts with a line
// "== <what> <table name>" ("== register 3 U007_18_3.TLK", "== log
// REGS\LOG_2403.TLK"); a table that is not there has no rows. Each row is one
// line of its cells, each trimmed, joined by " | ".
//
// Exit status: 0 printed; 2 wrong use; 3 no data set there (the directory or
// its state file is missing); 4 the data set is damaged (the state file or the
// event log cannot be read); the message on stderr says which.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console_backend.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/backend.h"

namespace orvel {
namespace {

const char* const kTool = "orvel_inspect";
// The working tables printed, in this order.
const data::RegisterKind kWorkingKinds[] = {3, 1, 2, 101};

enum ExitStatus { kPrinted = 0, kWrongUse = 2, kNoDataSet = 3, kDamaged = 4 };

// What is printed, held back until everything was read: a damaged data set
// prints nothing but the message.
std::string g_output;

void add_line(const std::string& utf8) { g_output += utf8 + "\n"; }

int fail(int status, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kTool, text.c_str());
  return status;
}

// The pending table error as a message, or the text given.
std::string error_text(const std::string& otherwise) {
  return data::LastErrorMessage.empty() ? otherwise : platform::cp1251_to_utf8(data::LastErrorMessage);
}

void print_row(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t c = 0; c < cells.size(); ++c) line += (c ? " | " : "") + data::TrimStr(cells[c]);
  add_line(platform::cp1251_to_utf8(line));
}

void print_heading(const std::string& what, const std::string& table) {
  add_line("== " + what + " " + platform::cp1251_to_utf8(table));
}

// Records 1 on of a table in the store, as loaded (no working copy is made).
void print_store_table(data::RegisterKind kind, const std::string& name) {
  print_heading("register " + std::to_string(kind), name);
  data::VTableObj* table = nullptr;
  int32_t index = -1;
  data::VDiskFind(name, table, index);
  for (int32_t r = 1; table && r <= table->LastRecord && !data::ErrorPending(); ++r) {
    std::vector<std::string> cells(static_cast<std::size_t>(table->column_count()));
    for (int32_t c = 1; c <= table->column_count(); ++c) table->GetCell(r, c, cells[static_cast<std::size_t>(c) - 1]);
    print_row(cells);
  }
}

// Records 3 on of this month's event log; none while the month has none.
void print_event_log() {
  const std::string name = data::CurrentLogFileName();
  print_heading("log", name);
  if (!platform::file_exists(name)) return;
  data::BaseFObj table;
  if (!table.Open(name) || !table.RequireHeader()) return;
  for (int32_t r = 3; r <= table.LastRecord && !data::ErrorPending(); ++r) {
    std::vector<std::string> cells(static_cast<std::size_t>(table.column_count()));
    for (int32_t c = 1; c <= table.column_count(); ++c) table.GetCell(r, c, cells[static_cast<std::size_t>(c) - 1]);
    print_row(cells);
  }
}

int inspect(const std::string& dir, const std::string& operator_text) {
  int32_t code = 0;
  int bad = 0;
  data::StrToIntTrim(operator_text, code, bad);
  if (bad != 0 || !data::IsValidOperatorCode(code))
    return fail(kWrongUse, "the operator code must be a number from 1 to 999, not \"" + operator_text + "\"");
  if (!platform::set_current_dir_system(dir)) return fail(kNoDataSet, "no data directory " + dir);
  if (!platform::file_exists(data::kVDiskStateFile))
    return fail(kNoDataSet, "no data set in " + dir + " (no " + data::kVDiskStateFile + ")");

  data::InitErrorTexts();
  data::CreateDefinitionRegistries();
  data::VDiskInit();
  // A damaged state file ends in the fatal-error routine, which throws here.
  try {
    if (!data::VDiskLoadState() || data::ErrorPending())
      return fail(kDamaged, "the state file of " + dir + " cannot be read: " + error_text("not loaded"));
  } catch (const platform::ProcessExit&) {
    return fail(kDamaged, "the state file of " + dir + " is damaged: " + error_text("unreadable"));
  }
  const std::string u = data::WorkFilePrefix('U', code), n = data::WorkFilePrefix('N', code),
                    f = data::WorkFilePrefix('F', code);
  for (data::RegisterKind kind : kWorkingKinds) print_store_table(kind, data::OperatorWorkFile(kind, u, n, f));
  try {
    print_event_log();
  } catch (const platform::ProcessExit&) {
    return fail(kDamaged, "the event log of " + dir + " is damaged: " + error_text("unreadable"));
  }
  if (data::ErrorPending())
    return fail(kDamaged, "the event log of " + dir + " cannot be read: " + error_text("unreadable"));
  std::fwrite(g_output.data(), 1, g_output.size(), stdout);
  return std::fflush(stdout) == 0 ? kPrinted : fail(kDamaged, "the output could not be written");
}

}  // namespace
}  // namespace orvel

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA_DIR OPERATOR_CODE\n", argv[0]);
    return orvel::kWrongUse;
  }
  orvel::platform::set_command_line(argc, argv);
  orvel::platform::ui::install_backend(std::make_unique<orvel::tools::ConsoleBackend>(orvel::kTool));
  orvel::platform::set_exit_handler([](int status) { throw orvel::platform::ProcessExit{status}; });
  return orvel::inspect(argv[1], argv[2]);
}
