#include "platform/fault_injecting_file_system.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "platform/files.h"

namespace orvel::platform {

namespace {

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

struct FaultInjectingFileSystem::Core {
  // A folder entry changed through this file system: the file it names now
  // and at the last flush of its folder (0: none).
  struct Entry {
    int now = 0;
    int flushed = 0;
  };
  struct Fault {
    Op op;
    int nth;
    int error;
    int64_t keep;  // bytes a cut write still writes; -1 for none
  };

  explicit Core(FileSystem& fs) : base(fs) {}

  bool stopped() const { return stop_at >= 0 && steps >= stop_at; }

  // Counts one operation; false (errno set) when a fault or the stop refuses
  // it. keep := the bytes a cut write may still write, else -1.
  bool step(Op op, int64_t* keep = nullptr) {
    if (stopped()) {
      errno = EIO;
      return false;
    }
    ++steps;
    return unfaulted(op, keep);
  }

  // A question about names: not a step, refused as one is.
  bool ask(Op op) {
    if (!stopped()) return unfaulted(op, nullptr);
    errno = EIO;
    return false;
  }

  // False (errno set) when a chosen fault of op falls due now.
  bool unfaulted(Op op, int64_t* keep) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (it->op != op || --it->nth > 0) continue;
      const Fault fault = *it;
      faults.erase(it);
      if (keep) *keep = fault.keep;
      errno = fault.error;
      return false;
    }
    return true;
  }

  static std::string absolute(const std::string& path) {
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

  // The entry of path; what is there before this file system changes it
  // counts as flushed.
  Entry& entry(const std::string& path) {
    const std::string key = absolute(path);
    auto found = entries.find(key);
    if (found != entries.end()) return found->second;
    Entry e;
    if (std::unique_ptr<File> file = base.open(key, OpenMode::kRead)) {
      std::string bytes;
      if (content_of(*file, bytes)) {
        e.now = e.flushed = next_id++;
        flushed_contents[e.now] = std::move(bytes);
      }
    }
    return entries.emplace(key, e).first->second;
  }

  // A rename (the file leaves `from`) or a link (it keeps that name too): `to`
  // names the file `from` named.
  bool name_again(Op op, const std::string& from, const std::string& to) {
    if (!step(op)) return false;
    Entry& source = entry(from);
    Entry& target = entry(to);
    if (!(op == Op::kRename ? base.rename(from, to) : base.link(from, to))) return false;
    if (&source == &target) return true;
    target.now = source.now;
    if (op == Op::kRename) source.now = 0;
    return true;
  }

  // What the file `id` holds now, read through the open file, is what a power
  // cut leaves of it.
  void flushed(int id, File& file) {
    std::string bytes;
    if (id > 0 && content_of(file, bytes)) flushed_contents[id] = std::move(bytes);
  }

  FileSystem& base;
  std::map<std::string, Entry> entries;         // by absolute path
  std::map<int, std::string> flushed_contents;  // by file
  std::vector<Fault> faults;
  int next_id = 1;
  int steps = 0;
  int stop_at = -1;
  int generation = 0;  // changes at a power cut and when the file system goes
};

// An open file of the fault-injecting file system: every change is one step,
// and a flush records what the file holds.
class FaultInjectingFileSystem::FaultFile final : public File {
 public:
  FaultFile(std::shared_ptr<Core> core, std::unique_ptr<File> file, int id)
      : core_(std::move(core)), file_(std::move(file)), id_(id), generation_(core_->generation) {}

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
  bool truncate(int64_t size) override { return usable() && core_->step(Op::kTruncate) && file_->truncate(size); }
  bool sync() override {
    if (!usable() || !core_->step(Op::kSync) || !file_->sync()) return false;
    core_->flushed(id_, *file_);
    return true;
  }
  bool close() override {
    const bool alive = usable();
    return file_->close() && alive;
  }
  void take_metadata_of(const std::string& path) override {
    if (usable()) file_->take_metadata_of(path);
  }

 private:
  // Not after a power cut, nor once the process stopped.
  bool usable() const {
    if (generation_ == core_->generation && !core_->stopped()) return true;
    errno = EIO;
    return false;
  }
  template <class Write>
  bool write(Write write_bytes, int64_t count) {
    if (!usable()) return false;
    int64_t keep = -1;
    if (core_->step(Op::kWrite, &keep)) return write_bytes(count);
    if (keep > 0) {
      const int saved = errno;
      write_bytes(std::min(keep, count));
      errno = saved;
    }
    return false;
  }

  std::shared_ptr<Core> core_;
  std::unique_ptr<File> file_;
  int id_;
  int generation_;
};

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& base) : core_(std::make_shared<Core>(base)) {}

