/*
 * Hands message boxes, confirmations and beeps to the installed backend, with one process-wide
 * flag diverting plain messages to standard error.
 */
#include "platform/ui/dialogs.h"

#include <cstdio>

#include "platform/text.h"

#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/types.h"

namespace orvel::platform::ui {

namespace {
bool unattended = false;
}  // namespace

void SetUnattended(bool value) { unattended = value; }
bool Unattended() { return unattended; }

void ShowMessage(const std::string& text) {
  if (unattended) {
    std::fprintf(stderr, "Orvel: %s\n", cp1251_to_utf8(text).c_str());
    return;
  }
  // Held by scope until the modal call below returns.
  WaitSuspension asking;
  backend().message_box(MessageBoxKind::kOk, Application.Title, text);
}

// The unattended flag is not consulted: the caller needs an answer, so the box opens either way.
bool ConfirmYesNo(const std::string& title, const std::string& text) {
  WaitSuspension asking;
  return backend().message_box(MessageBoxKind::kYesNo, title, text) == mrYes;
}

void Beep() { backend().beep(); }

}  // namespace orvel::platform::ui
