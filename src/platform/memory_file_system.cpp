/*
 * Files live as nodes in one sorted map from absolute path to shared node, so a name and the file
 * it stands for are separate things. Each path is first turned into a map key by absolute(), and
 * calls that put a file at a name then ask refusal_for_file() before they touch the map. Open
 * files hold the node itself and never look at the map again, so renames and removals don't
 * disturb them. Folders have no entries and are inferred from key prefixes. Nothing here takes a
 * lock, so calls and open files sharing a node must not run at once on different threads.
 */
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"
#include "platform/files.h"

namespace orvel::platform {

namespace {

// A failed call: errno := error.
bool refuse(int error) {
  errno = error;
  return false;
}
// The counterpart of refuse() for calls that return a count or a size, where 0 is a valid answer.
int64_t fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

// An open file: its node, and what the mode allows.
class MemoryFileSystem::MemoryFile final : public File {
 public:
  MemoryFile(std::shared_ptr<Node> node, OpenMode mode)
      : node_(std::move(node)), writable_(mode != OpenMode::kRead), appending_(mode == OpenMode::kAppend) {}

  int64_t read_at(int64_t offset, void* buffer, int64_t count) override {
    if (!usable() || offset < 0 || count < 0) return fail(EINVAL);
    const std::string& bytes = node_->bytes;
    if (offset >= static_cast<int64_t>(bytes.size())) return 0;
    // Cuts the read at the end of the file: with 6 bytes held, offset 4 and count 8 give 2.
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(bytes.size()) - offset);
    std::memcpy(buffer, bytes.data() + offset, static_cast<std::size_t>(n));
    return n;
  }
  bool write_at(int64_t offset, const void* data, int64_t count) override {
    // An append-mode file takes bytes only through append(), so a write at an offset is refused
    // even though the file is writable.
    if (!usable() || !writable_ || appending_) return refuse(EBADF);
    if (offset < 0 || count < 0) return refuse(EINVAL);
    std::string& bytes = node_->bytes;
    // The file grows before the copy so that the destination exists. Writing 3 bytes at offset 3
    // of an empty file makes end 6, and bytes 0 to 2 stay zero.
    const auto end = static_cast<std::size_t>(offset + count);
    if (bytes.size() < end) bytes.resize(end, '\0');
    std::memcpy(bytes.data() + offset, data, static_cast<std::size_t>(count));
    node_->changed();
    return true;
  }
  bool append(const void* data, int64_t count) override {
    if (!usable() || !writable_) return refuse(EBADF);
    if (count < 0) return refuse(EINVAL);
    node_->bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(count));
    node_->changed();
    return true;
  }
  int64_t size() override { return usable() ? static_cast<int64_t>(node_->bytes.size()) : fail(EBADF); }
  bool truncate(int64_t size) override {
    if (!usable() || !writable_) return refuse(EBADF);
    if (size < 0) return refuse(EINVAL);
    node_->bytes.resize(static_cast<std::size_t>(size), '\0');
    node_->changed();
    return true;
  }
  bool sync() override { return usable() || refuse(EBADF); }
  bool close() override {
    // Gives up this file's share of the node. The bytes go with it only when no name and no other
    // open file holds them. An empty pointer is also the closed state that usable() tests, so
    // closing twice succeeds.
    node_.reset();
    return true;
  }
  void take_metadata_of(const std::string&) override {}

 private:
  bool usable() const { return node_ != nullptr; }

  std::shared_ptr<Node> node_;
  bool writable_;
  bool appending_;
};

void MemoryFileSystem::Node::changed() { mtime_ns = wall_clock_ns(); }

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

