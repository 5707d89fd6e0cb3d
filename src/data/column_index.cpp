#include "data/column_index.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <functional>
#include <vector>

#include "data/errors.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "data/table_writes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::data {

namespace {

std::string trim_right_blanks(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// The key under which a cell or a value is filed: trimmed and upper-cased.
// Every comparison of KeyCompare implies equal keys, so the records filed
// under a value's key are the only candidates for any of them.
std::string key_of(const std::string& text) { return platform::upper_cp1251(TrimStr(text)); }

bool cell_matches(const std::string& cell, const std::string& value, KeyCompare compare) {
  switch (compare) {
    case KeyCompare::kTrimmedUpper: return key_of(cell) == key_of(value);
    case KeyCompare::kUpper: return platform::upper_cp1251(cell) == platform::upper_cp1251(value);
    case KeyCompare::kExact: return cell == trim_right_blanks(value);
  }
  return false;
}

// The records filed under one key, in ascending order. Keys are mostly
// unique: the first record is held in place and only the others need a
// vector of their own.
struct KeyRecords {
  std::string key;
  uint64_t hash = 0;
  int32_t first = -1;          // -1: none (a key whose records were all taken away)
  std::vector<int32_t> more;  // the others, each above first

  bool empty() const { return first < 0; }
  // Files a record above every record filed.
  void append(int32_t record) {
    if (first < 0)
      first = record;
    else
      more.push_back(record);
  }
  void insert(int32_t record) {
    if (first < 0) {
      first = record;
    } else if (record < first) {
      more.insert(more.begin(), first);
      first = record;
    } else {
      more.insert(std::lower_bound(more.begin(), more.end(), record), record);
    }
  }
  void erase(int32_t record) {
    if (record == first) {
      if (more.empty()) {
        first = -1;
      } else {
        first = more.front();
        more.erase(more.begin());
      }
      return;
    }
    const auto r = std::lower_bound(more.begin(), more.end(), record);
    if (r != more.end() && *r == record) more.erase(r);
  }
  // The first record from at_least on that is at most last and passes ok.
  template <typename Ok>
  int32_t first_from(int32_t at_least, int32_t last, Ok ok) const {
    if (first < 0) return 0;
    if (first >= at_least) {
      if (first > last) return 0;
      if (ok(first)) return first;
    }
    for (auto r = std::lower_bound(more.begin(), more.end(), at_least); r != more.end() && *r <= last; ++r)
      if (ok(*r)) return *r;
    return 0;
  }
};

// The keys of an index in one open-addressed table (linear probing): a key
// costs no allocation of its own beyond its text, and the whole index is
// freed at once. Keys are never taken out (one whose records all went stays,
// empty), so a probe ends at the first free slot.
class KeyTable {
 public:
  void clear() {
    keys_.clear();
    slots_.clear();
  }
  void reserve(std::size_t n) {
    keys_.reserve(n);
    if (slots_.size() < 2 * n) rehash(2 * n);
  }
  const KeyRecords* find(const std::string& key) const {
    if (slots_.empty()) return nullptr;
    const uint64_t hash = hash_of(key);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const uint32_t slot = slots_[i];
      if (slot == 0) return nullptr;
      const KeyRecords& k = keys_[slot - 1];
      if (k.hash == hash && k.key == key) return &k;
    }
  }
  KeyRecords* find(const std::string& key) {
    return const_cast<KeyRecords*>(static_cast<const KeyTable*>(this)->find(key));
  }
  // The records of the key, filed anew (empty) when it has none yet.
  KeyRecords& at(std::string key) {
    if (2 * (keys_.size() + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    const uint64_t hash = hash_of(key);
    std::size_t i = hash & (slots_.size() - 1);
    for (;; i = (i + 1) & (slots_.size() - 1)) {
      const uint32_t slot = slots_[i];
      if (slot == 0) break;
      KeyRecords& k = keys_[slot - 1];
      if (k.hash == hash && k.key == key) return k;
    }
    keys_.push_back(KeyRecords{std::move(key), hash, -1, {}});
    slots_[i] = static_cast<uint32_t>(keys_.size());
    return keys_.back();
  }

 private:
  static uint64_t hash_of(const std::string& key) { return std::hash<std::string>{}(key); }
  // At least n slots, a power of two; every key filed again.
  void rehash(std::size_t n) {
    std::size_t size = 16;
    while (size < n) size *= 2;
    slots_.assign(size, 0);
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      std::size_t i = keys_[k].hash & (size - 1);
      while (slots_[i] != 0) i = (i + 1) & (size - 1);
      slots_[i] = static_cast<uint32_t>(k + 1);
    }
  }
  std::vector<KeyRecords> keys_;
  std::vector<uint32_t> slots_;  // 0 free, else the key's place in keys_ + 1
};

struct ColumnIndex {
  // What the index was built for.
  std::string path;
  int32_t column = 0;
  int32_t record_length = 0;
  int32_t offset = 0;
  int32_t width = 0;
  bool scrambled = false;
  // The file as it stood when the index was last brought up to date, and the
  // count of the table layer's changes then (TableWriteCount).
  FileStamp stamp;
  uint64_t writes = 0;
  // Built from a file changed by another process that had not settled: read
  // once more when it has (a later change in the same tick of the file's
  // clock would not show in its stamp).
  bool recheck = false;
  // A record did not hold what the index said: read the file anew.
  bool stale = false;
  // The cell of every record (without trailing blanks), and the records of
  // each key in ascending order.
  std::vector<std::string> cells;
  KeyTable rows;
  uint64_t last_use = 0;

  bool built_for(const std::string& p, int32_t col, int32_t rl, int32_t off, int32_t w, bool scr) const {
    return path == p && column == col && record_length == rl && offset == off && width == w &&
           scrambled == scr;
  }
};

constexpr std::size_t kMaxIndexes = 8;
// Records are read for an index in chunks of about this many bytes.
constexpr int64_t kReadChunk = 1 << 20;

std::vector<std::unique_ptr<ColumnIndex>> indexes;
uint64_t use_counter = 0;
uint64_t build_count = 0;

// Reads count bytes at offset; false unless all were read.
bool read_fully(platform::RecordFile& file, int64_t offset, char* buffer, int64_t count) {
  while (count > 0) {
    const int64_t n = file.read_at(offset, buffer, count);
    if (n <= 0) return false;
    offset += n;
    buffer += n;
    count -= n;
  }
  return true;
}

// The cell of a record as read from the file (stored form at file position
// position), unscrambled, without trailing blanks.
std::string plain_cell(const ColumnIndex& ix, std::string cell, int64_t position) {
  if (ix.scrambled) {
    // Stored byte at file position p is plain + K[p mod 256].
    for (int32_t i = 0; i < ix.width; ++i) {
      const uint8_t key = ScrambleKey[static_cast<std::size_t>((position + i) % 256)];
      cell[static_cast<std::size_t>(i)] =
          static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(cell[static_cast<std::size_t>(i)]) - key));
    }
  }
  return trim_right_blanks(std::move(cell));
}

