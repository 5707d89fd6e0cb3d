#include "data/progress.h"

namespace orvel::data {

std::function<void(const std::string&, const std::string&, double)> ProgressCallback;
uint8_t CancelFlag = 0;

void ReportProgress(const std::string& title, const std::string& text, double percent) {
  if (ProgressCallback) ProgressCallback(title, text, percent);
}

}  // namespace orvel::data
