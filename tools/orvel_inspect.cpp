// Reads back what the program wrote into a data directory, with the program's
// own code: the in-memory store loaded from its state file "DStack.set" (the
// operator's working register tables live there) and a month's event log
// register. For scripts that check a run of the real program.
//
//   orvel_inspect DATA_DIR OPERATOR_CODE [YYMM]
//
// Prints, as UTF-8 text, one item a line, its fields joined by " | ", each
// trimmed:
//   operator | <code>
//   line | <n> | <code> | <name> | <quantity> | <price> | <value>
//                  one per row of the operator's sold-items table (register
//                  3): the price as sold (with VAT when the price list holds
//                  prices with VAT), the value the line's amount due
//   service | <amount>      the row of a service cash document (register 101)
//   total | <amount>        the document's amount due (the sales row, register
//                           1; 0.00 without one)
//   document | <number>     the document number of the sales row, when there is one
//   unp | <УНП>             its unique sale number, when there is one
//   log | <table name>
//   event | <cell> | ...    one per row of the month's event log (this month by
//                           the local clock unless YYMM is given), from record 3
//   register | <kind> | <table name>
//   row | <kind> | <cell> | ...
//                           the same for the month's sales (1), payments (2),
//                           sold items (3) and storno items (4) registers
// Amounts have two decimals (more where the number has more).
//
// Exit status: 0 printed; 2 wrong use; 3 no data set there (the directory or
// its state file is missing); 4 the data set is damaged (the state file or the
// event log cannot be read); the message on stderr says which, and nothing is
// printed.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console_backend.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/line_amounts.h"
#include "data/registers.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/backend.h"

namespace orvel {
namespace {

const char* const kTool = "orvel_inspect";

enum ExitStatus { kPrinted = 0, kWrongUse = 2, kNoDataSet = 3, kDamaged = 4 };

// What is printed, held back until everything was read: a damaged data set
// prints nothing but the message.
std::string g_output;

int fail(int status, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kTool, text.c_str());
  return status;
}

// The pending table error as a message, or the text given.
std::string error_text(const std::string& otherwise) {
  return data::LastErrorMessage.empty() ? otherwise : platform::cp1251_to_utf8(data::LastErrorMessage);
}

// One output line of Windows-1251 fields.
void print(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t c = 0; c < fields.size(); ++c) line += (c ? " | " : "") + data::TrimStr(fields[c]);
  g_output += platform::cp1251_to_utf8(line) + "\n";
}

std::string amount_text(double x) {
  return data::RoundFloat(2, x) == x ? data::FloatToDecimalsStr(x, 2) : data::FloatToStrTrimmed(x);
}

std::string amount_text(const std::string& cell) { return amount_text(data::NumberOrZero(cell)); }

using Row = std::vector<std::string>;

// Cell col (from 1) of a row; empty past its end.
std::string cell(const Row& row, std::size_t col) { return col <= row.size() ? row[col - 1] : std::string(); }

// The rows (records 1 on) of a working table of the store; none without it.
std::vector<Row> store_rows(const std::string& name) {
  std::vector<Row> rows;
  data::VTableObj* table = nullptr;
  int32_t index = -1;
  data::VDiskFind(name, table, index);
  for (int32_t r = 1; table && r <= table->LastRecord && !data::ErrorPending(); ++r) {
    Row cells(static_cast<std::size_t>(table->column_count()));
    for (int32_t c = 1; c <= table->column_count(); ++c)
      table->GetCell(r, c, cells[static_cast<std::size_t>(c) - 1]);
    rows.push_back(cells);
  }
  return rows;
}

void print_document(int32_t code) {
  const std::string u = data::WorkFilePrefix('U', code), n = data::WorkFilePrefix('N', code),
                    f = data::WorkFilePrefix('F', code);
  print({"operator", std::to_string(code)});
  int32_t line = 0;
  for (const auto& row : store_rows(data::OperatorWorkFile(3, u, n, f))) {
    // Code, name, quantity, unit price, VAT rate, amount due.
    const double price = data::SoldPriceOfUnitPrice(data::NumberOrZero(cell(row, 6)), data::NumberOrZero(cell(row, 8)));
    print({"line", std::to_string(++line), cell(row, 3), cell(row, 4), cell(row, 5), amount_text(price),
           amount_text(cell(row, 10))});
  }
  for (const auto& row : store_rows(data::OperatorWorkFile(101, u, n, f))) print({"service", amount_text(cell(row, 4))});
  const auto sales = store_rows(data::OperatorWorkFile(1, u, n, f));
  print({"total", amount_text(sales.empty() ? std::string() : cell(sales[0], 11))});
  if (sales.empty()) return;
  print({"document", cell(sales[0], 2)});
  print({"unp", cell(sales[0], 1)});
}

