// The run index of a register file: its records 1 .. N cut into runs of
// consecutive records that share one key (the day of a dated register, the
// sale of the sold items), so that a report over a few days, or over a few
// sales, reads only the records of those runs.
//
// The index is derived data, kept in a file of its own beside the register
// (NAME.DIX beside NAME.TLK, NAME.KIX for an index by sale key). It is never
// needed: a missing, unreadable, damaged or stale index is made again from the
// register by a scan of its records, silently. The reader brings it up to date:
// records the register gained after N are scanned and their runs added, so a
// register that is only appended to is scanned once. The file is a header and
// segments, each the runs of the records a reader added, with a hash of its
// own: a reader that added many records appends one segment to the file (the
// records before it are not written again), and one that finds many segments
// writes the index whole, to a temporary file renamed over it, so that its
// readers need not merge them. A segment cut short or spoilt, by a crash or by
// two readers appending at once, makes the index one to make again. It stays
// valid because records 1 .. N of a register never change behind it: the table
// layer removes the index of a register file whenever one of its existing
// records is written, the file is cut, made anew or deleted
// (DropRecordRunIndex). Against a file replaced from outside the program the
// index also holds a hash of records 1 and N as stored, compared on use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::platform {
class RecordFile;
}

namespace orvel::data {

class BaseFObj;

// Records first .. last, all with the key.
struct RecordRun {
  uint64_t key = 0;
  int32_t first = 0;
  int32_t last = 0;
};

// The key of a record the key function cannot tell (a run of it matches any
// wanted key range).
inline constexpr uint64_t kUnknownRunKey = ~uint64_t{0};

// The key of a plain record.
using RecordKeyFn = std::function<uint64_t(std::string_view record)>;

// The plain records an update scanned, first .. first + count - 1 (none when
// it scanned none, or too many to keep).
struct ScannedRecords {
  int32_t first = 0;
  int32_t count = 0;
  // count records of the record length (left as the read filled them: not
  // blanked first).
  std::unique_ptr<char[]> bytes;
};

class RecordRunIndex {
 public:
  // Loads the index of the open table, checks it and brings it up to date
  // with the records the table holds now, writing it whole when it was made
  // anew or has many segments, else appending a segment when it gained many
  // records (a few new ones are cheaper to scan again).
  // tag names the key function (an index made with another is made anew).
  // False, with no index, when the table cannot be read (no error is raised:
  // the caller reads the records without the index).
  // With scanned, the records the update read are given to the caller (who
  // would read them again) when they are at most a few MB.
  bool update(BaseFObj& table, uint32_t tag, const RecordKeyFn& keyOf, ScannedRecords* scanned = nullptr);
  // Records 1 .. covered() are in the runs, sorted by key, then first record.
  int32_t covered() const { return covered_; }
  const std::vector<RecordRun>& runs() const { return runs_; }
  // The runs whose key lies in lo .. hi, and the runs of unknown key.
  std::vector<RecordRun> RunsBetween(uint64_t lo, uint64_t hi) const;

 private:
  bool load(platform::RecordFile& file, BaseFObj& table, uint32_t tag);
  // The runs of records covered() + 1 .. LastRecord, sorted, into fresh.
  bool scan(BaseFObj& table, const RecordKeyFn& keyOf, std::vector<RecordRun>& fresh, ScannedRecords* scanned) const;
  // Adds the sorted runs of records covered() + 1 .. to (fresh is used up):
  // a run that goes on from record covered() extends that record's run.
  void add(std::vector<RecordRun>& fresh, int32_t to);
  void save(const std::string& path, BaseFObj& table, uint32_t tag) const;
  void append(platform::RecordFile& file, BaseFObj& table, const std::vector<RecordRun>& fresh, int32_t from) const;
  std::vector<RecordRun> runs_;
  int32_t covered_ = 0;
  // The bytes of the file as loaded and its segments.
  int64_t file_size_ = 0;
  int32_t segments_ = 0;
};

// The family of the key functions (a tag's top byte) whose indexes are by
// sale key: a register is indexed by day and by sale, each index in a file of
// its own, so that neither is made again for the other.
inline constexpr uint32_t kSaleKeyFamily = 2;

// The index file of a table's data file for the key function of tag
// (NAME.TLK: NAME.KIX for the sale key family, else NAME.DIX).
std::string RecordRunIndexName(const std::string& dataName, uint32_t tag);
// Removes the indexes of the data file when it is a register file (in the
// registers folder); what cannot be removed is left (the hash of record N
// finds most such files stale). Costs a name check for every other table.
void DropRecordRunIndex(const std::string& dataName);

}  // namespace orvel::data