FaultInjectingFileSystem::~FaultInjectingFileSystem() { ++core_->generation; }

void FaultInjectingFileSystem::fail_nth(Op op, int nth, int error) { core_->faults.push_back({op, nth, error, -1}); }

void FaultInjectingFileSystem::cut_nth_write(int nth, int64_t keep) {
  core_->faults.push_back({Op::kWrite, nth, ENOSPC, std::max<int64_t>(keep, 0)});
}

void FaultInjectingFileSystem::stop_after(int steps) { core_->stop_at = core_->steps + std::max(steps, 0); }

int FaultInjectingFileSystem::steps() const { return core_->steps; }

std::unique_ptr<File> FaultInjectingFileSystem::open(const std::string& path, OpenMode mode) {
  return open_file(path, mode, false);
}

std::unique_ptr<File> FaultInjectingFileSystem::open_private(const std::string& path, OpenMode mode) {
  return open_file(path, mode, true);
}

std::unique_ptr<File> FaultInjectingFileSystem::open_file(const std::string& path, OpenMode mode, bool owner_only) {
  Core& c = *core_;
  if (c.stopped()) {
    errno = EIO;
    return nullptr;
  }
  auto open_base = [&] { return owner_only ? c.base.open_private(path, mode) : c.base.open(path, mode); };
  if (mode == OpenMode::kRead) {
    std::unique_ptr<File> file = open_base();
    if (!file) return nullptr;
    return std::make_unique<FaultFile>(core_, std::move(file), 0);
  }
  if (mode != OpenMode::kReadWrite && !c.step(Op::kCreate)) return nullptr;
  Core::Entry& e = c.entry(path);
  std::unique_ptr<File> file = open_base();
  if (!file) return nullptr;
  if (e.now == 0) e.now = c.next_id++;  // a new file: nothing of it is flushed yet
  return std::make_unique<FaultFile>(core_, std::move(file), e.now);
}

bool FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  return core_->name_again(Op::kRename, from, to);
}

bool FaultInjectingFileSystem::link(const std::string& from, const std::string& to) {
  return core_->name_again(Op::kLink, from, to);
}

bool FaultInjectingFileSystem::remove(const std::string& path) {
  Core& c = *core_;
  if (!c.step(Op::kRemove)) return false;
  Core::Entry& e = c.entry(path);
  if (!c.base.remove(path)) return false;
  e.now = 0;
  return true;
}

bool FaultInjectingFileSystem::sync_dir(const std::string& path) {
  Core& c = *core_;
  if (!c.step(Op::kSyncDir) || !c.base.sync_dir(path)) return false;
  const std::string folder = Core::absolute(path);
  for (auto& [name, e] : c.entries)
    if (parent_of(name) == folder) e.flushed = e.now;
  return true;
}

bool FaultInjectingFileSystem::stat(const std::string& path, FileStatus& status) {
  return core_->ask(Op::kStat) && core_->base.stat(path, status);
}

bool FaultInjectingFileSystem::list(const std::string& path, std::vector<ListedName>& names) {
  names.clear();
  return core_->ask(Op::kList) && core_->base.list(path, names);
}

bool FaultInjectingFileSystem::make_dir(const std::string& path) {
  return core_->ask(Op::kMakeDir) && core_->base.make_dir(path);
}

std::string FaultInjectingFileSystem::full_path(const std::string& path) {
  return core_->ask(Op::kFullPath) ? core_->base.full_path(path) : std::string();
}

void FaultInjectingFileSystem::power_cut() {
  Core& c = *core_;
  for (const auto& [name, e] : c.entries) {
    const std::string& flushed = c.flushed_contents[e.flushed];
    if (e.now == e.flushed) {
      // Unchanged when the name still holds what was flushed.
      std::string now;
      std::unique_ptr<File> file = e.now ? c.base.open(name, OpenMode::kRead) : nullptr;
      if (e.now == 0 || (file && content_of(*file, now) && now == flushed)) continue;
    }
    // Another name may share the file now there: the name goes, and what was
    // flushed comes back as a file of its own.
    c.base.remove(name);
    if (e.flushed == 0) continue;
    if (std::unique_ptr<File> file = c.base.open(name, OpenMode::kCreate)) {
      file->write_at(0, flushed.data(), static_cast<int64_t>(flushed.size()));
      file->sync();
      file->close();
    }
  }
  c.entries.clear();
  c.flushed_contents.clear();
  c.faults.clear();
  c.stop_at = -1;
  ++c.generation;
}

}  // namespace orvel::platform
