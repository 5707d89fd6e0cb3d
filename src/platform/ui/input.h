// What the user does, as a backend reports it to the model. The same rules hold
// for the real window and for a test driving the headless backend.
#pragma once

#include <cstdint>

#include "platform/ui/types.h"

namespace orvel::platform::ui {

class Control;

// Where a key or character sent to control goes: a form's focused control, or
// control itself (a form without one, or any other control).
Control& key_target(Control& control);

// A key went down on the focused control (or on the form when none has the focus).
// typed is the character the keyboard's layout gives the key (also under Alt),
// 0 when unknown. In this order:
//  1. a shortcut of the form's main menu runs its item; Alt with a title's
//     letter opens that title's menu (the letter typed, the key's Latin letter,
//     or the Cyrillic letter of that key on the phonetic layout);
//  2. dialog keys the control does not handle itself: Tab and Shift+Tab move the
//     focus; Return presses the focused button, else the form's Default button;
//     Escape presses the Cancel button; arrows move between buttons;
//  3. the form's OnKeyDown (when KeyPreview), then the control's.
// Returns true when step 1 or 2 took the key: then no character follows. A key the
// handlers set to 0 gets no further treatment from the control, but its character
// still follows (as on the Windows platform).
bool deliver_key_down(Control& target, uint16_t& key, TShiftState shift, char typed = 0);
// A character: the form's OnKeyPress (when KeyPreview), then the control's. A
// character left non-zero is the control's to type.
void deliver_key_press(Control& target, char& ch);
void deliver_key_up(Control& target, uint16_t& key, TShiftState shift);
// A mouse button went down at the client point: the control takes the focus when it
// can, then OnMouseDown.
void deliver_mouse_down(Control& target, TMouseButton button, TShiftState shift, int x, int y);
// The user moved the focus to the control.
void deliver_focus(Control& control);

}  // namespace orvel::platform::ui
