// The small modal questions the counters ask: a confirmation, a whole number
// and a word typed masked. They stand in for the program's shared input form
// until the counters call that form instead; each is one call that shows its
// dialog, waits for the answer and frees the dialog.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace orvel::documents {

// A question answered "Да" or "Не"; true for "Да".
bool AskConfirmation(const std::string& caption, const std::string& text);

// The text input form: a label, one edit holding the proposal, "Да" (the default
// button) and "Отказ" (Esc). In the number mode "Да" is enabled only while the
// edit holds a whole number above 0 (trimmed); in the word mode it accepts any
// text and the edit shows each character as "*".
class TAskTextDlg : public platform::ui::Form {
 public:
  TAskTextDlg(const std::string& caption, const std::string& label, const std::string& proposal,
              bool masked);

  platform::ui::Label* Label1;
  platform::ui::Edit* Edit1;
  platform::ui::Button* OkBtn;
  platform::ui::Button* CancelBtn;

 private:
  void UpdateOk();
  bool masked_;
};

// Asks for a whole number above 0 with text as the proposal; on "Да" text := the
// typed text and true. Cancelled: text unchanged, false.
bool AskWholeNumber(const std::string& caption, const std::string& label, std::string& text);

// Asks for a word typed masked, starting empty; on "Да" word := the typed text
// and true. Cancelled: word empty, false.
bool AskMaskedWord(const std::string& caption, const std::string& label, std::string& word);

}  // namespace orvel::documents
