// The font configuration of the FLTK backend, loaded ahead of its first use.
//
// FLTK draws its texts through Xft, whose first font asks fontconfig for its
// configuration: a few dozen XML files parsed, and the font caches read, some
// milliseconds of the program's start that the window cannot be drawn
// without. The backend has the configuration loaded on a thread of its own
// once the display is open, while the main window's creation reads the data
// set, and waits for it before anything draws or measures a text.
//
// The load is fontconfig's own (the configuration file and what it includes,
// then the fonts), only without the reading of the folder of configuration
// templates that fontconfig adds for its listing tools and that no font
// lookup uses. Should any of it fail, nothing is set and fontconfig loads
// its configuration itself at the first font, as it would anyway.
#pragma once

namespace orvel::platform::ui::fltk {

// Starts the load (once; later calls do nothing).
void start_font_config_load();
// Whether the load was started.
bool font_config_load_started();
// Returns when no load runs any more (at once when none was started).
void wait_for_font_config();

}  // namespace orvel::platform::ui::fltk
