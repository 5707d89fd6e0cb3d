#include "data/column_index.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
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

std::string_view trim_right_blanks(std::string_view s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// The part of text a key is made of: trimmed of blanks on both sides and cut
// to a short string's length.
std::string_view key_part(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, std::min(text.find_last_not_of(' ') - first + 1, kShortStringMax));
}

// The key under which a cell or a value is filed, into out: its key part
// upper-cased (as upper_cp1251(TrimStr(text))). Every comparison of
// KeyCompare implies equal keys, so the records filed under a value's key are
// the only candidates for any of them.
void key_into(std::string_view text, std::string& out) {
  const std::string_view part = key_part(text);
  out.resize(part.size());
  for (std::size_t i = 0; i < part.size(); ++i)
    out[i] = static_cast<char>(platform::upcase_cp1251(static_cast<unsigned char>(part[i])));
}

std::string key_of(std::string_view text) {
  std::string key;
  key_into(text, key);
  return key;
}

// Whether a and b are equal once both are upper-cased.
bool equal_upper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (platform::upcase_cp1251(static_cast<unsigned char>(a[i])) !=
        platform::upcase_cp1251(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// cell: without trailing blanks, as ExtractCell gives it.
bool cell_matches(std::string_view cell, const std::string& value, KeyCompare compare) {
  switch (compare) {
    case KeyCompare::kTrimmedUpper: return key_of(cell) == key_of(value);
    case KeyCompare::kUpper: return equal_upper(cell, value);
    case KeyCompare::kExact: return cell == trim_right_blanks(value);
  }
  return false;
}

uint64_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

// The hash of the key of a cell or a value (key_into).
uint64_t key_hash(std::string_view text, std::string& key) {
  key_into(text, key);
  return hash_of(key);
}

// One key of an index, known by its hash, and its records in ascending order.
// Keys are mostly unique: the first record is held in place and only the
// others take a list of their own.
struct KeyRecords {
  uint64_t hash = 0;
  int32_t first = -1;  // -1: none (a key whose records were all taken away)
  int32_t more = -1;   // the list of the others (each above first), or -1
};

// The keys of an index in one open-addressed table (linear probing). A slot
// holds the key's place and the upper half of its hash, so that a probe
// reads a key's entry only where that half matches. Keys are told apart by
// their 64-bit hashes alone: two keys of one hash would share their records,
// and every record a lookup takes from the index is checked against the
// record itself. A key costs no allocation of its own, and the whole index is
// freed at once. Keys are never taken out (one whose records all went stays,
// empty), so a probe ends at the first free slot.
class KeyTable {
 public:
  void clear() {
    keys_.clear();
    more_.clear();
    slots_.clear();
  }
  void reserve(std::size_t n) {
    keys_.reserve(n + n / 8 + 16);
    if (slots_.size() < 2 * n) rehash(2 * n);
  }
  // The number of slots (a power of two): a key's probe starts at its hash
  // modulo it.
  std::size_t slot_count() const { return slots_.size(); }
  const KeyRecords* find(uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) return nullptr;
      if (tag_matches(slot, hash) && keys_[place(slot)].hash == hash) return &keys_[place(slot)];
    }
  }
  KeyRecords* find(uint64_t hash) {
    return const_cast<KeyRecords*>(static_cast<const KeyTable*>(this)->find(hash));
  }
  // The records of the key, filed anew (empty) when it has none yet.
  KeyRecords& at(uint64_t hash) {
    if (2 * (keys_.size() + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) break;
      if (tag_matches(slot, hash) && keys_[place(slot)].hash == hash) return keys_[place(slot)];
    }
    keys_.push_back(KeyRecords{hash, -1, -1});
    slots_[i] = (hash & kTag) | keys_.size();
    return keys_.back();
  }

  // Files a record above every record filed under k.
  void append(KeyRecords& k, int32_t record) {
    if (k.first < 0)
      k.first = record;
    else
      more_of(k).push_back(record);
  }
  void insert(KeyRecords& k, int32_t record) {
    if (k.first < 0) {
      k.first = record;
    } else if (record < k.first) {
      std::vector<int32_t>& more = more_of(k);
      more.insert(more.begin(), k.first);
      k.first = record;
    } else {
      std::vector<int32_t>& more = more_of(k);
      more.insert(std::lower_bound(more.begin(), more.end(), record), record);
    }
  }
  void erase(KeyRecords& k, int32_t record) {
    std::vector<int32_t>* more = k.more >= 0 ? &more_[static_cast<std::size_t>(k.more)] : nullptr;
    if (record == k.first) {
      if (!more || more->empty()) {
        k.first = -1;
      } else {
        k.first = more->front();
        more->erase(more->begin());
      }
      return;
    }
    if (!more) return;
    const auto r = std::lower_bound(more->begin(), more->end(), record);
    if (r != more->end() && *r == record) more->erase(r);
  }
  // The first record of k from at_least on that is at most last and for which
  // ok gives 1; 0 when none does, or ok gives -1 (ok's answer then).
  template <typename Ok>
  int32_t first_from(const KeyRecords& k, int32_t at_least, int32_t last, Ok ok) const {
    if (k.first < 0) return 0;
    if (k.first >= at_least) {
      if (k.first > last) return 0;
      if (const int answer = ok(k.first)) return answer > 0 ? k.first : answer;
    }
    if (k.more < 0) return 0;
    const std::vector<int32_t>& more = more_[static_cast<std::size_t>(k.more)];
    for (auto r = std::lower_bound(more.begin(), more.end(), at_least); r != more.end() && *r <= last; ++r)
      if (const int answer = ok(*r)) return answer > 0 ? *r : answer;
    return 0;
  }

 private:
  static constexpr uint64_t kTag = 0xFFFFFFFF00000000u;
  static bool tag_matches(uint64_t slot, uint64_t hash) { return (slot & kTag) == (hash & kTag); }
  static std::size_t place(uint64_t slot) { return static_cast<std::size_t>((slot & ~kTag) - 1); }
  std::vector<int32_t>& more_of(KeyRecords& k) {
    if (k.more < 0) {
      k.more = static_cast<int32_t>(more_.size());
      more_.emplace_back();
    }
    return more_[static_cast<std::size_t>(k.more)];
  }
  // At least n slots, a power of two; every key filed again.
  void rehash(std::size_t n) {
    std::size_t size = 16;
    while (size < n) size *= 2;
    slots_.assign(size, 0);
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      std::size_t i = keys_[k].hash & (size - 1);
      while (slots_[i] != 0) i = (i + 1) & (size - 1);
      slots_[i] = (keys_[k].hash & kTag) | (k + 1);
    }
  }
  std::vector<KeyRecords> keys_;
  std::vector<std::vector<int32_t>> more_;
  std::vector<uint64_t> slots_;  // 0 free, else the hash's upper half and the key's place in keys_ + 1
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
  // The hash of every record's key, and the records of each key in
  // ascending order.
  std::vector<uint64_t> key_hashes;
  KeyTable rows;
  uint64_t last_use = 0;

  bool built_for(const std::string& p, int32_t col, int32_t rl, int32_t off, int32_t w, bool scr) const {
    return path == p && column == col && record_length == rl && offset == off && width == w &&
           scrambled == scr;
  }
  int64_t count() const { return static_cast<int64_t>(key_hashes.size()); }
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

