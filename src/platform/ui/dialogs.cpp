#include "platform/ui/dialogs.h"

#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/types.h"

namespace orvel::platform::ui {

void ShowMessage(const std::string& text) {
  WaitSuspension asking;
  backend().message_box(MessageBoxKind::kOk, Application.Title, text);
}

bool ConfirmYesNo(const std::string& title, const std::string& text) {
  WaitSuspension asking;
  return backend().message_box(MessageBoxKind::kYesNo, title, text) == mrYes;
}

void Beep() { backend().beep(); }

}  // namespace orvel::platform::ui