void file_row(ColumnIndex& ix, const std::string& key, int32_t record) { ix.rows.at(key).insert(record); }

void unfile_row(ColumnIndex& ix, const std::string& key, int32_t record) {
  if (KeyRecords* records = ix.rows.find(key)) records->erase(record);
}

// Reads records first .. count - 1 of the file into ix.cells (sized to hold
// them) and files them after the records already filed (all below first);
// false when the file cannot be read.
bool read_records(ColumnIndex& ix, platform::RecordFile& file, int64_t first, int64_t count) {
  const int64_t rl = ix.record_length;
  const int64_t per_chunk = std::max<int64_t>(1, kReadChunk / rl);
  std::string chunk;
  for (; first < count; first += per_chunk) {
    const int64_t n = std::min(per_chunk, count - first);
    chunk.resize(static_cast<std::size_t>(n * rl));
    if (!read_fully(file, first * rl, chunk.data(), n * rl)) return false;
    for (int64_t k = 0; k < n; ++k) {
      const int64_t record = first + k;
      std::string cell = plain_cell(
          ix, std::string(chunk, static_cast<std::size_t>(k * rl + ix.offset), static_cast<std::size_t>(ix.width)),
          record * rl + ix.offset);
      ix.rows.at(key_of(cell)).append(static_cast<int32_t>(record));
      ix.cells[static_cast<std::size_t>(record)] = std::move(cell);
    }
  }
  return true;
}