// The hash of the key of the cell stored at file position position
// (ix.width bytes at stored): unscrambled and upper-cased in place in plain,
// then cut to its key part (upper-casing makes no blank and takes none away,
// so the order of the steps does not matter).
uint64_t stored_key_hash(const ColumnIndex& ix, const char* stored, int64_t position, std::string& plain) {
  plain.assign(stored, static_cast<std::size_t>(ix.width));
  if (ix.scrambled) ScrambleBytesAt(plain.data(), ix.width, -1, position);
  for (char& c : plain) c = static_cast<char>(platform::upcase_cp1251(static_cast<unsigned char>(c)));
  return hash_of(key_part(plain));
}

void file_row(ColumnIndex& ix, uint64_t hash, int32_t record) { ix.rows.insert(ix.rows.at(hash), record); }

void unfile_row(ColumnIndex& ix, uint64_t hash, int32_t record) {
  if (KeyRecords* records = ix.rows.find(hash)) ix.rows.erase(*records, record);
}

// Reads records first .. count - 1 of the file, their keys' hashes appended
// to key_hashes (which holds first of them); false when the file cannot be
// read.
bool read_key_hashes(ColumnIndex& ix, platform::RecordFile& file, int64_t first, int64_t count) {
  const int64_t rl = ix.record_length;
  const int64_t per_chunk = std::max<int64_t>(1, kReadChunk / rl);
  std::string chunk, plain;
  for (; first < count; first += per_chunk) {
    const int64_t n = std::min(per_chunk, count - first);
    chunk.resize(static_cast<std::size_t>(n * rl));
    if (!read_fully(file, first * rl, chunk.data(), n * rl)) return false;
    for (int64_t k = 0; k < n; ++k)
      ix.key_hashes.push_back(stored_key_hash(ix, chunk.data() + k * rl + ix.offset, (first + k) * rl + ix.offset, plain));
  }
  return true;
}

