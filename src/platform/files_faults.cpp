/*
 * Wraps another file system so that chosen calls fail, the process seems to stop after a number of
 * steps, or a power cut undoes what was not flushed. Creating, writing, truncating, flushing,
 * renaming, linking and removing first ask step, which counts them and may refuse. Contents go by
 * number: entries_ holds for a path the number there now and the one at its folder's last flush,
 * and flushed_contents_ holds the bytes last flushed under a number. Syncing a file updates the
 * bytes, sync_dir the names, and power_cut puts the base back to these two records.
 */
#include "platform/files_faults.h"

#include <algorithm>
#include <cerrno>

#include "platform/files.h"

namespace orvel::platform {

namespace {

// Expects a path in the form absolute returns: "/A/B" gives "/A", and "/A" gives "/".
std::string parent_of(const std::string& absolute) {
  const std::size_t slash = absolute.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : absolute.substr(0, slash);
}

// The whole content of an open file; false when it cannot be read.
bool content_of(File& file, std::string& bytes) {
  bytes.clear();
  char chunk[16 * 1024];
  for (;;) {
    const int64_t n = file.read_at(static_cast<int64_t>(bytes.size()), chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

// An open file of the fault-injecting file system: every change is one step,
// and a flush records what the file holds as what a power cut leaves of it.
class FaultInjectingFileSystem::FaultFile final : public File {
 public:
  FaultFile(FaultInjectingFileSystem& fs, std::unique_ptr<File> file, int id)
      : fs_(fs), file_(std::move(file)), id_(id), generation_(fs.generation_) {}

  int64_t read_at(int64_t offset, void* buffer, int64_t count) override {
    if (!usable()) return -1;
    return file_->read_at(offset, buffer, count);
  }
  bool write_at(int64_t offset, const void* data, int64_t count) override {
    return write([&](int64_t n) { return file_->write_at(offset, data, n); }, count);
  }
  bool append(const void* data, int64_t count) override {
    return write([&](int64_t n) { return file_->append(data, n); }, count);
  }
  int64_t size() override { return usable() ? file_->size() : -1; }
  bool truncate(int64_t size) override {
    return usable() && fs_.step(Op::kTruncate) && file_->truncate(size);
  }
  bool sync() override {
    // The bytes are recorded only after the base flush succeeded, so a failed flush leaves the
    // earlier record for power_cut to restore.
    if (!usable() || !fs_.step(Op::kSync) || !file_->sync()) return false;
    fs_.flushed(id_, *file_);
    return true;
  }
  bool close() override {
    // The base file is closed even after a stop or a power cut, so that its handle is released;
    // the result is then false.
    const bool alive = usable();
    return file_->close() && alive;
  }
  void take_metadata_of(const std::string& path) override {
    if (usable()) file_->take_metadata_of(path);
  }

 private:
  // Not after a power cut, nor once the process stopped.
  bool usable() const {
    // power_cut clears the stop, so the generation is what keeps files opened before the cut
    // unusable after it.
    if (generation_ == fs_.generation_ && !fs_.stopped()) return true;
    errno = EIO;
    return false;
  }
  template <class Write>
  bool write(Write write_bytes, int64_t count) {
    if (!usable()) return false;
    int64_t keep = -1;
    if (fs_.step(Op::kWrite, &keep)) return write_bytes(count);
    // A cut write still leaves its beginning in the file: with keep 3 and count 10, three bytes
    // land and the caller gets false. errno is put back because the partial write may change it.
    if (keep > 0) {
      const int saved = errno;
      write_bytes(std::min(keep, count));
      errno = saved;
    }
    return false;
  }

  FaultInjectingFileSystem& fs_;
  std::unique_ptr<File> file_;
  int id_;
  int generation_;
};

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& base) : base_(base) {}

FaultInjectingFileSystem::~FaultInjectingFileSystem() = default;

void FaultInjectingFileSystem::fail_nth(Op op, int nth, int error) { faults_.push_back({op, nth, error, -1}); }

void FaultInjectingFileSystem::cut_nth_write(int nth, int64_t keep) {
  faults_.push_back({Op::kWrite, nth, ENOSPC, std::max<int64_t>(keep, 0)});
}

// Counted from the steps already taken: with steps_ at 7, stop_after(3) sets stop_at_ to 10.
void FaultInjectingFileSystem::stop_after(int steps) { stop_at_ = steps_ + std::max(steps, 0); }

bool FaultInjectingFileSystem::step(Op op, int64_t* keep) {
  if (stopped()) {
    errno = EIO;
    return false;
  }
  ++steps_;
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // Only faults of the same operation count down: one set with nth 2 drops to 1 at the first
    // such step and strikes at the second. It is then erased, so it strikes once.
    if (it->op != op || --it->nth > 0) continue;
    const Fault fault = *it;
    faults_.erase(it);
    if (keep) *keep = fault.keep;
    errno = fault.error;
    return false;
  }
  return true;
}

// Gives each spelling of a path one key in entries_. The work is textual and follows no links:
// "REGS/../X" in "/d" becomes "/d/X", and ".." at the root stays there.
std::string FaultInjectingFileSystem::absolute(const std::string& path) const {
  const std::string joined = !path.empty() && path[0] == '/' ? path : current_dir_system() + "/" + path;
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= joined.size()) {
    const std::size_t j = std::min(joined.find('/', i), joined.size());
    const std::string part = joined.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

// Must be called before the base is changed, since the first look at a path takes what it finds as
// the flushed state. A path that cannot be opened and read gets no number and counts as absent.
FaultInjectingFileSystem::Entry& FaultInjectingFileSystem::entry(const std::string& path) {
  const std::string key = absolute(path);
  auto found = entries_.find(key);
  if (found != entries_.end()) return found->second;
  Entry e;
  // What is there before this file system changes it counts as flushed.
  if (std::unique_ptr<File> file = base_.open(key, OpenMode::kRead)) {
    std::string bytes;
    if (content_of(*file, bytes)) {
      e.now = e.flushed = next_id_++;
      flushed_contents_[e.now] = std::move(bytes);
    }
  }
  return entries_.emplace(key, e).first->second;
}

void FaultInjectingFileSystem::flushed(int id, File& file) {
  std::string bytes;
  if (id > 0 && content_of(file, bytes)) flushed_contents_[id] = std::move(bytes);
}

std::unique_ptr<File> FaultInjectingFileSystem::open(const std::string& path, OpenMode mode) {
  if (stopped()) {
    errno = EIO;
    return nullptr;
  }
  if (mode == OpenMode::kRead) {
    std::unique_ptr<File> file = base_.open(path, mode);
    if (!file) return nullptr;
    return std::make_unique<FaultFile>(*this, std::move(file), 0);
  }
  if (mode != OpenMode::kReadWrite && !step(Op::kCreate)) return nullptr;
  // Taken before the base open, which may empty the file. An existing file keeps its number, so a
  // cut before its next sync brings the old bytes back.
  Entry& e = entry(path);
  std::unique_ptr<File> file = base_.open(path, mode);
  if (!file) return nullptr;
  if (e.now == 0) e.now = next_id_++;  // a new file: nothing of it is flushed yet
  return std::make_unique<FaultFile>(*this, std::move(file), e.now);
}

bool FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  if (!step(Op::kRename)) return false;
  Entry& source = entry(from);
  Entry& target = entry(to);
  if (!base_.rename(from, to)) return false;
  // The number moves with the file, and flushed stays as it was until sync_dir. If a temporary
  // file numbered 5 replaces a name holding 3, a cut before the folder's flush restores the bytes
  // of 3. Renaming a path to itself must not clear its number.
  if (&source != &target) {
    target.now = source.now;
    source.now = 0;
  }
  return true;
}

bool FaultInjectingFileSystem::link(const std::string& from, const std::string& to) {
  if (!step(Op::kLink)) return false;
  Entry& source = entry(from);
  Entry& target = entry(to);
  if (!base_.link(from, to)) return false;
  // Both names now share one number, so syncing the file through either records the bytes for
  // both.
  target.now = source.now;
  return true;
}

bool FaultInjectingFileSystem::remove(const std::string& path) {
  if (!step(Op::kRemove)) return false;
  Entry& e = entry(path);
  if (!base_.remove(path)) return false;
  e.now = 0;
  return true;
}

bool FaultInjectingFileSystem::sync_dir(const std::string& path) {
  if (!step(Op::kSyncDir) || !base_.sync_dir(path)) return false;
  const std::string folder = absolute(path);
  // Only names directly in the folder become lasting, not those in its subfolders. A rename
  // between two folders therefore needs both flushed.
  for (auto& [name, e] : entries_)
    if (parent_of(name) == folder) e.flushed = e.now;
  return true;
}

void FaultInjectingFileSystem::power_cut() {
  for (const auto& [name, e] : entries_) {
    // A number without recorded bytes yields an empty string: a new file whose folder was flushed
    // but which was not synced itself comes back empty.
    const std::string& flushed = flushed_contents_[e.flushed];
    if (e.now == e.flushed) {
      // Unchanged when the name still holds what was flushed.
      std::string now;
      std::unique_ptr<File> file = e.now ? base_.open(name, OpenMode::kRead) : nullptr;
      if (e.now == 0 || (file && content_of(*file, now) && now == flushed)) continue;
    }
    // Another name may share the file now there: the name goes, and what was
    // flushed comes back as a file of its own.
    base_.remove(name);
    // The name was absent at its folder's last flush, so it stays removed.
    if (e.flushed == 0) continue;
    if (std::unique_ptr<File> file = base_.open(name, OpenMode::kCreate)) {
      file->write_at(0, flushed.data(), static_cast<int64_t>(flushed.size()));
      file->sync();
      file->close();
    }
  }
  entries_.clear();
  flushed_contents_.clear();
  faults_.clear();
  stop_at_ = -1;
  ++generation_;
}

}  // namespace orvel::platform