// The record count of the open file, or -1.
int64_t record_count(const ColumnIndex& ix, platform::RecordFile& file) {
  const int64_t size = file.size();
  if (size < 0 || ix.record_length <= 0) return -1;
  const int64_t count = size / ix.record_length;
  return count > std::numeric_limits<int32_t>::max() ? -1 : count;
}

// (Re)builds ix from its file; false when the file cannot be read.
bool build(ColumnIndex& ix, const std::string& name) {
  ++build_count;
  ix.cells.clear();
  ix.rows.clear();
  ix.stale = false;
  FileStamp before;
  if (!FileStampOf(name, before)) return false;
  ix.writes = TableWriteCount();
  platform::RecordFile file;
  if (!file.open_read_only(name)) return false;
  const int64_t count = record_count(ix, file);
  if (count < 0) return false;
  ix.cells.resize(static_cast<std::size_t>(count));
  ix.rows.reserve(static_cast<std::size_t>(count));
  if (!read_records(ix, file, 0, count)) return false;
  file.close();

  FileStamp after;
  const bool unchanged = FileStampOf(name, after) && after == before;
  ix.stamp = after;
  ix.recheck = !(unchanged && FileStampSettled(after));
  return true;
}

// Brings ix up to date from the records the table layer changed since it was
// last brought up to date (rows, and every record from cut_from on): those
// alone are read. False when the file cannot be read (the index is then to
// be built anew).
bool update(ColumnIndex& ix, const std::string& name, const std::vector<int32_t>& rows, int32_t cut_from,
            uint64_t writes) {
  platform::RecordFile file;
  if (!file.open_read_only(name)) return false;
  const int64_t count = record_count(ix, file);
  if (count < 0) return false;
  const int64_t old_count = static_cast<int64_t>(ix.cells.size());
  // Records from keep on are dropped and read again: those cut off or beyond
  // the old end.
  const int64_t keep = std::min({old_count, count, static_cast<int64_t>(cut_from)});
  for (int64_t r = old_count - 1; r >= keep; --r)
    unfile_row(ix, key_of(ix.cells[static_cast<std::size_t>(r)]), static_cast<int32_t>(r));
  ix.cells.resize(static_cast<std::size_t>(count));
  if (!read_records(ix, file, keep, count)) return false;

  const int64_t rl = ix.record_length;
  std::string cell(static_cast<std::size_t>(ix.width), ' ');
  for (int32_t r : rows) {
    if (r < 0 || r >= keep) continue;
    const int64_t position = r * rl + ix.offset;
    if (!read_fully(file, position, cell.data(), ix.width)) return false;
    std::string now = plain_cell(ix, cell, position);
    std::string& was = ix.cells[static_cast<std::size_t>(r)];
    if (now == was) continue;
    const std::string old_key = key_of(was), new_key = key_of(now);
    if (old_key != new_key) {
      unfile_row(ix, old_key, r);
      file_row(ix, new_key, r);
    }
    was = std::move(now);
  }
  file.close();
  ix.writes = writes;
  return FileStampOf(name, ix.stamp);
}

