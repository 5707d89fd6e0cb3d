// Inside the FLTK backend: the message box.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/backend.h"

class Fl_Window;

namespace orvel::platform::ui::fltk {

// A message box of our own: the texts and the title are ours, Return presses the
// focused button (the first one unless the user moved), Escape the last one.
// The box stands in the middle of a screen of the size given and waits for its
// answer: mrOk, mrYes or mrNo (closing a Yes/No box is mrNo); sync brings the
// program's windows up to date at every turn of the wait.
// Puts a window that was just shown above every other window and gives it the
// keyboard, also where another program's window is in front.
void bring_window_to_front(Fl_Window& window);

int run_message_box(MessageBoxKind kind, const std::string& caption, const std::string& text, int screen_width,
                    int screen_height, const std::function<void()>& sync);

}  // namespace orvel::platform::ui::fltk
