// Progress of long table operations: the data store reports through a hook the
// main window installs (its progress window) and stops when the user asks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvel::data {

// Called with a title, a text and a percent; a percent of 100 or more ends the
// progress display. Empty until the main window installs it.
extern std::function<void(const std::string& title, const std::string& text, double percent)>
    ProgressCallback;
// Set by the progress window's stop button; long operations end early when set.
extern uint8_t CancelFlag;

// Calls ProgressCallback when one is installed.
void ReportProgress(const std::string& title, const std::string& text, double percent);

}  // namespace orvel::data
