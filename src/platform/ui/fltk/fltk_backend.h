// The FLTK backend: the program's real window.
#pragma once

namespace orvel::platform::ui::fltk {

// Opens the display and installs the FLTK backend. False when there is no display
// (DISPLAY is not set or cannot be opened); nothing is installed then, and the
// program should say so and end.
bool install();

}  // namespace orvel::platform::ui::fltk
