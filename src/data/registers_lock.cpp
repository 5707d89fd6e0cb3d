#include "data/registers_lock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/registers.h"
#include "data/strings.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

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

// The system lock on the lock file while this process holds it (from the
// creation to the removal).
platform::FileLock& own_lock() {
  static platform::FileLock lock;
  return lock;
}

// The owners whose locks this process broke and has not logged yet: the rows
// are written while the lock is still held, before it is let go.
std::vector<std::string>& broken_owners() {
  static std::vector<std::string> owners;
  return owners;
}

// Whose lock: "4711@kasa2", or that nobody could be read from it.
std::string owner_note(const RegistersLockOwner* owner) {
  if (!owner) return "неизвестен"_cp;
  return IntToShortStr(owner->Pid) + "@" + platform::utf8_to_cp1251(owner->Host);
}

// One row per broken lock in this month's event log (when it exists; its
// creation is the log's own business).
void log_broken_owners() {
  if (broken_owners().empty() || ErrorPending()) return;
  std::vector<std::string> owners;
  owners.swap(broken_owners());
  const std::string saved = ActionLogTableName;
  ActionLogTableName = CurrentLogFileName();
  for (const std::string& owner : owners) WriteEventLog(0, "", kEventRegistersLockBroken, owner);
  ActionLogTableName = saved;
}

// Removes the lock file while its system lock is still held, when the name
// still gives this process's file. The removal is not flushed to the disk: a
// power cut that brings the file back leaves a lock that nobody holds, which
// the next taking takes over, and no register row depends on the lock's file
// once it is let go.
void remove_own_lock_file() { own_lock().remove(); }

enum class Attempt { kCreated, kBusy, kFailed };

// One exclusive create of the lock file with this process as its owner,
// whole and locked before it has its name (platform::FileLock::create_new).
// The folder is not flushed after it: a power cut during the hold ends the
// holder, so a lock file it leaves is one nobody holds (taken over at the next
// taking).
Attempt try_create(const std::string& name, const RegistersLockOwner& owner) {
  const std::string text = lock_text(owner);
  constexpr platform::Durability kLockDurability = platform::Durability::kWholeIfKept;
  platform::FileLock& lock = own_lock();
  platform::FileLock::Result r = lock.create_new(name, text, kLockDurability);
  if (r == platform::FileLock::Result::kError && errno == ENOENT && platform::make_dir(RegsDirName))
    r = lock.create_new(name, text, kLockDurability);
  if (r == platform::FileLock::Result::kLocked) return Attempt::kCreated;
  if (r == platform::FileLock::Result::kExists) return Attempt::kBusy;
  FatalError(kErrWriteFile, name);
  return Attempt::kFailed;
}

// Takes a lock file out of the way. It is first renamed aside: when what was
// renamed is not the file judged (still_it; its holder's successor took the
// lock in between), it is put back under its name instead of being removed.
void break_lock(const std::string& name, const std::function<bool(const std::string& aside)>& still_it) {
  const std::string aside = name + ".~broken." + IntToShortStr(platform::current_process_id());
  if (!platform::rename_file(name, aside)) return;  // gone already
  if (!still_it(aside))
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
    const Attempt attempt = try_create(name, this_process());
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

    // The file is there: whether a live process holds its system lock.
    platform::FileLock probe;
    const platform::FileLock::Result test = probe.lock_existing(name);
    if (test == platform::FileLock::Result::kMissing) {
      unreadable = false;
      continue;  // let go meanwhile: try again at once
    }
    RegistersLockWait wait;
    std::string bytes;
    const uint32_t now = platform::tick_count();
    if (test == platform::FileLock::Result::kLocked) {
      // Nobody holds it: its owner is gone. The content is read through the
      // probe (any other descriptor's close could drop the probe's lock).
      const bool whole = probe.read(bytes) && parse_lock_text(bytes, wait.Owner);
      if (!whole) {
        if (!unreadable) unreadable_since = now;
        unreadable = true;
        if (now - unreadable_since < kUnreadableLockGraceMs) {
          probe.release();
          platform::sleep_ms(kRegistersLockRetryMs);
          continue;
        }
      }
      if (!whole || !OwnerIsThisProcess(wait.Owner)) broken_owners().push_back(owner_note(whole ? &wait.Owner : nullptr));
      break_lock(name, [&probe](const std::string& aside) { return probe.is_named(aside); });
      unreadable = false;
      continue;
    }
    // A live holder (or a file that cannot even be opened, which is waited
    // for as one).
    unreadable = false;
    probe.release();
    wait.OwnerKnown = ReadRegistersLockFile(wait.Owner, bytes) == LockFileState::kRead;
    // As the system names it ("/" between folders), for whoever must find it.
    wait.FileName = platform::from_system_path(platform::to_system_path(platform::full_path(name)));
    wait.HeldSeconds = wait.OwnerKnown && wait.Owner.TakenUtc > 0 ? std::max<int64_t>(0, utc_seconds() - wait.Owner.TakenUtc) : 0;
    wait.WaitedSeconds = (now - started) / 1000;
    // The hold by the holder's own time of taking, and at least this wait
    // (which no other machine's clock can shorten).
    wait.LongHeld = std::max(wait.HeldSeconds, wait.WaitedSeconds) >= kRegistersLockBreakOfferSeconds;
    wait.Cancellable = cancellable;
    if (!RegistersLockWaitHook) {
      ReportMissingHook("RegistersLockWaitHook");
      return Result::kFailed;
    }
    window_shown = true;
    const RegistersLockChoice choice = RegistersLockWaitHook(wait);
    if (choice == RegistersLockChoice::kCancel && cancellable) {
      end_wait();
      return Result::kCancelled;
    }
    if (choice == RegistersLockChoice::kBreak && wait.LongHeld) {
      broken_owners().push_back(owner_note(wait.OwnerKnown ? &wait.Owner : nullptr));
      break_lock(name, [&bytes](const std::string& aside) {
        std::string now_there;
        return platform::read_whole_file(aside, now_there) && now_there == bytes;
      });
      continue;
    }
    platform::sleep_ms(kRegistersLockRetryMs);
  }
}

void RegistersLock::Release() {
  if (!held_) return;
  held_ = false;
  if (generation_ != lock_generation || lock_depth <= 0) return;
  if (lock_depth > 1) {
    --lock_depth;
    return;
  }
  // The rows of the locks broken for this taking, still under it.
  log_broken_owners();
  lock_depth = 0;
  remove_own_lock_file();
}

void ReleaseRegistersLockAtExit() {
  if (lock_depth <= 0) return;
  lock_depth = 0;
  ++lock_generation;
  remove_own_lock_file();
}

}  // namespace orvel::data
