// Progress of long table operations: the data store reports through a hook the
// main window installs (its progress window, ProgressCallback in data/hooks.h)
// and stops when the user asks.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::data {

// Set by the progress window's stop button; long operations end early when set.
extern uint8_t CancelFlag;

// Calls ProgressCallback (needed: error 26 when it is empty).
void ReportProgress(const std::string& title, const std::string& text, double percent);

}  // namespace orvel::data