std::string MemoryFileSystem::absolute(const std::string& path) {
  if (path.empty()) return path;
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(current_dir_system()) / p;
  // Normalizing works on the text alone and follows no symbolic links. It keeps a trailing slash,
  // which is then stripped so that "/a/b/" and "/a/b" are one key; the root keeps its slash.
  std::string key = p.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

bool MemoryFileSystem::is_folder(const std::string& key) const {
  if (key.empty()) return false;
  if (key == "/") return true;
  // Keys with a common prefix are neighbours in the map, so the first key at or after "/a/"
  // decides the answer. Searching from "/a" could stop at "/a.b", which sorts before "/a/c".
  const std::string under = key + "/";
  const auto next = files_.lower_bound(under);
  return next != files_.end() && next->first.compare(0, under.size(), under) == 0;
}

int MemoryFileSystem::refusal_for_file(const std::string& key) const {
  if (key.empty()) return ENOENT;
  if (is_folder(key)) return EISDIR;
  // Tests each proper ancestor, starting past the root slash: "/d/X/Y" looks up "/d" and "/d/X".
  // The key itself isn't tested, so an existing file gives 0 and callers decide whether it may be
  // replaced.
  for (std::size_t slash = key.find('/', 1); slash != std::string::npos; slash = key.find('/', slash + 1))
    if (files_.count(key.substr(0, slash))) return ENOTDIR;
  return 0;
}

bool MemoryFileSystem::put(const std::string& path, const std::string& bytes) {
  const std::string key = absolute(path);
  if (const int error = refusal_for_file(key)) return refuse(error);
  // Indexing inserts an empty slot for a new name, so the refusal check has to come first. An
  // existing node is reused, which keeps its serial and lets links and open files see the new
  // bytes.
  std::shared_ptr<Node>& node = files_[key];
  if (!node) node = new_node();
  node->bytes = bytes;
  node->changed();
  return true;
}

bool MemoryFileSystem::get(const std::string& path, std::string& bytes) const {
  const std::string key = absolute(path);
  const auto found = files_.find(key);
  if (found == files_.end()) return refuse(is_folder(key) ? EISDIR : ENOENT);
  bytes = found->second->bytes;
  return true;
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> out;
  for (const auto& [key, node] : files_) out.push_back(key);
  return out;
}

std::unique_ptr<File> MemoryFileSystem::open(const std::string& path, OpenMode mode) {
  const std::string key = absolute(path);
  if (const int error = refusal_for_file(key)) {
    errno = error;
    return nullptr;
  }
  const auto found = files_.find(key);
  std::shared_ptr<Node> node = found == files_.end() ? nullptr : found->second;
  switch (mode) {
    case OpenMode::kRead:
    case OpenMode::kReadWrite:
      if (!node) {
        errno = ENOENT;
        return nullptr;
      }
      break;
    case OpenMode::kCreateNew:
      if (node) {
        errno = EEXIST;
        return nullptr;
      }
      // The name is now known to be free, so the file is made as in the other creating modes.
      [[fallthrough]];
    case OpenMode::kCreate:
    case OpenMode::kAppend:
      if (!node) {
        node = new_node();
        files_[key] = node;
      } else if (mode == OpenMode::kCreate) {
        // Emptied in place, so links and files already open on this node see it empty too. Append
        // mode leaves the bytes alone.
        node->bytes.clear();
        node->changed();
      }
      break;
  }
  return std::make_unique<MemoryFile>(std::move(node), mode);
}

bool MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  const std::string source = absolute(from), target = absolute(to);
  const auto found = files_.find(source);
  if (found == files_.end()) return refuse(is_folder(source) ? EXDEV : ENOENT);
  if (source == target) return true;
  // Checked while the source is still in the map, so renaming "/X" to "/X/Y" fails with ENOTDIR
  // and changes nothing.
  if (const int error = refusal_for_file(target)) return refuse(error);
  // Erasing invalidates the iterator, so the node is taken out first. A node replaced at the
  // target lives on while a link or an open file holds it.
  std::shared_ptr<Node> node = found->second;
  files_.erase(found);
  files_[target] = std::move(node);
  return true;
}

bool MemoryFileSystem::link(const std::string& from, const std::string& to) {
  const std::string source = absolute(from), target = absolute(to);
  const auto found = files_.find(source);
  if (found == files_.end()) return refuse(is_folder(source) ? EPERM : ENOENT);
  // Comes before refusal_for_file(), which would report a folder as EISDIR and let an existing
  // file pass.
  if (files_.count(target) || is_folder(target)) return refuse(EEXIST);
  if (const int error = refusal_for_file(target)) return refuse(error);
  files_[target] = found->second;
  return true;
}

bool MemoryFileSystem::remove(const std::string& path) {
  const std::string key = absolute(path);
  const auto found = files_.find(key);
  if (found == files_.end()) return refuse(is_folder(key) ? EISDIR : ENOENT);
  files_.erase(found);
  return true;
}

bool MemoryFileSystem::sync_dir(const std::string&) { return true; }

bool MemoryFileSystem::stat(const std::string& path, FileStatus& status) {
  const std::string key = absolute(path);
  const auto found = files_.find(key);
  if (found != files_.end()) {
    const Node& node = *found->second;
    status = FileStatus{};
    status.is_file = true;
    status.size = static_cast<int64_t>(node.bytes.size());
    status.inode = node.serial;
    status.mtime_ns = node.mtime_ns;
    return true;
  }
  // The disk is asked before is_folder(), so a folder found in both places gets the disk's status.
  if (posix_file_system().stat(path, status)) return true;
  if (!is_folder(key)) return false;
  status = FileStatus{};
  status.is_dir = true;
  return true;
}

bool MemoryFileSystem::list(const std::string& path, std::vector<ListedName>& names) {
  const std::string key = absolute(path);
  const bool on_disk = posix_file_system().list(path, names);
  if (!is_folder(key)) return on_disk || refuse(files_.count(key) ? ENOTDIR : ENOENT);
  // The files held under the folder: those right in it, and the first folder
  // of the path of each one deeper down.
  const std::string under = key == "/" ? key : key + "/";
  for (auto it = files_.lower_bound(under); it != files_.end() && it->first.compare(0, under.size(), under) == 0;
       ++it) {
    const std::string rest = it->first.substr(under.size());
    const std::size_t slash = rest.find('/');
    // With "/d/" listed, "/d/REGS/S.TLK" leaves "REGS/S.TLK" and gives the folder "REGS". Without
    // a slash, substr takes the whole rest and the entry is a file.
    const ListedName listed{rest.substr(0, slash), slash == std::string::npos, slash != std::string::npos};
    // Several files in one folder yield the same first name, and the disk may have listed it
    // already; the entry found first stays.
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const ListedName& name) { return name.name == listed.name; });
    if (!known) names.push_back(listed);
  }
  return true;
}

bool MemoryFileSystem::make_dir(const std::string& path) {
  if (files_.count(absolute(path))) return refuse(EEXIST);
  return posix_file_system().make_dir(path);
}

std::string MemoryFileSystem::full_path(const std::string& path) {
  const std::string key = absolute(path);
  if (files_.count(key) || is_folder(key)) return key;
  return posix_file_system().full_path(path);
}

}  // namespace orvel::platform
