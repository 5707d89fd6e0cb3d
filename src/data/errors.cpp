#include "data/errors.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "data/registers_lock.h"
#include "data/strings.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::data {

int32_t LastErrorCode = 0;
std::string LastErrorMessage;
bool TerminateFlag = false;

namespace {

std::array<std::string, kErrorTextCount + 1> error_texts;  // 1-based
bool error_texts_filled = false;

const std::string kNoText;

std::vector<std::string>& FatalCleanupFiles() {
  static std::vector<std::string> files;
  return files;
}

}  // namespace

void AddFatalCleanupFile(const std::string& name) {
  auto& files = FatalCleanupFiles();
  if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
}

void RemoveFatalCleanupFile(const std::string& name) {
  auto& files = FatalCleanupFiles();
  files.erase(std::remove(files.begin(), files.end(), name), files.end());
}

platform::FileLock& ProcessIdFileLock() {
  static platform::FileLock lock;
  return lock;
}

// Only when it is this copy's: a copy that was refused start (or fails early)
// must not remove the marker of the copy that is running. The marker this
// copy holds is removed under its lock, so no other copy can take it between.
void DeleteOwnProcessIdFile() {
  platform::FileLock& lock = ProcessIdFileLock();
  if (lock.held() && lock.remove()) return;
  platform::TextFileReader reader;
  if (!reader.open(kLastProcessIdFile)) return;
  std::string first_line;
  const bool has_line = reader.read_line(first_line);
  reader.close();
  if (has_line && TrimStr(first_line) == IntToShortStr(platform::current_process_id()))
    platform::delete_file(kLastProcessIdFile);
}

void InitErrorTexts() {
  static const char* const kTexts[kErrorTextCount + 1] = {
      "",
      "File Not Found",
      "Disk read/write error",
      "Bad pointer",
      "File Read error",
      "Too many columns",
      "Too wide table",
      "Error Open File",
      "Column is out of table",
      "Stack under bottom",
      "Line under the botton of table",
      "Line number is negative",
      "Cell is out of table",
      "Write File error",
      "Bad format",
      "Stack over",
      "Bad check sum 1",
      "Stream overflow",
      "Memory resize error",
      "Memory read error",
      "Memory write error",
      "unknown command",
      "unbalanced brackets",
      "bad menu command",
      "seek under bottom",
      "bad register check",
      "bad procedure entry",
      "bad sort column",
      "bad block",
      "",
      "",
      "",
      "",
  };
  for (int32_t i = 0; i <= kErrorTextCount; ++i) error_texts[i] = kTexts[i];
  error_texts_filled = true;
}

const std::string& ErrorText(int32_t code) {
  if (!error_texts_filled) InitErrorTexts();
  if (code < 1 || code > kErrorTextCount) return kNoText;
  return error_texts[code];
}

bool ErrorPending() { return LastErrorCode != 0; }

void FatalError(int32_t code, const std::string& context) {
  if (code <= 0) return;
  LastErrorCode = code;
  std::string message = code <= kErrorTextCount ? ErrorText(code) : "error " + IntToShortStr(code);
  message += ' ';
  message += context;
  LastErrorMessage = CutStr(message);
  TerminateFlag = true;
  // A private working copy goes before anything else can fail.
  try {
    for (const std::string& name : FatalCleanupFiles()) platform::delete_file(name);
    FatalCleanupFiles().clear();
  } catch (...) {
  }
  // Another workplace must not wait for registers this process no longer
  // writes, not even while the box is up.
  try {
    ReleaseRegistersLockAtExit();
  } catch (...) {
  }
  // The reason the program ended stays on the standard error after the box
  // has gone (where no one answers boxes, the box itself goes there).
  if (!platform::ui::Unattended())
    std::fprintf(stderr, "Orvel: %s\n", platform::cp1251_to_utf8(LastErrorMessage).c_str());
  // A box that cannot be shown must not keep the process alive.
  try {
    ShowShortMessage(LastErrorMessage);
  } catch (...) {
  }
  try {
    DeleteOwnProcessIdFile();
  } catch (...) {
  }
  platform::exit_process(code <= 255 ? code : 255);
}

void ReportPendingError() {
  if (LastErrorCode != 0) ShowShortMessage(LastErrorMessage);
  LastErrorCode = 0;
  LastErrorMessage.clear();
}

void ShowShortMessage(const std::string& text) { platform::ui::ShowMessage(text); }

std::string WriteFailureContext(const std::string& fileName, int errorNumber) {
  if (errorNumber == ENOSPC || errorNumber == EDQUOT) return fileName + ": " + "няма място на диска"_cp;
  return fileName;
}

}  // namespace orvel::data
