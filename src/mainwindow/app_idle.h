// The application's idle handler: the program does nothing visible until its
// first idle moment (the window stays disabled and the input line hidden);
// then the window becomes usable. In an interactive run it also lays the
// window out once more after every log-in.
#pragma once

#include <cstdint>

namespace orvel::mainwindow {

// 1 once the first idle moment has been handled (never back to 0); while 0
// the layout hides the input line and disables the window.
extern uint8_t HiddenEntryFlag;
// 1 once the window has been laid out again after the current log-in; the
// log-out clears it. The browser paints its table only while it is 1.
extern uint8_t BrowseF11Flag;
// 1 when a run without interaction did not get its order through (refused,
// its outcome unknown, or the named file missing): the program then ends
// with a non-zero status.
extern uint8_t OrderRunFailed;

// Application.OnIdle.
//  - The first idle moment of a run without interaction (InteractiveMode 0)
//    with an order file named: the order is processed (the documents
//    port's ProcessOrderFileHook), PAYLIST.TLK and LASTPROCESSID.TXT deleted,
//    and the main window closed; a named file that does not exist closes it
//    at once.
//  - The first idle moment (HiddenEntryFlag 0): HiddenEntryFlag := 1, the
//    window enabled, the input line shown and focused. A run without
//    interaction (InteractiveMode 0) becomes an interactive one here
//    (InteractiveMode := 1), as nothing else is to be done for it.
//  - Every idle moment of an interactive run: with an operator logged in,
//    TerminateFlag clear and BrowseF11Flag 0, BrowseF11Flag := 1 and the whole
//    layout runs (TForm1::FormResize).
// done is left as the application set it.
void AppIdle(bool& done);

}  // namespace orvel::mainwindow