// Files records from on (their hashes read) after the records already filed
// (all below from), one by one.
void file_records(ColumnIndex& ix, int64_t from) {
  for (int64_t r = from; r < ix.count(); ++r)
    ix.rows.append(ix.rows.at(ix.key_hashes[static_cast<std::size_t>(r)]), static_cast<int32_t>(r));
}

// Files every record of an index with no record filed yet, its slots sized
// for them: in the order of the slots their keys' probes start at (a stable
// sort, so each key's records still come in ascending order), so that the
// slots are visited from first to last instead of at random, each of them
// a wait for memory.
void file_records_by_slot(ColumnIndex& ix) {
  const std::size_t n = ix.key_hashes.size();
  int bits = 0;
  while ((std::size_t{1} << bits) < ix.rows.slot_count()) ++bits;
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  std::vector<int32_t> order(n), sorted(n);
  for (std::size_t r = 0; r < n; ++r) order[r] = static_cast<int32_t>(r);
  // Two passes of a counting sort: the low half of the slot's bits, then the
  // high half.
  const int low_bits = bits / 2;
  for (const std::pair<int, int>& pass : {std::pair{0, low_bits}, std::pair{low_bits, bits - low_bits}}) {
    const int shift = pass.first, width = pass.second;
    std::vector<std::size_t> start((std::size_t{1} << width) + 1, 0);
    const uint64_t digit_mask = (uint64_t{1} << width) - 1;
    auto digit = [&](int32_t r) {
      return static_cast<std::size_t>(((ix.key_hashes[static_cast<std::size_t>(r)] & mask) >> shift) & digit_mask);
    };
    for (int32_t r : order) ++start[digit(r) + 1];
    for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (int32_t r : order) sorted[start[digit(r)]++] = r;
    order.swap(sorted);
  }
  for (int32_t r : order) ix.rows.append(ix.rows.at(ix.key_hashes[static_cast<std::size_t>(r)]), r);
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
  ix.key_hashes.clear();
  ix.rows.clear();
  ix.stale = false;
  FileStamp before;
  if (!FileStampOf(name, before)) return false;
  ix.writes = TableWriteCount();
  platform::RecordFile file;
  if (!file.open_read_only(name)) return false;
  const int64_t count = record_count(ix, file);
  if (count < 0) return false;
  ix.key_hashes.reserve(static_cast<std::size_t>(count));
  ix.rows.reserve(static_cast<std::size_t>(count));
  if (!read_key_hashes(ix, file, 0, count)) return false;
  file_records_by_slot(ix);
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
  const int64_t old_count = ix.count();
  // Records from keep on are dropped and read again: those cut off or beyond
  // the old end.
  const int64_t keep = std::min({old_count, count, static_cast<int64_t>(cut_from)});
  for (int64_t r = old_count - 1; r >= keep; --r)
    unfile_row(ix, ix.key_hashes[static_cast<std::size_t>(r)], static_cast<int32_t>(r));
  ix.key_hashes.resize(static_cast<std::size_t>(keep));
  if (!read_key_hashes(ix, file, keep, count)) return false;
  file_records(ix, keep);

  const int64_t rl = ix.record_length;
  std::string stored(static_cast<std::size_t>(ix.width), ' '), plain;
  for (int32_t r : rows) {
    if (r < 0 || r >= keep) continue;
    const int64_t position = r * rl + ix.offset;
    if (!read_fully(file, position, stored.data(), ix.width)) return false;
    const uint64_t now = stored_key_hash(ix, stored.data(), position, plain);
    uint64_t& was = ix.key_hashes[static_cast<std::size_t>(r)];
    if (now == was) continue;
    unfile_row(ix, was, r);
    file_row(ix, now, r);
    was = now;
  }
  file.close();
  ix.writes = writes;
  return FileStampOf(name, ix.stamp);
}

