#include "data/table_writes.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "platform/files.h"

namespace orvel::data {

namespace {

// One change: records first .. first + count - 1 written, or (count < 0) the
// file cut before record first.
struct Change {
  uint64_t number = 0;
  int32_t first = 0;
  int32_t count = 0;
};

struct FileChanges {
  // The changes numbered after known_from, oldest first.
  uint64_t known_from = 0;
  std::vector<Change> changes;
};

// A file's changes are kept up to this many; the older half is then forgotten.
constexpr std::size_t kMaxChanges = 4096;
// Files with changes kept, at most; beyond it all are forgotten.
constexpr std::size_t kMaxFiles = 256;

// Every change of any file is numbered from one count, so that a number
// never comes again, whatever is forgotten.
uint64_t last_number = 0;
// The last number when all files were forgotten: of the changes since, every
// file has its own record, and a file without one was not changed.
uint64_t forgotten_at = 0;

std::unordered_map<std::string, FileChanges>& files() {
  static std::unordered_map<std::string, FileChanges> all;
  return all;
}

FileChanges& changes_of(const std::string& path) {
  auto& all = files();
  auto it = all.find(path);
  if (it != all.end()) return it->second;
  if (all.size() >= kMaxFiles) {
    all.clear();
    forgotten_at = last_number;
  }
  FileChanges& f = all[path];
  f.known_from = forgotten_at;
  return f;
}

void add(const std::string& path, int32_t first, int32_t count) {
  FileChanges& f = changes_of(path);
  f.changes.push_back({++last_number, first, count});
  if (f.changes.size() > kMaxChanges) {
    const std::size_t drop = f.changes.size() / 2;
    f.known_from = f.changes[drop - 1].number;
    f.changes.erase(f.changes.begin(), f.changes.begin() + static_cast<std::ptrdiff_t>(drop));
  }
}

}  // namespace

void NoteRecordsWritten(const std::string& path, int32_t first, int32_t count) {
  if (count > 0) add(path, first, count);
}

void NoteRecordsCut(const std::string& path, int32_t row) { add(path, std::max(row, 0), -1); }

void NoteTableRewritten(const std::string& name) {
  FileChanges& f = changes_of(platform::full_path(name));
  f.known_from = ++last_number;
  f.changes.clear();
}

uint64_t TableWriteCount() { return last_number; }

bool TableWritesSince(const std::string& path, uint64_t since, std::vector<int32_t>& rows, int32_t& cut_from) {
  rows.clear();
  cut_from = std::numeric_limits<int32_t>::max();
  const auto it = files().find(path);
  if (since > last_number) return false;
  if (it == files().end()) return since >= forgotten_at;
  const FileChanges& f = it->second;
  if (since < f.known_from) return false;
  for (const Change& c : f.changes) {
    if (c.number <= since) continue;
    if (c.count < 0) {
      cut_from = std::min(cut_from, c.first);
    } else {
      for (int32_t r = 0; r < c.count; ++r) rows.push_back(c.first + r);
    }
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return true;
}

}  // namespace orvel::data
