/*
 * Gives one way of reading, searching and writing a table, whether it lies on disk or in the
 * virtual disk. The constructor binds the object to at most one of disk_ and store_, reusing the
 * current table if it has the same name and otherwise pushing the wanted one, which the destructor
 * pops again. Other methods branch on those two pointers, and with neither set reads give empty
 * text and writes do nothing. Records are handled as whole strings: a cell is changed in a copy,
 * which must then be written back.
 */
#include "admin/record_editor_table.h"

#include "data/disk_table.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"

namespace orvel::admin {

namespace {

// Searches start here, so a result of 0 can mean "not found" and an except of 0 excludes nothing.
constexpr int32_t kFirstDataRow = 3;

bool SameName(const std::string& a, const std::string& b) {
  return data::UpperCaseStr(data::DataFileName(a)) == data::UpperCaseStr(data::DataFileName(b));
}

}  // namespace

EditedTable::EditedTable(const std::string& name) {
  if (name.empty()) return;
  // A file on disk wins over a table of the same name in the virtual disk. A name found in neither
  // is also tried as a disk table.
  const bool on_disk = data::DataFilePresent(data::DataFileName(name)) || !data::TableOnVDisk(name);
  if (on_disk) {
    data::BaseFObj* current = data::CurrentTable();
    if (current && SameName(current->TableName, name)) {
      // Reused without a push, so pushed_ stays false and the destructor leaves the caller's table
      // current.
      disk_ = current;
    } else if (data::PushTable(name)) {
      disk_ = data::CurrentTable();
      pushed_ = true;
    }
    return;
  }
  if (data::CurrentVTable && SameName(data::CurrentVTable->Name, name)) {
    store_ = data::CurrentVTable;
  } else if (data::VDiskOpenTable(name)) {
    store_ = data::CurrentVTable;
    pushed_ = true;
  }
}

// Pops whatever is on top, so objects that pushed a table must end in the reverse order of their
// creation, as locals do.
EditedTable::~EditedTable() {
  if (!pushed_) return;
  if (disk_) data::PopTable();
  if (store_) data::VDiskPopCurrent();
}

int32_t EditedTable::LastRecord() const {
  if (disk_) return disk_->LastRecord;
  // With no table open this is -1, which makes each row number out of range and lets the search
  // loops end at once.
  return store_ ? store_->LastRecord : -1;
}

int32_t EditedTable::Width(int32_t col) const {
  const data::BaseFMTKit* format = disk_ ? static_cast<const data::BaseFMTKit*>(disk_->Format.get())
                                         : store_ ? &store_->Format : nullptr;
  // Columns count from 1. The 0 returned for an unknown column is what Get, Cell and Find use to
  // recognise it.
  if (!format || col < 1 || col > format->ColumnCount) return 0;
  return format->Columns[col].Width;
}

std::string EditedTable::Read(int32_t row) {
  std::string record;
  // A row out of range gives a record of spaces, not an error.
  if (row < 0 || row > LastRecord()) return BlankRecord();
  if (disk_) {
    disk_->ReadRecordTo(row, record);
  } else if (store_ && store_->ReadRecord(row)) {
    record = store_->Buffer;
  }
  return record;
}

void EditedTable::Write(int32_t row, const std::string& record) {
  if (disk_) {
    disk_->WriteRecordFrom(row, record);
  } else if (store_) {
    store_->Buffer = record;
    store_->WriteRecord(row);
  }
}

std::string EditedTable::BlankRecord() const {
  const int32_t length = disk_ ? disk_->record_length() : store_ ? store_->record_length() : 0;
  return std::string(static_cast<std::size_t>(length), ' ');
}

void EditedTable::Put(std::string& record, int32_t col, const std::string& text) const {
  if (disk_) {
    disk_->PutCellTo(record, col, text);
  } else if (store_) {
    // The virtual table edits cells in its own Buffer, so the record is copied in and out again;
    // what Buffer held before is lost.
    store_->Buffer = record;
    store_->PutCell(col, text);
    record = store_->Buffer;
  }
}

std::string EditedTable::Get(const std::string& record, int32_t col) const {
  std::string text;
  if (col < 1 || Width(col) == 0) return text;
  if (disk_) disk_->ExtractCell(record, col, text);
  if (store_) store_->ExtractCell(record, col, text);
  return text;
}

std::string EditedTable::Cell(int32_t row, int32_t col) {
  if (row < 0 || row > LastRecord() || Width(col) == 0) return {};
  return Get(Read(row), col);
}

// Reads, changes and writes the full record, so the other cells are kept. The row must exist: for
// one out of range Read gives blanks, and those would be written.
void EditedTable::SetCell(int32_t row, int32_t col, const std::string& text) {
  std::string record = Read(row);
  Put(record, col, text);
  Write(row, record);
}

int32_t EditedTable::Find(const std::string& value, int32_t col, int32_t except, bool exact) {
  const std::string wanted = data::UpperCaseStr(data::TrimStr(value));
  // Empty text matches nothing; otherwise it would equal each empty cell and be contained in all
  // of them.
  if (wanted.empty() || Width(col) == 0) return 0;
  for (int32_t row = kFirstDataRow; row <= LastRecord(); ++row) {
    if (row == except) continue;
    const std::string text = data::UpperCaseStr(data::TrimStr(Cell(row, col)));
    if (exact ? text == wanted : text.find(wanted) != std::string::npos) return row;
  }
  return 0;
}

int32_t EditedTable::FindEqual(const std::string& value, int32_t col, int32_t except) {
  return Find(value, col, except, true);
}

int32_t EditedTable::FindContaining(const std::string& value, int32_t col) {
  return Find(value, col, 0, false);
}

// Only active operators hold a code, so that of an inactive one can be given out again. Codes are
// compared as numbers, which makes a stored 0005 equal to 5.
int32_t DeviceCodeHolder(EditedTable& operators, int64_t code, int32_t except) {
  if (code <= 0) return 0;
  for (int32_t row = 3; row <= operators.LastRecord(); ++row) {
    int64_t held = 0;
    if (row != except && data::TrimStr(operators.Cell(row, data::operators::kActive)) == "1" &&
        data::ReadWholeNumber(operators.Cell(row, data::operators::kDeviceCode), held) && held == code)
      return row;
  }
  return 0;
}

}  // namespace orvel::admin
