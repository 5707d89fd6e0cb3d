/*
 * Passes progress reports unchanged to the installed hook, or reports the hook missing when it is
 * empty.
 */
#include "data/progress.h"

#include "data/hooks.h"

namespace orvel::data {

uint8_t CancelFlag = 0;

void ReportProgress(const std::string& title, const std::string& text, double percent) {
  if (!ProgressCallback) return ReportMissingHook("ProgressCallback");
  ProgressCallback(title, text, percent);
}

}  // namespace orvel::data
