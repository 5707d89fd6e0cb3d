// The one font a dialog shows everything in.
#pragma once

#include "platform/ui/control.h"

namespace orvel::mainwindow {

// The form and every control it owns, at any depth, get the font size and
// boldness (the font's name and colour stay).
void SetDialogFont(platform::ui::Control& form, int size, bool bold);

}  // namespace orvel::mainwindow
