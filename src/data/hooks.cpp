/*
 * Holds the hook variables, all empty until something is assigned to them, and the handling of an
 * empty one: MissingHooks lists them by name and ReportMissingHook raises the fatal error.
 * ShowTempMessageOnce sits on top of TempMessageHook and filters out repeats.
 */
#include "data/hooks.h"

#include <algorithm>

#include "data/errors.h"

namespace orvel::data {

std::function<void(const std::string&, const std::string&, double)> TempMessageHook;
std::function<void(const std::string&, const std::string&, double)> ProgressCallback;
std::function<int32_t()> BrowserCurrentRowHook;
std::function<bool()> BrowserOnVDiskHook;
std::function<double()> ClosureCashAmountHook;
std::function<RegistersLockChoice(const RegistersLockWait&)> RegistersLockWaitHook;

std::vector<std::string> MissingHooks() {
  std::vector<std::string> missing;
  // The list is kept by hand: a hook without a check here goes unreported. The order of the checks
  // is the order of the result, which the tests compare exactly.
  auto check = [&](bool installed, const char* name) {
    if (!installed) missing.push_back(name);
  };
  check(static_cast<bool>(TempMessageHook), "TempMessageHook");
  check(static_cast<bool>(ProgressCallback), "ProgressCallback");
  check(static_cast<bool>(BrowserCurrentRowHook), "BrowserCurrentRowHook");
  check(static_cast<bool>(BrowserOnVDiskHook), "BrowserOnVDiskHook");
  check(static_cast<bool>(ClosureCashAmountHook), "ClosureCashAmountHook");
  check(static_cast<bool>(RegistersLockWaitHook), "RegistersLockWaitHook");
  return missing;
}

void ReportMissingHook(const std::string& name) { FatalError(kErrBadProcedureEntry, name); }

void ShowTempMessageOnce(const std::string& fileName, const std::string& heading, const std::string& text,
                         double seconds) {
  static std::vector<std::string> shown;
  // The text and the seconds are not part of the key, so another text under the same heading for
  // the same file is not shown.
  const std::string key = heading + '\n' + fileName;
  if (std::find(shown.begin(), shown.end(), key) != shown.end()) return;
  shown.push_back(key);
  if (!TempMessageHook) return ReportMissingHook("TempMessageHook");
  TempMessageHook(heading, text, seconds);
}

}  // namespace orvel::data