// The current index of the table's column, built or rebuilt as needed;
// nullptr when the file cannot be read.
ColumnIndex* index_for(BaseFObj& table, int32_t col) {
  const std::string& name = table.TableName;
  // The path the table layer notes its writes under.
  const std::string& path = table.OpenedPath();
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

bool column_ok(BaseFObj& table, int32_t col) {
  if (col >= 1 && col <= table.column_count()) return true;
  FatalError(kErrColumnOutOfTable, table.TableName);
  return false;
}

}  // namespace

namespace {

bool stamp_of_status(const platform::FileStatus& status, bool folder, FileStamp& stamp) {
  if (folder ? !status.is_dir : !status.is_file) return false;
  // A folder without a time of its own (0) proves nothing.
  if (folder && status.mtime_ns == 0) return false;
  stamp.device = status.device;
  stamp.inode = status.inode;
  stamp.size = status.size;
  stamp.mtime_ns = status.mtime_ns;
  return true;
}

bool stamp_of(const std::string& name, bool folder, FileStamp& stamp) {
  platform::FileStatus status;
  return platform::file_status(name, status) && stamp_of_status(status, folder, stamp);
}

}  // namespace

bool FileStampOf(const std::string& name, FileStamp& stamp) { return stamp_of(name, false, stamp); }

bool FileStampOfStatus(const platform::FileStatus& status, FileStamp& stamp) {
  return stamp_of_status(status, false, stamp);
}

bool FolderStampOf(const std::string& name, FileStamp& stamp) { return stamp_of(name, true, stamp); }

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
  std::string key;
  const uint64_t hash = key_hash(value, key);
  std::string record, cell;
  // Two tries: should a record the index gives not hold a cell of the key it
  // is filed under (a change the file's stamp did not show), the index is
  // built again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ColumnIndex* ix = index_for(table, col);
    if (!ix) break;
    const KeyRecords* records = ix->rows.find(hash);
    if (!records) return 0;
    // Each record filed under the key is read and compared as a scan would.
    constexpr int kStale = -1, kError = -2;
    const int32_t row = ix->rows.first_from(*records, first, table.LastRecord, [&](int32_t r) {
      if (!table.ReadRecordTo(r, record)) return kError;
      table.ExtractCell(record, col, cell);
      if (key_hash(cell, key) != ix->key_hashes[static_cast<std::size_t>(r)]) return kStale;
      return cell_matches(cell, value, compare) ? 1 : 0;
    });
    if (row == kError) return 0;
    if (row > 0) {
      // The caller gets the record in the table's buffer, as after a scan.
      table.Buffer = record;
      return row;
    }
    if (row == 0) return 0;
    ix->stale = true;
  }
  return ScanFindRow(table, col, value, first, compare);
}

void DropColumnIndexes() { indexes.clear(); }

uint64_t ColumnIndexBuildCount() { return build_count; }

}  // namespace orvel::data
