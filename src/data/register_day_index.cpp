#include "data/register_day_index.h"

#include <algorithm>
#include <cstring>

#include "data/data_dirs.h"
#include "data/disk_table.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "platform/files.h"
#include "platform/process.h"

namespace orvel::data {

namespace {

constexpr uint32_t kMagic = 0x58495244;  // "DRIX"
constexpr uint32_t kVersion = 2;
// The records scanned in one read.
constexpr int32_t kScanBytes = 1 << 18;
// An index brought up to date is written back once it has gained this many
// records: writing the file costs about what scanning them again does, so a
// reader after a few new rows scans them rather than writing the index.
constexpr int32_t kSaveRecords = 2048;

struct Header {
  uint32_t magic = kMagic;
  uint32_t version = kVersion;
  uint32_t tag = 0;
  int32_t record_length = 0;
  int32_t covered = 0;
  uint32_t run_count = 0;
  uint64_t first_hash = 0;  // records 1 and N as stored
  uint64_t last_hash = 0;
  uint64_t runs_hash = 0;   // the runs as written
};

// The hash of a record as stored; 0 with ok false when it cannot be read.
uint64_t stored_record_hash(BaseFObj& table, int32_t row, bool& ok) {
  const int64_t length = table.record_length();
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ok = table.DataFile.File.read_at(row * length, bytes.data(), length) == length;
  return ok ? HashBytes(bytes) : 0;
}

bool run_before(const RecordRun& a, const RecordRun& b) {
  return a.key != b.key ? a.key < b.key : a.first < b.first;
}

}  // namespace

std::string RecordRunIndexName(const std::string& dataName) {
  const std::size_t dot = dataName.find_last_of('.');
  const std::size_t slash = dataName.find_last_of("\\/");
  const std::string stem =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? dataName : dataName.substr(0, dot);
  return stem + ".DIX";
}

void DropRecordRunIndex(const std::string& dataName) {
  if (!InFolder(dataName, RegsDirName)) return;
  // A missing index is the usual case; no failure matters here.
  platform::delete_file(RecordRunIndexName(dataName));
}

bool RecordRunIndex::load(const std::string& path, BaseFObj& table, uint32_t tag) {
  std::string bytes;
  if (!platform::read_whole_file(path, bytes) || bytes.size() < sizeof(Header)) return false;
  Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (h.magic != kMagic || h.version != kVersion || h.tag != tag || h.record_length != table.record_length() ||
      h.covered < 0 || h.covered > table.LastRecord ||
      bytes.size() != sizeof h + static_cast<std::size_t>(h.run_count) * sizeof(RecordRun))
    return false;
  const char* data = bytes.data() + sizeof h;
  if (HashBytes(std::string_view(data, bytes.size() - sizeof h)) != h.runs_hash) return false;
  if (h.covered > 0) {
    bool ok1 = false, ok2 = false;
    if (stored_record_hash(table, 1, ok1) != h.first_hash || !ok1) return false;
    if (stored_record_hash(table, h.covered, ok2) != h.last_hash || !ok2) return false;
  }
  runs_.resize(h.run_count);
  if (h.run_count > 0) std::memcpy(runs_.data(), data, static_cast<std::size_t>(h.run_count) * sizeof(RecordRun));
  // The runs cover records 1 .. N, in key order.
  int64_t records = 0;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    const RecordRun& r = runs_[i];
    if (r.first < 1 || r.last < r.first || r.last > h.covered || (i > 0 && !run_before(runs_[i - 1], r))) {
      runs_.clear();
      return false;
    }
    records += r.last - r.first + 1;
  }
  if (records != h.covered) {
    runs_.clear();
    return false;
  }
  covered_ = h.covered;
  return true;
}