// Records 3 on of a register of the month, each after the fields of lead;
// none while the month has none.
void print_register_rows(const std::string& name, const std::vector<std::string>& lead) {
  if (!platform::file_exists(name)) return;
  data::BaseFObj table;
  if (!table.Open(name) || !table.RequireHeader()) return;
  for (int32_t r = 3; r <= table.LastRecord && !data::ErrorPending(); ++r) {
    std::vector<std::string> cells = lead;
    cells.resize(lead.size() + static_cast<std::size_t>(table.column_count()));
    for (int32_t c = 1; c <= table.column_count(); ++c)
      table.GetCell(r, c, cells[lead.size() + static_cast<std::size_t>(c) - 1]);
    print(cells);
  }
}

int inspect(const std::string& dir, const std::string& operator_text, const std::string& month) {
  int32_t code = 0;
  int bad = 0;
  data::StrToIntTrim(operator_text, code, bad);
  if (bad != 0 || !data::IsValidOperatorCode(code))
    return fail(kWrongUse, "the operator code must be a number from 1 to 999, not \"" + operator_text + "\"");
  const std::string log_name = month.empty() ? data::CurrentLogFileName() : data::RegisterFileName(month, 200);
  if (log_name.empty()) return fail(kWrongUse, "the month must be given as YYMM, not \"" + month + "\"");
  const data::RegisterKind kinds[] = {1, 2, 3, 4};
  std::vector<std::string> register_names;
  for (const data::RegisterKind kind : kinds)
    register_names.push_back(month.empty() ? data::CurrentRegisterFileName(kind) : data::RegisterFileName(month, kind));
  if (!platform::set_current_dir_system(dir)) return fail(kNoDataSet, "no data directory " + dir);
  if (!platform::file_exists(data::kVDiskStateFile))
    return fail(kNoDataSet, "no data set in " + dir + " (no " + data::kVDiskStateFile + ")");

  data::InitErrorTexts();
  data::CreateDefinitionRegistries();
  data::VDiskInit();
  // A damaged file ends in the fatal-error routine, which throws here.
  try {
    if (!data::VDiskLoadState() || data::ErrorPending())
      return fail(kDamaged, "the state file of " + dir + " cannot be read: " + error_text("not loaded"));
    // The price-list setting (prices with or without VAT); a workplace the
    // settings refuse leaves the default.
    data::LoadSettings();
    data::TerminateFlag = false;
    if (data::ErrorPending())
      return fail(kDamaged, "the settings of " + dir + " cannot be read: " + error_text("unreadable"));
    print_document(code);
  } catch (const platform::ProcessExit&) {
    return fail(kDamaged, "the data set in " + dir + " is damaged: " + error_text("unreadable"));
  }
  try {
    print({"log", log_name});
    print_register_rows(log_name, {"event"});
  } catch (const platform::ProcessExit&) {
    return fail(kDamaged, "the event log of " + dir + " is damaged: " + error_text("unreadable"));
  }
  if (data::ErrorPending())
    return fail(kDamaged, "the event log of " + dir + " cannot be read: " + error_text("unreadable"));
  for (std::size_t k = 0; k < register_names.size(); ++k) {
    const std::string kind = std::to_string(kinds[k]);
    try {
      print({"register", kind, register_names[k]});
      print_register_rows(register_names[k], {"row", kind});
    } catch (const platform::ProcessExit&) {
      return fail(kDamaged, "register " + register_names[k] + " of " + dir + " is damaged: " + error_text("unreadable"));
    }
    if (data::ErrorPending())
      return fail(kDamaged, "register " + register_names[k] + " of " + dir + " cannot be read: " + error_text("unreadable"));
  }
  std::fwrite(g_output.data(), 1, g_output.size(), stdout);
  return std::fflush(stdout) == 0 ? kPrinted : fail(kDamaged, "the output could not be written");
}

}  // namespace
}  // namespace orvel

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s DATA_DIR OPERATOR_CODE [YYMM]\n", argv[0]);
    return orvel::kWrongUse;
  }
  orvel::platform::set_command_line(argc, argv);
  orvel::platform::ui::install_backend(std::make_unique<orvel::tools::ConsoleBackend>(orvel::kTool));
  orvel::platform::set_exit_handler([](int status) { throw orvel::platform::ProcessExit{status}; });
  orvel::data::TempMessageHook = [](const std::string&, const std::string& text, double) {
    std::fprintf(stderr, "%s: %s\n", orvel::kTool, orvel::platform::cp1251_to_utf8(text).c_str());
  };
  return orvel::inspect(argv[1], argv[2], argc == 4 ? argv[3] : "");
}
