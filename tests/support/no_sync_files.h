// Test support: the operating system's file system with its flushes left out.
// A test that proves what survives a power cut does so with the
// fault-injecting file system (platform/fault_injecting_file_system.h), which keeps its own
// account of what was flushed; over this one it needs no real flush of the
// disk, so hundreds of simulated crashes take little time.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace orvel::testing {

class NoSyncFileSystem final : public platform::FileSystem {
 public:
  std::unique_ptr<platform::File> open(const std::string& path, platform::OpenMode mode) override {
    return without_sync(base_.open(path, mode));
  }
  std::unique_ptr<platform::File> open_private(const std::string& path, platform::OpenMode mode) override {
    return without_sync(base_.open_private(path, mode));
  }
  bool rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }
  bool link(const std::string& from, const std::string& to) override { return base_.link(from, to); }
  bool remove(const std::string& path) override { return base_.remove(path); }
  bool sync_dir(const std::string&) override { return true; }

 private:
  class NoSyncFile final : public platform::File {
   public:
    explicit NoSyncFile(std::unique_ptr<platform::File> file) : file_(std::move(file)) {}
    int64_t read_at(int64_t offset, void* buffer, int64_t count) override {
      return file_->read_at(offset, buffer, count);
    }
    bool write_at(int64_t offset, const void* data, int64_t count) override {
      return file_->write_at(offset, data, count);
    }
    bool append(const void* data, int64_t count) override { return file_->append(data, count); }
    int64_t size() override { return file_->size(); }
    bool truncate(int64_t size) override { return file_->truncate(size); }
    bool sync() override { return true; }
    bool close() override { return file_->close(); }
    void take_metadata_of(const std::string& path) override { file_->take_metadata_of(path); }

   private:
    std::unique_ptr<platform::File> file_;
  };

  static std::unique_ptr<platform::File> without_sync(std::unique_ptr<platform::File> file) {
    return file ? std::make_unique<NoSyncFile>(std::move(file)) : nullptr;
  }

  platform::FileSystem& base_ = platform::posix_file_system();
};

}  // namespace orvel::testing
