#include <unordered_map>

#include "data/column_index.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "data/vdisk_internal.h"
#include "platform/files.h"

namespace orvel::data {

namespace {

struct CopyState {
  // What was written: the table's format text and records.
  std::string format;
  std::string records;
  // The copy's two files as they were left.
  FileStamp data_stamp, format_stamp;
  bool plain = false;
  // The format file holds format (the conversion to plain storage has not
  // rewritten it).
  bool format_as_written = true;
};

std::unordered_map<std::string, CopyState>& copies() {
  static std::unordered_map<std::string, CopyState> all;
  return all;
}

// The stamps of the copy's files as they stand now; false when one is missing.
bool stamps_of(const std::string& copy, FileStamp& data, FileStamp& format) {
  const std::string data_name = DataFileName(copy);
  return FileStampOf(data_name, data) && FileStampOf(FormatFileName(data_name), format);
}

// The copy's state when its files are as they were left; nullptr otherwise.
CopyState* untouched(const std::string& copy) {
  const auto it = copies().find(platform::full_path(copy));
  if (it == copies().end()) return nullptr;
  FileStamp data, format;
  if (!stamps_of(copy, data, format) || !(data == it->second.data_stamp) || !(format == it->second.format_stamp)) {
    copies().erase(it);
    return nullptr;
  }
  return &it->second;
}

}  // namespace

ControlCopyNeed ControlCopyNeeds(const VTableObj& table, const std::string& copy) {
  const CopyState* state = untouched(copy);
  if (!state) return ControlCopyNeed::kRecordsAndFormat;
  const bool format_current = state->format == format_text(table);
  if (format_current && state->records == stored_records(table))
    return state->plain ? ControlCopyNeed::kNothing : ControlCopyNeed::kMakePlain;
  return format_current && state->format_as_written ? ControlCopyNeed::kRecords : ControlCopyNeed::kRecordsAndFormat;
}

void NoteControlCopyWritten(const VTableObj& table, const std::string& copy) {
  CopyState state;
  if (!stamps_of(copy, state.data_stamp, state.format_stamp)) {
    copies().erase(platform::full_path(copy));
    return;
  }
  state.format = format_text(table);
  state.records = std::string(stored_records(table));
  // Its format file says what the table's does: a conversion to plain storage
  // would find it plain already and leave it as it is.
  state.plain = (table.Format.Flags & kFlagScrambled) == 0;
  copies()[platform::full_path(copy)] = std::move(state);
}

void NoteControlCopyMadePlain(const std::string& copy) {
  const auto it = copies().find(platform::full_path(copy));
  if (it == copies().end()) return;
  const FileStamp format_before = it->second.format_stamp;
  if (!stamps_of(copy, it->second.data_stamp, it->second.format_stamp)) {
    copies().erase(it);
    return;
  }
  it->second.plain = true;
  if (!(it->second.format_stamp == format_before)) it->second.format_as_written = false;
}

void ForgetControlCopies() { copies().clear(); }

}  // namespace orvel::data
