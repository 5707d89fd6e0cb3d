// Message boxes and the confirmation box: modal, answered by the user in the real
// window and by the test's dialog script in the headless backend.
#pragma once

#include <string>

namespace orvel::platform::ui {

// A modal box with the text and an OK button (the application's title as its
// caption); returns when the user closes it.
void ShowMessage(const std::string& text);

// A modal Yes/No box with a title; true for Yes. Closing the box counts as No.
bool ConfirmYesNo(const std::string& title, const std::string& text);

// The system's default sound (nothing on the headless backend).
void Beep();

}  // namespace orvel::platform::ui
