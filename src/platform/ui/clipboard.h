// The system clipboard, for the program's copies of text. The program keeps
// its texts in Windows-1251; the clipboard offers them to other programs as
// UTF-8 plain text.
#pragma once

#include <string>

namespace orvel::platform::ui {

// Puts the Windows-1251 text on the clipboard as plain text (replacing what it
// held), up to its first zero byte.
void CopyToClipboard(const std::string& text);

}  // namespace orvel::platform::ui
