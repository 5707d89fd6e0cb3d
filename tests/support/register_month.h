// Test and benchmark support: a consistent month of the sales registers made
// with the program's own table code. Each document of the month has one row
// in register 1 (sales), one cash row in register 2 (payments) and its item
// rows in register 3, one after the other as commits leave them; all of one
// device and operator, УНП sequences from 1, document numbers from 1, each
// item 1 x 1.20 at 20 % VAT included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/disk_table.h"
#include "data/register_files.h"
#include "data/registers.h"
#include "data/strings.h"
#include "platform/text.h"

namespace orvel::testing {

struct RegisterMonth {
  std::string period;  // YYMM
  int32_t documents = 0;
  int32_t lines = 1;  // item rows per document
  std::string serial = "DT000001";
  int32_t operator_code = 1;
  std::string date = "01.01.2024";  // of every document
};

// Appends the month's rows to its registers 1, 2 and 3 (made from their
// samples when missing). False when a table error is pending afterwards.
inline bool write_register_month(const RegisterMonth& m) {
  const std::string op = data::IntToStrZeroPad(m.operator_code, 4);
  const std::string time = "10:00:00";
  struct Kind {
    data::RegisterKind kind;
    data::BaseFObj table;
  } kinds[3] = {{1, {}}, {2, {}}, {3, {}}};
  for (Kind& k : kinds) {
    const std::string name = data::RegisterFileName(m.period, k.kind);
    if (!data::EnsureRegisterFile(k.kind, name) || !k.table.Open(name)) return false;
  }
  auto append = [](data::BaseFObj& t, const std::vector<std::string>& cells) {
    std::string record(static_cast<std::size_t>(t.record_length()), ' ');
    for (std::size_t c = 0; c < cells.size(); ++c) t.PutCellTo(record, static_cast<int32_t>(c) + 1, cells[c]);
    t.WriteRecordFrom(t.LastRecord + 1, record);
  };
  const std::string gross = data::FloatToStrTrimmed(1.2 * m.lines);
  const std::string net = data::FloatToStrTrimmed(1.0 * m.lines);
  const std::string vat = data::FloatToStrTrimmed(0.2 * m.lines);
  for (int32_t d = 1; d <= m.documents && !data::ErrorPending(); ++d) {
    const std::string unp = m.serial + "-" + op + "-" + data::IntToStrZeroPad(d, 7);
    const std::string number = data::IntToStrZeroPad(d, 7);
    append(kinds[0].table, {unp, number, "0001 ОБЕКТ"_cp, m.date, time, "0001", op, net, "0", vat, gross, "", "",
                            m.date, time, "", "", ""});
    append(kinds[1].table, {unp, number, m.date, m.date, gross, m.date, op, net, vat, "P", m.serial});
    for (int32_t l = 1; l <= m.lines; ++l)
      append(kinds[2].table, {unp, number, data::IntToStrZeroPad(l, 6), "СТОКА "_cp + std::to_string(l), "1", "1",
                              "", "20", "0.2000", "1.2000", ""});
  }
  for (Kind& k : kinds) {
    k.table.Flush();
    k.table.Close();
  }
  return !data::ErrorPending();
}

// Appends one row (cells of columns 1, 2, ... in order) to the month file of
// period (YYMM) of the register kind, made from its sample when missing.
// False when it could not be written.
inline bool append_register_row(data::RegisterKind kind, const std::string& period,
                                const std::vector<std::string>& cells) {
  const std::string name = data::RegisterFileName(period, kind);
  data::BaseFObj t;
  if (!data::EnsureRegisterFile(kind, name) || !t.Open(name)) return false;
  std::string record(static_cast<std::size_t>(t.record_length()), ' ');
  for (std::size_t c = 0; c < cells.size(); ++c) t.PutCellTo(record, static_cast<int32_t>(c) + 1, cells[c]);
  return t.WriteRecordFrom(t.LastRecord + 1, record) && !data::ErrorPending();
}

}  // namespace orvel::testing