bool RecordRunIndex::scan(BaseFObj& table, const RecordKeyFn& keyOf) {
  const int32_t length = table.record_length();
  const int32_t last = table.LastRecord;
  // Record N is keyed again: the new records of its key extend its run.
  const int32_t from = std::max(1, covered_);
  const int32_t per = std::max(1, kScanBytes / std::max(1, length));
  std::vector<RecordRun> fresh;
  std::string bytes;
  for (int32_t r = from; r <= last;) {
    const int32_t n = std::min(per, last - r + 1);
    const int64_t want = static_cast<int64_t>(n) * length;
    bytes.resize(static_cast<std::size_t>(want));
    if (table.DataFile.File.read_at(static_cast<int64_t>(r) * length, bytes.data(), want) != want) return false;
    if (table.IsScrambled()) ScrambleBuffer(bytes.data(), length, want, -1, r);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t row = r + i;
      const uint64_t key = keyOf(std::string_view(bytes).substr(static_cast<std::size_t>(i) * length, length));
      if (row == covered_) {
        // The run that ends at record N continues with the new records.
        auto it = std::find_if(runs_.begin(), runs_.end(),
                               [&](const RecordRun& run) { return run.key == key && run.last == covered_; });
        if (it == runs_.end()) return false;
        fresh.push_back(*it);
        runs_.erase(it);
      } else if (!fresh.empty() && fresh.back().key == key && fresh.back().last == row - 1) {
        fresh.back().last = row;
      } else {
        fresh.push_back(RecordRun{key, row, row});
      }
    }
    r += n;
  }
  std::sort(fresh.begin(), fresh.end(), run_before);
  const std::size_t old = runs_.size();
  runs_.insert(runs_.end(), fresh.begin(), fresh.end());
  std::inplace_merge(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(old), runs_.end(), run_before);
  covered_ = last;
  return true;
}

void RecordRunIndex::save(const std::string& path, BaseFObj& table, uint32_t tag) const {
  Header h;
  h.tag = tag;
  h.record_length = table.record_length();
  h.covered = covered_;
  h.run_count = static_cast<uint32_t>(runs_.size());
  bool ok = true;
  if (covered_ > 0) {
    h.first_hash = stored_record_hash(table, 1, ok);
    if (ok) h.last_hash = stored_record_hash(table, covered_, ok);
  }
  if (!ok) return;
  std::string bytes(sizeof h + runs_.size() * sizeof(RecordRun), '\0');
  if (!runs_.empty()) std::memcpy(bytes.data() + sizeof h, runs_.data(), runs_.size() * sizeof(RecordRun));
  h.runs_hash = HashBytes(std::string_view(bytes).substr(sizeof h));
  std::memcpy(bytes.data(), &h, sizeof h);
  // Written whole under a name of its own and renamed, so a reader finds the
  // old index or the new one; a lost index is only made again.
  const std::string temp = path + ".~" + std::to_string(platform::current_process_id()) + ".0";
  platform::RecordFile f;
  bool written = f.create(temp) && f.write_at(0, bytes.data(), static_cast<int64_t>(bytes.size()));
  written = f.close() && written;
  if (!written || !platform::rename_file(temp, path)) platform::delete_file(temp);
}

bool RecordRunIndex::update(BaseFObj& table, uint32_t tag, const RecordKeyFn& keyOf) {
  runs_.clear();
  covered_ = 0;
  if (!table.IsOpen() || table.record_length() <= 0) return false;
  const std::string path = RecordRunIndexName(table.TableName);
  const bool loaded = load(path, table, tag);
  if (!loaded) {
    runs_.clear();
    covered_ = 0;
  }
  if (covered_ == table.LastRecord && loaded) return true;
  const int32_t saved = covered_;
  if (!scan(table, keyOf)) {
    // The records cannot be read: no index; the caller reads them all.
    runs_.clear();
    covered_ = 0;
    return false;
  }
  if (!loaded || covered_ - saved >= kSaveRecords) save(path, table, tag);
  return true;
}

std::vector<RecordRun> RecordRunIndex::RunsBetween(uint64_t lo, uint64_t hi) const {
  std::vector<RecordRun> out;
  auto it = std::lower_bound(runs_.begin(), runs_.end(), lo,
                             [](const RecordRun& r, uint64_t key) { return r.key < key; });
  for (; it != runs_.end() && it->key <= hi && it->key != kUnknownRunKey; ++it) out.push_back(*it);
  auto unknown = std::lower_bound(runs_.begin(), runs_.end(), kUnknownRunKey,
                                  [](const RecordRun& r, uint64_t key) { return r.key < key; });
  out.insert(out.end(), unknown, runs_.end());
  return out;
}

}  // namespace orvel::data
