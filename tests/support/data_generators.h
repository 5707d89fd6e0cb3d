// Data generators for tests and benchmarks: a large stock table and months of
// period registers of any size, written with the program's own table code into
// the current data directory, so that every file is one the program itself
// could have written.
//
// The generated stock item n (1, 2, ...) has the code n as 6 digits, a name of
// its number, a price between 0.50 and 99.49, the tax group "Б" and the unit
// "БР", and an EAN-13-shaped barcode of its number.
//
// The registers are those of the sales the generated items could have made: one
// cashier selling on one device, each document a header row in register 1, a
// payment row in register 2 and its item rows in register 3, every amount from
// data::ComputeLineAmounts (the computation the working registers use), so the
// rows of a document add up as the program's sum check demands; now and then a
// removed line in register 5, a service cash deposit in register 101, an
// invoice in register 601; and the month's event log (switch on, log-in,
// log-out, switch off every day).
#pragma once

#include <cstdint>
#include <string>

namespace orvel::testing {

// ---- Stock ----

std::string generated_stock_code(int32_t n);
// The name field: the name padded to 38 characters, the tax group letter, a
// blank and the unit (43 characters).
std::string generated_stock_name(int32_t n);
// The price text: two decimals.
std::string generated_stock_price(int32_t n);
std::string generated_stock_barcode(int32_t n);

// Appends the generated items first .. first + count - 1 to STOKI.TLK (which
// must exist), in code order; first must follow the last code there, so the
// code column stays sorted. Its last change is dated an hour back, as a
// stock table between edits is (its index then counts as settled). False when
// a table error is pending afterwards.
bool append_generated_stock(int32_t first, int32_t count);

// ---- Registers ----

struct RegisterMonths {
  // The last month generated, "YYMM", and how many months end with it.
  std::string last_period;
  int32_t months = 12;
  // Sales per day (every day of each month), each with 1 .. max_lines lines
  // of the generated stock items first_item .. first_item + items - 1.
  int32_t documents_per_day = 40;
  int32_t max_lines = 9;
  int32_t first_item = 4;
  int32_t items = 1000;
  // The cashier (1 .. 999), its name, and the device's serial number.
  int32_t operator_code = 1;
  std::string operator_name = "Демо касиер";  // UTF-8
  std::string device_serial = "DT000001";
  // Further cashiers: document d is sold by operator_code + d mod operators.
  int32_t operators = 1;
  // A second device, when not empty, sells every seventh document.
  std::string second_device_serial;
  // Every card_every-th document is paid by card ("D") and every
  // combined_every-th in two parts, card then cash (0: never); now and then
  // (every storno_every-th document, 0: never) a line of a document goes back
  // in a storno (register 4). An invoice now and then belongs to a receipt
  // document (its number "Р." and the sale number) when receipt_invoices is
  // set, and the day's cash is taken out of the till after the last sale when
  // withdrawals is set.
  int32_t card_every = 0;
  int32_t combined_every = 0;
  int32_t storno_every = 0;
  bool receipt_invoices = false;
  bool withdrawals = false;
};

// What was written, for checks against reports.
struct GeneratedRegisters {
  int64_t documents = 0;
  int64_t item_rows = 0;
  int64_t annulled_rows = 0;
  int64_t service_rows = 0;
  int64_t invoice_rows = 0;
  int64_t log_rows = 0;
  int64_t payment_rows = 0;
  int64_t combined_payments = 0;
  int64_t storno_rows = 0;
  // The sums of register 3's amount due and VAT over every document.
  double gross = 0;
  double vat = 0;
};

// Writes the months' register files REGS\R18_1_YYMM.TLK, R18_2, R18_3, R18_4,
// R18_5, RN_YYMM, RF_YYMM and LOG_YYMM (REGS made when missing; a file that exists
// is written anew), stored as the register definitions say (scrambled and
// protected once the definition registries exist). The day's service deposit (before its first sale) and
// the sales share the document numbers from 1 on through all months; the УНП
// of sale number d is the serial of the device that sold it + "-" + the code
// of the cashier who sold it as 4 digits + "-" + d as 7 digits. The VAT rate is that of the tax group "Б" at 20 %,
// prices including VAT. False when a table error is pending afterwards.
bool generate_registers(const RegisterMonths& wanted, GeneratedRegisters& out);

// The busy months the benchmarks run on, months of them ending with
// lastPeriod: 800 receipts a day of 1 .. 9 lines of 5,000 items, three
// cashiers and two devices, every fourth paid by card and every twentieth in
// two parts, a storno line every 200th, invoices over receipts.
RegisterMonths busy_months(const std::string& lastPeriod, int32_t months);

}  // namespace orvel::testing
