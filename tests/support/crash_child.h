// Test support for the crash tests, whose cashier runs in a child process that
// is killed: a file system that kills its process just before a chosen change,
// the data set the children start from, and the reports a child writes on a
// pipe, one a line.
#pragma once

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "data/errors.h"
#include "platform/files.h"
#include "platform/ui/application.h"
#include "support/program_fixture.h"
#include "support/sale_screen_fixture.h"

namespace orvel::testing {

// The system's file system, counting the changes the program makes through it
// (a file opened to be written, a write, a cut, a flush, a rename, a link, a
// removal, a folder flush); the process kills itself with SIGKILL just before
// change number kill_at (none when it is 0).
class KillingFileSystem final : public platform::FileSystem {
 public:
  explicit KillingFileSystem(long kill_at) : kill_at_(kill_at) {}
  long changes() const { return changes_; }
  // The number of the first change made by opening a file to write whose
  // path holds watched (0 while there was none).
  void watch(std::string watched) { watched_ = std::move(watched); }
  long first_watched_change() const { return first_watched_; }

  std::unique_ptr<platform::File> open(const std::string& path, platform::OpenMode mode) override {
    return counted(path, mode, [&] { return base_.open(path, mode); });
  }
  std::unique_ptr<platform::File> open_private(const std::string& path, platform::OpenMode mode) override {
    return counted(path, mode, [&] { return base_.open_private(path, mode); });
  }
  bool rename(const std::string& from, const std::string& to) override { return change(), base_.rename(from, to); }
  bool link(const std::string& from, const std::string& to) override { return change(), base_.link(from, to); }
  bool remove(const std::string& path) override { return change(), base_.remove(path); }
  bool sync_dir(const std::string& path) override { return change(), base_.sync_dir(path); }

 private:
  class CountedFile final : public platform::File {
   public:
    CountedFile(std::unique_ptr<platform::File> file, KillingFileSystem& fs) : file_(std::move(file)), fs_(fs) {}
    int64_t read_at(int64_t offset, void* buffer, int64_t count) override {
      return file_->read_at(offset, buffer, count);
    }
    bool write_at(int64_t offset, const void* data, int64_t count) override {
      return fs_.change(), file_->write_at(offset, data, count);
    }
    bool append(const void* data, int64_t count) override { return fs_.change(), file_->append(data, count); }
    int64_t size() override { return file_->size(); }
    bool truncate(int64_t size) override { return fs_.change(), file_->truncate(size); }
    bool sync() override { return fs_.change(), file_->sync(); }
    bool close() override { return file_->close(); }
    void take_metadata_of(const std::string& path) override { file_->take_metadata_of(path); }

   private:
    std::unique_ptr<platform::File> file_;
    KillingFileSystem& fs_;
  };

  void change() {
    if (++changes_ == kill_at_) ::raise(SIGKILL);
  }

  template <class Open>
  std::unique_ptr<platform::File> counted(const std::string& path, platform::OpenMode mode, Open open_base) {
    if (mode != platform::OpenMode::kRead) {
      change();
      if (first_watched_ == 0 && !watched_.empty() && path.find(watched_) != std::string::npos)
        first_watched_ = changes_;
    }
    std::unique_ptr<platform::File> file = open_base();
    return file ? std::make_unique<CountedFile>(std::move(file), *this) : nullptr;
  }

  platform::FileSystem& base_ = platform::posix_file_system();
  const long kill_at_;
  long changes_ = 0;
  std::string watched_;
  long first_watched_ = 0;
};

// The program in a child process.
class CrashChild : public ProgramTest {
 public:
  void TestBody() override {}

  // Makes the data set in the current directory of this (child) process: a
  // new one with the cashier (TestOperator) and the stock items of
  // test_stock(), its store changed by change first; the program closed
  // again. Ends the process: 0 when it was made.
  [[noreturn]] void make_cashier_data_set(const std::function<void()>& change = {}) {
    try {
      make_data_set();
      add_operators({TestOperator{}});
      if (change) change_store(change);
      start();
      add_stock_items(test_stock());
      platform::ui::Application.MainForm = nullptr;
      form().Close();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(data::ErrorPending() || ::testing::Test::HasFailure() ? 3 : 0);
  }
};

// The lines a child writes on the pipe fd.
class ChildReports {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ChildReports(int fd) : fd_(fd) {}

  // Hands every whole line to take until take returns false, the pipe ends or
  // deadline() (asked again after each line) has passed.
  void read(const std::function<Clock::time_point()>& deadline, const std::function<bool(const std::string&)>& take) {
    for (;;) {
      const auto now = Clock::now();
      if (now >= deadline()) return;
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline() - now).count();
      timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
      pollfd p{fd_, POLLIN, 0};
      if (::ppoll(&p, 1, &wait, nullptr) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      pending_.append(buffer, static_cast<size_t>(n));
      for (size_t eol; (eol = pending_.find('\n')) != std::string::npos;) {
        const std::string line = pending_.substr(0, eol);
        pending_.erase(0, eol + 1);
        if (!take(line)) return;
      }
    }
  }

  // Once the child ended: the whole lines it wrote before, each to take (a
  // line cut by the kill is no report).
  void drain(const std::function<void(const std::string&)>& take) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) pending_.append(buffer, static_cast<size_t>(n));
    for (size_t eol; (eol = pending_.find('\n')) != std::string::npos;) {
      take(pending_.substr(0, eol));
      pending_.erase(0, eol + 1);
    }
  }

 private:
  int fd_;
  std::string pending_;
};

}  // namespace orvel::testing
