// The table the record editor reads and writes: the browsed table's disk file
// when it is there (the browser writes an in-memory table to its file before an
// edit), otherwise the table of the in-memory store of that name.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::data {
class BaseFObj;
class VTableObj;
}  // namespace orvel::data

namespace orvel::admin {

class EditedTable {
 public:
  // Opens the table unless it is already the current one (disk or store).
  explicit EditedTable(const std::string& name);
  ~EditedTable();
  EditedTable(const EditedTable&) = delete;
  EditedTable& operator=(const EditedTable&) = delete;

  bool Ok() const { return disk_ != nullptr || store_ != nullptr; }
  int32_t LastRecord() const;
  int32_t Width(int32_t col) const;
  // The cell without trailing blanks; empty outside the table.
  std::string Cell(int32_t row, int32_t col);
  void SetCell(int32_t row, int32_t col, const std::string& text);
  // A record of blanks; a cell put into a record (cut to its width, padded).
  std::string BlankRecord() const;
  void Put(std::string& record, int32_t col, const std::string& text) const;
  std::string Get(const std::string& record, int32_t col) const;
  std::string Read(int32_t row);
  // Writes record at row (last + 1 appends).
  void Write(int32_t row, const std::string& record);
  // The first data record (from 3) other than except whose column col, trimmed
  // and upper-cased, equals (or, contains) value trimmed and upper-cased; 0 when
  // none or value is empty.
  int32_t FindEqual(const std::string& value, int32_t col, int32_t except = 0);
  int32_t FindContaining(const std::string& value, int32_t col);

 private:
  int32_t Find(const std::string& value, int32_t col, int32_t except, bool exact);

  data::BaseFObj* disk_ = nullptr;
  data::VTableObj* store_ = nullptr;
  bool pushed_ = false;
};

// The first active operator other than row except whose device operator code
// is code; 0 when none (or code is no code, 0 or less). Two such operators
// would print the same operator code in the device on their receipts.
int32_t DeviceCodeHolder(EditedTable& operators, int64_t code, int32_t except);

}  // namespace orvel::admin
