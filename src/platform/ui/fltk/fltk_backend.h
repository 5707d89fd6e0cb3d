// The FLTK backend: the program's real window.
#pragma once

#include <string>

namespace orvel::platform::ui::fltk {

// Opens the display and installs the FLTK backend. False when there is no display
// (DISPLAY is not set or cannot be opened); nothing is installed then, reason
// (when given) holds why, in FLTK's own words for a display that did not
// open, and the program should say so and end. The font configuration's load
// (font_config.h) starts only once the display is open.
bool install(std::string* reason = nullptr);

}  // namespace orvel::platform::ui::fltk