// The current index of the table's column, built or rebuilt as needed;
// nullptr when the file cannot be read.
ColumnIndex* index_for(BaseFObj& table, int32_t col) {
  const std::string& name = table.TableName;
  const std::string path = platform::full_path(name);
  const ColumnRec& column = table.Format->Columns[static_cast<std::size_t>(col)];
  const int32_t rl = table.record_length();
  const bool scrambled = table.IsScrambled();

  ColumnIndex* ix = nullptr;
  for (auto& entry : indexes)
    if (entry->built_for(path, col, rl, column.Offset, column.Width, scrambled)) ix = entry.get();

  if (ix) {
    FileStamp now;
    if (!FileStampOf(name, now)) return nullptr;
    const uint64_t writes = TableWriteCount();
    const bool moved = !(now == ix->stamp);
    std::vector<int32_t> rows;
    int32_t cut_from = std::numeric_limits<int32_t>::max();
    // What the table layer changed is read from the records it wrote, as
    // long as the file is the same one and every change of it since is known.
    const bool known = !ix->stale && now.device == ix->stamp.device && now.inode == ix->stamp.inode &&
                       (writes == ix->writes || TableWritesSince(path, ix->writes, rows, cut_from));
    const bool noted = !rows.empty() || cut_from != std::numeric_limits<int32_t>::max();
    if (!known || (moved && !noted)) {
      // Changed by another process (or replaced): read whole.
      if (!build(*ix, name)) return nullptr;
    } else if (noted) {
      if (!update(*ix, name, rows, cut_from, writes) && !build(*ix, name)) return nullptr;
    } else {
      ix->writes = writes;
      if (ix->recheck && FileStampSettled(now) && !build(*ix, name)) return nullptr;
    }
  } else {
    if (indexes.size() >= kMaxIndexes) {
      auto oldest = std::min_element(indexes.begin(), indexes.end(),
                                     [](const auto& a, const auto& b) { return a->last_use < b->last_use; });
      indexes.erase(oldest);
    }
    auto fresh = std::make_unique<ColumnIndex>();
    fresh->path = path;
    fresh->column = col;
    fresh->record_length = rl;
    fresh->offset = column.Offset;
    fresh->width = column.Width;
    fresh->scrambled = scrambled;
    if (!build(*fresh, name)) return nullptr;
    ix = fresh.get();
    indexes.push_back(std::move(fresh));
  }
  ix->last_use = ++use_counter;
  return ix;
}

// The first record >= first filed under value's key that passes the
// comparison; 0 when none.
int32_t find_in(const ColumnIndex& ix, const std::string& value, int32_t first, int32_t last,
                KeyCompare compare) {
  const KeyRecords* records = ix.rows.find(key_of(value));
  if (!records) return 0;
  return records->first_from(first, last, [&](int32_t r) {
    return cell_matches(ix.cells[static_cast<std::size_t>(r)], value, compare);
  });
}

bool column_ok(BaseFObj& table, int32_t col) {
  if (col >= 1 && col <= table.column_count()) return true;
  FatalError(kErrColumnOutOfTable, table.TableName);
  return false;
}

}  // namespace

bool FileStampOf(const std::string& name, FileStamp& stamp) {
  platform::FileStatus status;
  if (!platform::file_status(name, status) || !status.is_file) return false;
  stamp.device = status.device;
  stamp.inode = status.inode;
  stamp.size = status.size;
  stamp.mtime_ns = status.mtime_ns;
  return true;
}

bool FileStampSettled(const FileStamp& stamp) {
  return platform::wall_clock_ns() - stamp.mtime_ns >= int64_t{kIndexSettleSeconds} * 1'000'000'000;
}

int32_t ScanFindRow(BaseFObj& table, int32_t col, const std::string& value, int32_t first,
                    KeyCompare compare) {
  if (ErrorPending() || !table.IsOpen() || !column_ok(table, col)) return 0;
  std::string cell;
  for (int32_t r = std::max(first, 1); r <= table.LastRecord && !ErrorPending(); ++r) {
    if (!table.ReadRecord(r)) break;
    table.ExtractCell(table.Buffer, col, cell);
    if (cell_matches(cell, value, compare)) return r;
  }
  return 0;
}

int32_t IndexedFindRow(BaseFObj& table, int32_t col, const std::string& value, int32_t first,
                       KeyCompare compare) {
  if (ErrorPending() || !table.IsOpen() || !column_ok(table, col)) return 0;
  first = std::max(first, 1);
  // Two tries: should the record found not hold what the index says (a change
  // the file's stamp did not show), the index is built again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ColumnIndex* ix = index_for(table, col);
    if (!ix) break;
    const int32_t row = find_in(*ix, value, first, table.LastRecord, compare);
    if (row == 0) return 0;
    // The caller gets the record in the table's buffer, as after a scan.
    if (!table.ReadRecord(row)) return 0;
    std::string cell;
    table.ExtractCell(table.Buffer, col, cell);
    if (cell == ix->cells[static_cast<std::size_t>(row)]) return row;
    ix->stale = true;
  }
  return ScanFindRow(table, col, value, first, compare);
}

void DropColumnIndexes() { indexes.clear(); }

uint64_t ColumnIndexBuildCount() { return build_count; }

}  // namespace orvel::data
