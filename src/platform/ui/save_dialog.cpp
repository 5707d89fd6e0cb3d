/*
 * Runs the dialog through the current backend, which receives this object itself.
 */
#include "platform/ui/save_dialog.h"

#include "platform/ui/application.h"
#include "platform/ui/backend.h"

namespace orvel::platform::ui {

bool SaveDialog::Execute() {
  // A named local, so it lasts until the backend's call has returned.
  WaitSuspension asking;
  return backend().execute_save_dialog(*this);
}

}  // namespace orvel::platform::ui
