#include "data/registers_lock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/errors.h"
#include "data/strings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"

namespace orvel::data {

namespace {

// How often this process holds the lock (nested holders), and which taking of
// it the holders belong to: a holder of an earlier taking (one that the
// fatal-error routine let go) never touches a later one.
int32_t lock_depth = 0;
uint64_t lock_generation = 0;

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t utc_seconds() {
  const platform::SYSTEMTIME t = platform::GetSystemTimeUtc();
  return days_from_civil(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

RegistersLockOwner this_process() {
  RegistersLockOwner owner;
  owner.Host = platform::host_name();
  owner.Pid = platform::current_process_id();
  owner.StartStamp = platform::process_start_stamp(owner.Pid);
  owner.TakenText = TodayStr();
  owner.TakenUtc = utc_seconds();
  return owner;
}

std::string lock_text(const RegistersLockOwner& owner) {
  return "1\r\nhost=" + owner.Host + "\r\npid=" + IntToShortStr(owner.Pid) + "\r\nstart=" + owner.StartStamp +
         "\r\ntaken=" + owner.TakenText + "\r\nutc=" + IntToShortStr(owner.TakenUtc) + "\r\nend\r\n";
}

bool parse_lock_text(const std::string& bytes, RegistersLockOwner& owner) {
  owner = RegistersLockOwner{};
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) return false;  // a last line cut short
    std::string line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  if (lines.size() < 2 || lines.front() != "1" || lines.back() != "end") return false;
  bool pid_seen = false, utc_seen = false;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::size_t eq = lines[i].find('=');
    if (eq == std::string::npos) return false;
    const std::string key = lines[i].substr(0, eq), value = lines[i].substr(eq + 1);
    int code = 0;
    int64_t n = 0;
    if (key == "host") {
      owner.Host = value;
    } else if (key == "pid") {
      StrToInt64Trim(value, n, code);
      if (code != 0 || n <= 0 || n > INT32_MAX) return false;
      owner.Pid = static_cast<int>(n);
      pid_seen = true;
    } else if (key == "start") {
      owner.StartStamp = value;
    } else if (key == "taken") {
      owner.TakenText = value;
    } else if (key == "utc") {
      StrToInt64Trim(value, n, code);
      if (code != 0) return false;
      owner.TakenUtc = n;
      utc_seen = true;
    }
  }
  return pid_seen && utc_seen;
}

// Removes the lock file when it names this process. The removal is not
// flushed to the disk: a power cut that brings the file back leaves a lock
// whose owner is gone, which the next taking finds stale and breaks (asking
// the operator in an interactive run, as after a power cut during the hold),
// and no register row depends on the lock's file once it is let go.
void remove_own_lock_file() {
  RegistersLockOwner owner;
  std::string bytes;
  if (ReadRegistersLockFile(owner, bytes) != LockFileState::kRead || !OwnerIsThisProcess(owner)) return;
  platform::delete_file(RegistersLockFileName());
}

enum class Attempt { kCreated, kBusy, kFailed };

// One exclusive create of the lock file with this process as its owner: the
// whole content is written and flushed first and then given the lock's name
// in one step that fails when the name exists (platform::write_file_exclusive:
// a link, or O_CREAT|O_EXCL where the file system has no links). So nobody
// ever finds the lock half-written, not even after a power cut, and a stop in
// the middle of the taking leaves no lock that names nobody. The folder is not
// flushed after the link: a power cut during the hold ends the holder, so a
// lock that it took away again is the lock that was to be let go, and one that
// it left names an owner who is gone (stale, broken at the next taking).
Attempt try_create(const std::string& name, const RegistersLockOwner& owner) {
  const std::string text = lock_text(owner);
  constexpr platform::Durability kLockDurability = platform::Durability::kWholeIfKept;
  bool created = platform::write_file_exclusive(name, text, kLockDurability);
  if (!created && errno == ENOENT && platform::make_dir(RegsDirName))
    created = platform::write_file_exclusive(name, text, kLockDurability);
  if (created) return Attempt::kCreated;
  if (errno == EEXIST) return Attempt::kBusy;
  // A failure after the lock got its name (the fallback create's write) may
  // leave it taken: it is ours alone to remove.
  RegistersLockOwner there;
  std::string bytes;
  if (ReadRegistersLockFile(there, bytes) == LockFileState::kRead && OwnerIsThisProcess(there))
    platform::delete_file(name);
  FatalError(kErrWriteFile, name);
  return Attempt::kFailed;
}

// Takes a stale lock out of the way. It is first renamed aside: when what was
// renamed is no longer the stale file (its holder's successor took the lock in
// between), it is put back under its name instead of being removed.
void break_stale_lock(const std::string& name, const std::string& stale_bytes) {
  const std::string aside = name + ".~broken." + IntToShortStr(platform::current_process_id());
  if (!platform::rename_file(name, aside)) return;  // gone already
  std::string bytes;
  platform::read_whole_file(aside, bytes);
  if (bytes != stale_bytes)
    platform::file_system().link(platform::to_system_path(aside), platform::to_system_path(name));
  platform::delete_file(aside);
  platform::sync_dir(RegsDirName);
}

}  // namespace

std::string RegistersLockFileName() { return RegsDirName + "\\" + kRegistersLockFile; }

LockFileState ReadRegistersLockFile(RegistersLockOwner& owner, std::string& bytes) {
  owner = RegistersLockOwner{};
  bytes.clear();
  const std::string name = RegistersLockFileName();
  if (!platform::read_whole_file(name, bytes)) {
    bytes.clear();
    return platform::file_exists(name) ? LockFileState::kUnreadable : LockFileState::kAbsent;
  }
  return parse_lock_text(bytes, owner) ? LockFileState::kRead : LockFileState::kUnreadable;
}

bool OwnerIsThisProcess(const RegistersLockOwner& owner) {
  const int pid = platform::current_process_id();
  return owner.Pid == pid && owner.Host == platform::host_name() &&
         owner.StartStamp == platform::process_start_stamp(pid);
}

bool OwnerIsGone(const RegistersLockOwner& owner) {
  if (owner.Host != platform::host_name()) return false;
  if (!platform::is_process_alive(owner.Pid)) return true;
  return !owner.StartStamp.empty() && platform::process_start_stamp(owner.Pid) != owner.StartStamp;
}

bool RegistersLockHeld() { return lock_depth > 0; }

RegistersLock::Result RegistersLock::Acquire(bool cancellable) {
  if (held_) return Result::kTaken;
  if (ErrorPending()) return Result::kFailed;
  if (lock_depth > 0) {
    ++lock_depth;
    held_ = true;
    generation_ = lock_generation;
    return Result::kTaken;
  }
  const std::string name = RegistersLockFileName();
  const uint32_t started = platform::tick_count();
  bool window_shown = false;
  bool unreadable = false;
  uint32_t unreadable_since = 0;
  auto end_wait = [&] {
    if (!window_shown) return;
    RegistersLockWait ended;
    ended.Ended = true;
    RegistersLockWaitHook(ended);
  };

  for (;;) {
    const RegistersLockOwner me = this_process();
    const Attempt attempt = try_create(name, me);
    if (attempt == Attempt::kCreated) {
      lock_depth = 1;
      ++lock_generation;
      generation_ = lock_generation;
      held_ = true;
      end_wait();
      return Result::kTaken;
    }
    if (attempt == Attempt::kFailed) {
      end_wait();
      return Result::kFailed;
    }

    RegistersLockWait wait;
    std::string bytes;
    const LockFileState state = ReadRegistersLockFile(wait.Owner, bytes);
    if (state == LockFileState::kAbsent) {
      unreadable = false;
      continue;  // let go meanwhile: try again at once
    }
    if (state == LockFileState::kRead && OwnerIsThisProcess(wait.Owner)) {
      // This process holds nothing, so this is a lock it failed to remove.
      if (!platform::delete_file(name)) {
        FatalError(kErrWriteFile, name);
        end_wait();
        return Result::kFailed;
      }
      continue;
    }
    const uint32_t now = platform::tick_count();
    if (state == LockFileState::kUnreadable) {
      if (!unreadable) unreadable_since = now;
      unreadable = true;
    } else {
      unreadable = false;
    }
    wait.OwnerKnown = state == LockFileState::kRead;
    wait.HeldSeconds = wait.OwnerKnown && wait.Owner.TakenUtc > 0 ? std::max<int64_t>(0, utc_seconds() - wait.Owner.TakenUtc) : 0;
    wait.WaitedSeconds = (now - started) / 1000;
    wait.Stale = wait.OwnerKnown ? OwnerIsGone(wait.Owner) : now - unreadable_since >= kUnreadableLockGraceMs;
    wait.Cancellable = cancellable;
    if (!RegistersLockWaitHook) {
      report_missing_hook("RegistersLockWaitHook");
      return Result::kFailed;
    }
    window_shown = true;
    const RegistersLockChoice choice = RegistersLockWaitHook(wait);
    if (choice == RegistersLockChoice::kCancel && cancellable) {
      end_wait();
      return Result::kCancelled;
    }
    if (choice == RegistersLockChoice::kBreak && wait.Stale) {
      break_stale_lock(name, bytes);
      unreadable = false;
      continue;
    }
    platform::sleep_ms(kRegistersLockRetryMs);
  }
}

void RegistersLock::Release() {
  if (!held_) return;
  held_ = false;
  if (generation_ != lock_generation || lock_depth <= 0) return;
  if (--lock_depth > 0) return;
  remove_own_lock_file();
}

void ReleaseRegistersLockAtExit() {
  if (lock_depth <= 0) return;
  lock_depth = 0;
  ++lock_generation;
  remove_own_lock_file();
}

}  // namespace orvel::data
