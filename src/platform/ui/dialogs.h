// Message boxes and the confirmation box: modal, answered by the user in the real
// window and by the test's dialog script in the headless backend.
#pragma once

#include <string>

namespace orvel::platform::ui {

// A modal box with the text and an OK button (the application's title as its
// caption); returns when the user closes it. While no one is at the window
// (SetUnattended), the text goes to the standard error instead and nothing
// waits for it.
void ShowMessage(const std::string& text);

// A run without anyone at the window (an order from a calling program): its
// information boxes would wait for an OK that never comes.
void SetUnattended(bool unattended);
bool Unattended();

// A modal Yes/No box with a title; true for Yes. Closing the box counts as No.
bool ConfirmYesNo(const std::string& title, const std::string& text);

// The system's default sound (nothing on the headless backend).
void Beep();

}  // namespace orvel::platform::ui
